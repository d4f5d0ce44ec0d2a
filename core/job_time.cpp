/*
 * Estimates a drilling job's duration by adding up modelled moves and the waits around them.
 * JobTimeModel turns the settings into feeds and strokes once; its methods then pass each move
 * through trapezoidMs for the motion and linesAndWaitMs for the exchange with the machine.
 * holesStillToDrill settles which holes count and in what order, and jobTimeMs walks such a list,
 * each hole starting where the one before ended. HoleTiming gathers real against modelled time
 * separately: jobTimeMs does not apply its factor, so a caller has to scale the result before
 * jobTimeText words it.
 */
#include "core/job_time.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "core/text.h"

namespace qv {

namespace {

// The command channel's wait for a line's "ok", and the span between two
// status queries while it waits for the machine to stand.
constexpr double kAnswerWaitMs = 100;
constexpr double kPollMs = 100;

// GRBL creeps no slower than this, whatever a feed word says.
constexpr double kSlowestMmPerMin = 1;

// A feed word ("F400") as mm/min; the slowest rate when it does not read.
double feedOf(const QString& word) {
    // The first character is skipped whatever letter it is; a word of one character or none has no
    // number to read.
    const auto value = word.size() > 1 ? parseDecimal(word.mid(1), false) : std::nullopt;
    return value ? std::max(double(*value), kSlowestMmPerMin) : kSlowestMmPerMin;
}

double millimetres(const QString& text) {
    const auto value = parseDecimal(text, false);
    // The sign is dropped, so a depth written as negative still gives a length; unreadable text
    // counts as no travel.
    return value ? std::fabs(double(*value)) : 0.0;
}

// A hole of the board the next job drills: not of another size, not set
// aside, not drilled.
bool toDrill(const DrillFlagTable& flags, int count, std::int32_t i) {
    constexpr std::int32_t passedOver = dfOtherSize | dfIgnored | dfDouble | dfDrilled;
    // The range test must come first: it keeps a bad hole number from indexing the flags. One
    // matching flag is enough to pass a hole over.
    return i >= 1 && i <= count && (flags[std::size_t(i)] & passedOver) == 0;
}

}  // namespace

double trapezoidMs(double mm, double rateMmPerMin, double accelMmPerS2) {
    if (mm <= 0) return 0;
    const double v = std::max(rateMmPerMin, kSlowestMmPerMin) / 60.0;
    // Ramping up and down takes v*v/a of path. At 500 mm/min and 10 mm/s2 that is about 6.94 mm:
    // 10 mm reaches the rate and takes about 2033 ms, while 2.5 mm never does and takes 1000 ms.
    if (mm * accelMmPerS2 >= v * v) return (mm / v + v / accelMmPerS2) * 1000.0;
    return 2.0 * std::sqrt(mm / accelMmPerS2) * 1000.0;
}

double linesAndWaitMs(int lines, double motionMs) {
    const double sent = kAnswerWaitMs * lines;
    // One line with 1000 ms of motion: 900 ms remain after its wait, so 9 + 2 = 11 polls and 1200
    // ms in all. Motion already over by then still costs one poll.
    const double polls = motionMs <= sent ? 1.0 : std::floor((motionMs - sent) / kPollMs) + 2.0;
    return sent + polls * kPollMs;
}

JobTimeModel::JobTimeModel(const Settings& s, MachineMotion machine)
    : machine_(machine),
      down_(std::min(feedOf(s.ZDNspeed), machine.zRateMmPerMin)),
      up_(std::min(feedOf(s.ZUPspeed), machine.zRateMmPerMin)),
      stroke_(millimetres(s.ZDrillDepth)),
      idle_(millimetres(s.ZDrillIdle)) {}

double JobTimeModel::rapidMs(TDrillPoint from, TDrillPoint to) const {
    const double dx = std::fabs(double(to.X - from.X)), dy = std::fabs(double(to.Y - from.Y));
    const double mm = std::hypot(dx, dy);
    if (mm <= 0) return 0;
    // Each axis keeps to its own limits: along the path the move may run as
    // fast as the axis that moves most allows.
    const double most = std::max(dx, dy) / mm;
    // Dividing by the larger axis's share makes the move last as long as that axis would alone: 3
    // by 4 mm takes the time of 4 mm.
    return trapezoidMs(mm, machine_.xyRateMmPerMin / most, machine_.xyAccelMmPerS2 / most);
}

double JobTimeModel::holeMs(TDrillPoint from, TDrillPoint to) const {
    return linesAndWaitMs(1, rapidMs(from, to)) +
           linesAndWaitMs(1, trapezoidMs(stroke_, down_, machine_.zAccelMmPerS2)) +
           linesAndWaitMs(1, trapezoidMs(stroke_, up_, machine_.zAccelMmPerS2)) + kAnswerWaitMs;
}

double JobTimeModel::startMs() const {
    return kAnswerWaitMs;
}

double JobTimeModel::endMs(TDrillPoint last, TDrillPoint loadPosition) const {
    const double back =
        trapezoidMs(std::fabs(double(loadPosition.Y - last.Y)), machine_.xyRateMmPerMin,
                    machine_.xyAccelMmPerS2) +
        trapezoidMs(std::fabs(double(loadPosition.X - last.X)), machine_.xyRateMmPerMin,
                    machine_.xyAccelMmPerS2);
    return kAnswerWaitMs  // M5
           + linesAndWaitMs(1, trapezoidMs(idle_, up_, machine_.zAccelMmPerS2)) +
           linesAndWaitMs(2, back) + kAnswerWaitMs;  // the new zero
}

std::vector<std::int32_t> holesStillToDrill(const std::vector<std::int32_t>& sequence,
                                            const DrillFlagTable& flags, int count) {
    std::vector<std::int32_t> walk = sequence;
    if (walk.empty()) {
        // A negative count becomes an empty walk instead of a huge size.
        walk.resize(std::size_t(std::max(count, 0)));
        std::iota(walk.begin(), walk.end(), 1);
    }
    std::vector<std::int32_t> holes;
    std::copy_if(walk.begin(), walk.end(), std::back_inserter(holes),
                 [&](std::int32_t i) { return toDrill(flags, count, i); });
    return holes;
}

std::int32_t firstHoleInOrder(const std::vector<std::int32_t>& sequence,
                              const DrillFlagTable& flags, int count) {
    const std::vector<std::int32_t> holes = holesStillToDrill(sequence, flags, count);
    // First in drilling order, not the lowest number: with 7, 2 both open the answer is 7.
    return holes.empty() ? count + 1 : holes.front();
}

double jobTimeMs(const JobTimeModel& model, const DrillTable& points,
                 const std::vector<std::int32_t>& holes, TDrillPoint from,
                 TDrillPoint loadPosition, bool started) {
    double ms = started ? 0 : model.startMs();
    TDrillPoint at = from;
    for (const std::int32_t i : holes) {
        // The index is not checked here; holes must hold valid drill numbers, as holesStillToDrill
        // returns them.
        const TDrillPoint next = points[std::size_t(i)];
        ms += model.holeMs(at, next);
        at = next;
    }
    return ms + model.endMs(at, loadPosition);
}

void HoleTiming::add(double modelMs, double actualMs) {
    // Refusing a model time of zero keeps factor() from dividing by it. A hole modelled at 2000 ms
    // counts up to 5000 ms.
    if (modelMs <= 0 || actualMs < 0 || actualMs > 2 * modelMs + 1000) return;
    modelMs_ += modelMs;
    actualMs_ += actualMs;
}

QString jobTimeText(double ms, bool running) {
    // 249,200 ms becomes 250 s, shown as 0:04:10; a negative time shows as zero.
    const qint64 seconds = std::max<qint64>(0, qint64(std::ceil(ms / 1000.0)));
    const QString clock = QString::number(seconds / 3600) + QLatin1Char(':') +
                          QString::number(seconds / 60 % 60).rightJustified(2, QLatin1Char('0')) +
                          QLatin1Char(':') +
                          QString::number(seconds % 60).rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("about ") + clock +
           (running ? QStringLiteral(" left") : QStringLiteral(" for the job"));
}

}  // namespace qv
