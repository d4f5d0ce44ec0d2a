#include "job/job_engine.h"

#include <algorithm>
#include <cmath>

#include "core/alignment.h"
#include "core/board_progress.h"
#include "core/drill_sizes.h"
#include "core/plan_analysis.h"
#include "core/text.h"

namespace qv {

JobEngine::JobEngine(State& state, CommandChannel& machine, Clock& clock,
                     Activities& activities, JobHost& host)
    : s_(state), machine_(machine), clock_(clock), activities_(activities), host_(host) {}

void JobEngine::reset() {
    stopReason_.clear();
    stopAdvice_.clear();
    unconfirmed_.clear();
    bitByBit_ = false;
    bits_.clear();
    bit_ = {};
    lastDrilled_ = 0;
    drillingZ_.reset();
}

// ---- The plan's analysis and the alignment ---------------------------------

void JobEngine::findDoubleDrills() {
    const std::int32_t pairs = markDoubleDrills(s_.DrillPoints, s_.DrillCount, s_.DrillFlags);
    if (pairs > 0) host_.log(QStringLiteral("Number of Double-Drills: ") + QString::number(pairs));
}

// The farthest drill becomes the nominal second reference point even when it
// is too close to the origin to measure by; only a usable one is marked.
bool JobEngine::findRef2Point() {
    const Ref2Choice choice = chooseRef2Point(s_.DrillPoints, s_.DrillCount);
    if (choice.drill == 0) return false;
    s_.RefPointX = s_.DrillPoints[choice.drill].X;
    s_.RefPointY = s_.DrillPoints[choice.drill].Y;
    if (!choice.farEnough) return false;
    s_.DrillFlags[choice.drill] |= dfRefPoint;
    return true;
}

// The measured second reference point is the work position the operator
// jogged to; with AutoCorrect off the holes are drilled where the file puts
// them.
Real JobEngine::calcAngleError() {
    if (!s_.AutoCorrect) return 0;
    return boardRotation({s_.RefPointX, s_.RefPointY}, {s_.PosX, s_.PosY});
}

// Sets both scale factors too, to 1 when there is nothing to correct, so no
// factor from an earlier alignment survives.
Real JobEngine::calcSizeError() {
    const Real ratio =
        s_.AutoCorrect ? boardScale({s_.RefPointX, s_.RefPointY}, {s_.PosX, s_.PosY}) : 1;
    s_.ScaleX = ratio;
    s_.ScaleY = ratio;
    return ratio;
}

TDrillPoint JobEngine::correctDrillPoint(TDrillPoint p) const {
    if (!s_.AutoCorrect) return p;
    return correctedPosition(p, s_.ScaleX, s_.ScaleY, s_.AngleError);
}

// ---- RUN, STOP and RELEASE -------------------------------------------------

void JobEngine::start() {
    {
        // A jog step, Z step or spindle switch waiting underneath gives way:
        // the job's reset stops the machine, and the job's prompts need the
        // jog panel free.
        host_.interruptOperations();
        const auto job = activities_.enter(Busy::Job);
        reset();
        host_.bringUpMachine();
        s_.JobPaused = false;
        s_.JobStopped = false;
        s_.JobRunning = true;
        run();
        s_.JobRunning = false;
    }
    if (!stopReason_.isEmpty()) showStopped();
}

// The job's last texts (a prompt shown while it unwound) must not hide why
// the machine stopped it; nor may the RUN panel still look busy, or the RUN
// button hide that its next click releases the stop.
void JobEngine::showStopped() {
    host_.showStopReason(stopReason_);
    host_.show(JobScreen::AwaitingRelease);
    // The log's last line says what the operator does next.
    if (!stopAdvice_.isEmpty()) host_.log(stopAdvice_);
}

// The emergency button: the reset goes out before anything else, whatever
// the job was waiting for; the job then unwinds inside its own waits and
// sends no more motion.
void JobEngine::stopByOperator() {
    host_.resetMachine();
    host_.interruptOperations();
    // The panel takes no press until the operator has released the stop.
    host_.enableJogPanel(false);
    s_.JobStopped = true;
    s_.JobRunning = false;
    const auto stopping = activities_.enter(Busy::Stopping);
    host_.delay(200);
    host_.processEvents();
    host_.show(JobScreen::UserBreak);
    host_.delay(2000);
    host_.bringUpMachine();
    host_.delay(1000);
    host_.show(JobScreen::AwaitingRelease);
}

void JobEngine::release() {
    s_.JobStopped = false;
    host_.delay(200);
    host_.processEvents();
    host_.show(JobScreen::Released);
    host_.enableJogPanel(true);
}

// PAUSE does not stop the machine at once: the job finishes the hole under
// way and waits at the next pause point, the spindle off, while the operator
// may jog. CONTINUE turns the spindle on again at the speed it last had; a
// job that had not reached its pause point yet just goes on.
void JobEngine::pauseOrContinue() {
    if (s_.JobPaused) {
        host_.enableJogPanel(false);
        host_.show(JobScreen::Continuing);
        machine_.send(QStringLiteral("M3"));
        s_.JobPaused = false;
    } else {
        host_.enableJogPanel(true);
        host_.show(JobScreen::PauseRequested);
        s_.JobPaused = true;
    }
    host_.delay(10);
    host_.processEvents();
}

// ---- Stopping ---------------------------------------------------------------

void JobEngine::stopBecause(const QString& reason, const QString& advice) {
    s_.JobRunning = false;
    s_.JobStopped = true;
    stopReason_ = reason;
    stopAdvice_ = advice;
    host_.showStopReason(reason);
    host_.interruptOperations();
}

// A job stops once: the first reason is the one shown.
void JobEngine::stop(JobStop why, std::int32_t drill) {
    if (stopped()) return;
    host_.log(jobStopLog(why, drill));
    stopBecause(jobStopText(why, drill, s_.DrillCount), jobStopAdvice(why));
    if (why == JobStop::NotAnswering) {
        // What the silent controller holds (the line it is stuck at, the
        // moves behind it) it would carry out the moment it woke, long after
        // the screen said the job stopped: the reset drops it all, and no
        // line (no M5, no G92) goes into the silence. Once it answers the
        // operator releases it as after STOP.
        machine_.resetUnanswered();
        host_.log(QStringLiteral("CNC reset: nothing more is sent to it until it answers"));
    }
}

// ---- Motion under the stop rule ---------------------------------------------

void JobEngine::motion(const QString& line) {
    if (!stopped()) machine_.send(line);
}

// A lift the machine did not confirm leaves the drill where it was: at the
// board surface, or in it. A move across the board would drag it through, so
// the job stops; so it does when the machine is never seen standing after it.
void JobEngine::lift(const QString& line) {
    if (stopped()) return;
    if (!machine_.send(line)) {
        stop(JobStop::LiftNotConfirmed);
        return;
    }
    settle();
}

void JobEngine::settle() {
    if (stopped()) return;
    if (!machine_.waitFinished() && machine_.lastWait() == CommandChannel::WaitEnd::TimedOut)
        stop(JobStop::NotFinished);
}

// True once the machine was seen standing at (x, y), and the job goes on.
bool JobEngine::moveOver(Real x, Real y, std::int32_t drill) {
    if (stopped()) return false;
    if (!machine_.moveTo(x, y)) {
        stopIfMoveLost(drill);
        return false;
    }
    return !stopped();
}

// A move the controller refused leaves the machine where it stood, which is
// known; one it never answered, or never finished, leaves it nobody knows
// where, and the job cannot go on.
void JobEngine::stopIfMoveLost(std::int32_t drill) {
    if (!machine_.lastAnswer().answered)
        stop(JobStop::NotAnswering, drill);
    else if (machine_.lastWait() == CommandChannel::WaitEnd::TimedOut)
        stop(JobStop::NotFinished, drill);
}

// ---- The phases -------------------------------------------------------------

bool JobEngine::confirmed(JobPrompt prompt) {
    host_.waitForConfirmation(prompt);
    return !stopped();
}

void JobEngine::run() {
    if (s_.DrillCount == 0) return;
    if (!s_.CNCConnected) {
        host_.log(QStringLiteral("****Connection Failed***"));
        host_.show(JobScreen::NotConnected);
    } else if (!runConnected()) {
        // Stopped at a prompt before the origin: the screen stays as the
        // stop left it.
        return;
    }
    host_.enableJogPanel(true);
    host_.showRunLamp(RunLamp::Ready);
}

// False when the job stopped before the machine had its work zero.
bool JobEngine::runConnected() {
    host_.showRunLamp(RunLamp::Running);
    host_.show(JobScreen::Started);
    findDoubleDrills();
    offerBitByBit();
    host_.clearBoard();
    host_.showDrillpoints();
    if (!firstBit() || !loadPositionPhase() || !originPhase()) {
        everySizeAgain();
        return false;
    }
    alignmentPhase();
    host_.enableJogPanel(false);
    const qint64 started = clock_.nowMs();
    const bool drilled = drillingPhase();
    returnPhase(started);
    // The job's end, once the machine is back at the load position: the
    // same span as the time used shown.
    if (drilled) host_.drillingEnds(int(unconfirmed_.size()));
    return true;
}

bool JobEngine::loadPositionPhase() {
    if (!confirmed(JobPrompt::LoadPosition)) return false;
    machine_.readMachinePosition();
    s_.LoadPosX = s_.MachineX;
    s_.LoadPosY = s_.MachineY;
    return true;
}

// The drill tip touches the board at its origin: lift it by the safety
// distance and make that point the work zero, so Z 0 is ZPCBDistance above
// the board. The work zero is set even when the lift stopped the job.
bool JobEngine::originPhase() {
    if (!confirmed(JobPrompt::BoardOrigin)) return false;
    host_.show(JobScreen::LiftingToOrigin);
    lift(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZPCBDistance);
    machine_.send(QStringLiteral("G92X0Y0Z0"));
    s_.PosX = 0;
    s_.PosY = 0;
    noteDrillingHeight();
    return true;
}

// Only a second reference point far enough from the origin aligns the board.
void JobEngine::alignmentPhase() {
    if (s_.AutoCorrect) {
        if (findRef2Point()) {
            host_.showReferencePoint(s_.RefPointX, s_.RefPointY);
        } else {
            s_.AutoCorrect = false;
            host_.show(JobScreen::NoReferencePoint);
        }
    }
    host_.log(s_.AutoCorrect ? QStringLiteral("AutoCorrection = ON")
                             : QStringLiteral("AutoCorrection = OFF"));
    if (s_.AutoCorrect) adjustToReference();
}

// Over the nominal reference hole, at the board surface: while the operator
// jogs the drill onto the real hole, the rotation and size error it implies
// are shown every 100 ms. The last pass's values are the ones drilled with.
void JobEngine::adjustToReference() {
    host_.show(JobScreen::AutoCorrection);
    moveOver(s_.RefPointX, s_.RefPointY, 0);
    motion(QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z-") + s_.ZPCBDistance);
    settle();

    host_.showPrompt(JobPrompt::ReferencePoint);
    while (!stopped()) {
        host_.delay(100);
        s_.AngleError = calcAngleError();
        s_.SizeError = calcSizeError();
        host_.showAlignment(s_.AngleError, s_.SizeError);
        if (s_.UserConfirmed) break;
    }
    host_.endPrompt();

    // Back up with the down feed: the drill is still at the board surface.
    lift(QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z+") + s_.ZPCBDistance);
    // Jogged down onto the hole, or up to see it: the lift is relative.
    keepHeight(drillingZ_);
}

// False when the job had stopped before it: nothing was drilled.
bool JobEngine::drillingPhase() {
    if (stopped()) return false;
    host_.drillingStarts();
    drillSizes();
    if (!unconfirmed_.empty()) host_.log(unconfirmedHolesLog(unconfirmed_));
    return true;
}

// In machine coordinates, Y first, back to where the board was put on; the
// work zero there, also after a stop.
void JobEngine::returnPhase(qint64 started) {
    if (!stopped()) host_.show(JobScreen::Returning);
    lift(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZDrillIdle);
    toLoadPosition();
    machine_.send(QStringLiteral("G92X0Y0"));
    s_.PosX = 0;
    s_.PosY = 0;
    const qint64 ended = clock_.nowMs();
    const Real ran = bitByBit_ ? lastDrilled_ : s_.JobDrillSize;
    everySizeAgain();
    if (stopped()) return;
    showEnd(ran, ended - started);
    host_.delay(100);
}

// "Job finished!" only for a board with nothing left to drill. A job that
// drilled every hole of its size `ran` says what is left, and a size chosen
// in the size choice moves on to the next size still to drill; one that left
// holes of its own (begun at a later hole) says how many. Holes not confirmed
// come first: they are what the operator must see.
void JobEngine::showEnd(Real ran, qint64 ms) {
    const std::vector<DrillSizeGroup> left =
        sizesToDrill(s_.DrillSizes, s_.DrillFlags, s_.DrillCount);
    if (!unconfirmed_.empty() || left.empty()) {
        host_.showJobEnd(int(unconfirmed_.size()), ms);
        return;
    }
    const bool ranDone = ran != 0 && std::none_of(left.begin(), left.end(), [ran](const DrillSizeGroup& g) {
        return jobSizeOf(g) == ran;
    });
    int holes = 0;
    for (const DrillSizeGroup& g : left) holes += g.holes;
    host_.showSizeDone(ranDone ? ran : 0, holes, int(left.size()), ms);
    if (ranDone && s_.JobDrillSize != 0) selectBit({jobSizeOf(left.front()), left.front().holes});
}

// ---- Bit by bit -------------------------------------------------------------
// The machine holds one bit. A board of several sizes is drilled in one job
// by changing the bit between the sizes: the XY zero, the rotation and the
// scale measured at the start stay, since the bit's XY does not move when it
// is changed; only the tip's height is new and is touched off again.

void JobEngine::offerBitByBit() {
    if (s_.JobDrillSize != 0 || drillSizeGroups(s_.DrillSizes, s_.DrillCount).size() < 2) return;
    for (const DrillSizeGroup& g : sizesToDrill(s_.DrillSizes, s_.DrillFlags, s_.DrillCount))
        bits_.push_back({jobSizeOf(g), g.holes});
    bitByBit_ = !bits_.empty() && host_.offerBitByBit(bits_);
    if (!bitByBit_) bits_.clear();
}

// The size that runs: only its holes are drilled, from its first still to drill.
void JobEngine::selectBit(const BitChange& bit) {
    bit_ = bit;
    s_.JobDrillSize = bit.size;
    applyJobDrillSize(bit.size, s_.DrillSizes, s_.DrillFlags, s_.DrillCount);
    s_.NextDrill = firstHoleToDrill(s_.DrillFlags, s_.DrillCount);
    host_.showJobSize();
}

// A fresh board starts with the smallest bit, which the operator put in for
// the job as for any other. A board already begun (continued from its record,
// or after a stop) may have any bit in the spindle: its bit is asked for
// before the load position, where the origin's touch-off follows anyway.
bool JobEngine::firstBit() {
    if (!bitByBit_) return true;
    selectBit(bits_.front());
    if (drilledCount(s_.DrillFlags, s_.DrillCount) == 0) return true;
    return confirmed(JobPrompt::ChangeBit);
}

// The first size as a job of one size, then each further size after its bit
// change. A size whose holes were all drilled meanwhile needs no bit.
void JobEngine::drillSizes() {
    drillAll();
    lastDrilled_ = bit_.size;
    noteSizeDrilled();
    for (std::size_t k = 1; k < bits_.size() && !stopped(); ++k) {
        BitChange bit{bits_[k].size, holesLeftOf(bits_[k].size)};
        if (bit.holes == 0) continue;
        if (!changeBit(bit)) return;
        drillAll();
        lastDrilled_ = bit_.size;
        noteSizeDrilled();
    }
}

int JobEngine::holesLeftOf(Real size) const {
    for (const DrillSizeGroup& g : sizesToDrill(s_.DrillSizes, s_.DrillFlags, s_.DrillCount))
        if (jobSizeOf(g) == size) return g.holes;
    return 0;
}

// The size that ran, once none of its holes is left (a hole not confirmed,
// or STOP before its last, leaves it to drill).
void JobEngine::noteSizeDrilled() {
    if (bitByBit_ && holesLeftOf(bit_.size) == 0) host_.sizeDrilled(bit_.size);
}

// The spindle is off (the size's end sent M5): up to the idle height, to the
// load position, the new bit, then over the board origin for its height.
bool JobEngine::changeBit(const BitChange& bit) {
    host_.show(JobScreen::ToBitChange);
    lift(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZDrillIdle);
    toLoadPosition();
    if (stopped()) return false;
    const std::optional<Real> idleZ = machine_.standingZ();
    selectBit(bit);
    host_.enableJogPanel(true);
    const bool changed = confirmed(JobPrompt::ChangeBit);
    if (changed) {
        // Jogged up for room to change it: over the board at the idle height.
        keepHeight(idleZ, true);
        host_.show(JobScreen::ToBitOrigin);
    }
    // Only over the origin is the board under the tip it touches with.
    const bool touched = changed && moveOver(0, 0, 0) && touchBit();
    host_.enableJogPanel(false);
    return touched;
}

// The new tip jogged down onto the board at its origin: as at the start, the
// drill lifts by the safety distance and that height becomes Z zero, so that
// Z 0 means the same above the board for every bit. X and Y keep their zero.
bool JobEngine::touchBit() {
    if (!confirmed(JobPrompt::TouchBit)) return false;
    lift(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZPCBDistance);
    if (stopped()) return false;
    machine_.send(QStringLiteral("G92Z0"));
    noteDrillingHeight();
    return !stopped();
}

// Whatever became of the job, the size choice is every size again: the next
// RUN offers the bit changes again and begins at the first size left.
void JobEngine::everySizeAgain() {
    if (!bitByBit_) return;
    bitByBit_ = false;
    bit_ = {};
    s_.JobDrillSize = 0;
    applyJobDrillSize(0, s_.DrillSizes, s_.DrillFlags, s_.DrillCount);
    s_.NextDrill = firstHoleToDrill(s_.DrillFlags, s_.DrillCount);
    host_.showJobSize();
}

// In machine coordinates, Y first, back to where the board was put on.
void JobEngine::toLoadPosition() {
    motion(QStringLiteral("G53") + s_.XYspeed + QStringLiteral("G0Y") +
           formatFixed(s_.LoadPosY, 3));
    motion(QStringLiteral("G53") + s_.XYspeed + QStringLiteral("G0X") +
           formatFixed(s_.LoadPosX, 3));
    settle();
}

// ---- The drilling height ----------------------------------------------------
// The plunge and the lifts are relative: a drill the operator jogged up or
// down in a prompt or a pause would drill every later hole that much
// shallower, or into the bed. The job reads where Z stands once it has set
// the board's Z zero, and puts the drill back there whenever the operator
// could have jogged it, with a word in the log; a drill not jogged gets no
// line.

void JobEngine::noteDrillingHeight() {
    if (!stopped()) drillingZ_ = machine_.standingZ();
}

// Below this the report's three decimals are rounding, not a jog.
constexpr Real kHeightTolerance = 0.005L;

void JobEngine::keepHeight(std::optional<Real> target, bool idle) {
    if (stopped() || !target) return;
    const std::optional<Real> z = machine_.standingZ();
    if (!z) return;
    const Real higher = *z - *target;
    if (std::fabs(higher) < kHeightTolerance) return;
    host_.log(zBackLog(higher, idle));
    const QString by = formatFixed(std::fabs(higher), 3);
    lift(higher > 0 ? QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z-") + by
                    : QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + by);
}

// ---- The drilling loop ------------------------------------------------------
// The operator may pause before the next hole, skip holes and choose which
// hole comes next while it runs.

void JobEngine::drillAll() {
    host_.show(JobScreen::DrillingStarts);
    machine_.send(QStringLiteral("M3") + s_.DRLidle);
    // A STOP at the prompt keeps its own words on the panel: "Running Job"
    // over them would tell the operator the job goes on.
    if (!confirmed(JobPrompt::DrillMotor)) return;
    host_.show(JobScreen::Running);
    startInSequence();

    const HoleLines lines{
        s_.DRLspeed + s_.ZDNspeed + QStringLiteral("G91G1Z-") + s_.ZDrillDepth,
        QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZDrillDepth};
    // The hole the job starts with, and a hole the operator chooses while it
    // runs, are drilled even when drilled before: he wants it again. The
    // holes that follow in order are passed over once drilled, so that a
    // board continued after a restart, or after a hole the machine did not
    // confirm, gets no hole twice.
    bool chosen = true;
    for (;;) {
        host_.processEvents();
        // A STOP in these events: the stop already stopped the spindle.
        if (stopped()) return;
        pausePoint();  // pause point A
        const std::int32_t i = s_.NextDrill;
        // After a job that ran to its end NextDrill is one past the table:
        // nothing is left until the operator chooses a hole.
        if (i < 1 || i > s_.DrillCount) break;
        drillOrPass(i, chosen, lines);
        // A hole the operator chose during the step comes next; choosing the
        // one being drilled is no choice.
        chosen = s_.NextDrill != i;
        if (!chosen) s_.NextDrill = holeAfter(i);
        if (s_.NextDrill > s_.DrillCount || stopped()) break;
    }
    machine_.send(QStringLiteral("M5"));
}

// The operator may have jogged Z while the job waited.
// The holes are drilled in the file's order, or in DrillSequence's when it
// holds every hole once; a hole chosen during the job continues the walk from
// its own place in it.
bool JobEngine::walksSequence() const {
    return !s_.DrillSequence.empty() && std::int32_t(s_.DrillSequence.size()) == s_.DrillCount;
}

std::int32_t JobEngine::holeAfter(std::int32_t i) const {
    if (!walksSequence()) return i + 1;
    const auto& order = s_.DrillSequence;
    auto at = std::find(order.begin(), order.end(), i);
    if (at == order.end() || ++at == order.end()) return s_.DrillCount + 1;
    return *at;
}

// In an order of its own the job begins at the first hole of that order
// still to drill, unless the operator chose another to begin with.
void JobEngine::startInSequence() {
    if (walksSequence() && s_.NextDrill == firstHoleToDrill(s_.DrillFlags, s_.DrillCount))
        s_.NextDrill = firstInSequence();
}

std::int32_t JobEngine::firstInSequence() const {
    for (const std::int32_t i : s_.DrillSequence)
        if (i >= 1 && i <= s_.DrillCount &&
            !(s_.DrillFlags[std::size_t(i)] & (dfDrilled | dfIgnored | dfOtherSize)))
            return i;
    return s_.DrillCount + 1;
}

void JobEngine::pausePoint() {
    if (!s_.JobPaused) return;
    waitToContinue();
    keepHeight(drillingZ_);
}

// A hole of another drill size is another bit's job: passed over as an
// ignored one is, without a move, and without a word in the log.
void JobEngine::drillOrPass(std::int32_t i, bool chosen, const HoleLines& lines) {
    const std::uint32_t flags = s_.DrillFlags[i];
    if (flags & dfOtherSize) return;
    host_.showDrillInList(i);
    host_.log(QStringLiteral("Drill Nr.: %1 from %2").arg(i).arg(s_.DrillCount));
    if (flags & (dfIgnored | dfDouble)) {
        host_.log(QStringLiteral(" IGNORED"));
    } else if ((flags & dfDrilled) && !chosen) {
        host_.log(QStringLiteral(" DRILLED BEFORE"));
    } else {
        settleHole(i, drillHole(i, lines));
        pausePoint();  // pause point B
        motion(s_.DRLidle);
    }
}

// One hole: move over it, plunge, retract, confirm. Drilled only when the
// machine took the move, the plunge and the retract, was seen idle after
// each, and no STOP came before the retract had finished.
JobEngine::HoleOutcome JobEngine::drillHole(std::int32_t i, const HoleLines& lines) {
    // Where the move was not taken the drill still stands over the last
    // hole: no plunge there.
    const Plunge plunge = moveOverHole(i) ? plungeHole(lines.plunge) : Plunge{};
    host_.processEvents();
    // A plunge left unanswered may still be carried out later, and must be
    // followed by its retract; one refused never moves the drill, and a
    // retract would leave it a whole stroke higher: every later plunge would
    // end that much above the board.
    const bool retracted = plunge.queued && retractHole(i, lines.retract, plunge);
    host_.processEvents();
    return holeOutcome(plunge.accepted && retracted);
}

// Only a machine seen standing after the move stands over the hole. The
// drilling caption comes with the arrival, or with a move refused: a notice
// shown during the move (a machine that did not get anywhere for seconds) is
// over once it arrived.
bool JobEngine::moveOverHole(std::int32_t i) {
    if (stopped()) return false;
    host_.showHole(HoleStep::Moving, i);
    machine_.forgetLastWait();
    const TDrillPoint target = correctDrillPoint(s_.DrillPoints[i]);
    const bool moved = moveOver(target.X, target.Y, i);
    if (!stopped()) host_.showHole(HoleStep::Drilling, i);
    return moved;
}

JobEngine::Plunge JobEngine::plungeHole(const QString& line) {
    Plunge p;
    p.accepted = machine_.send(line);
    p.queued = p.accepted || !machine_.lastAnswer().refused();
    p.answered = machine_.lastAnswer().answered;
    if (p.queued && !stopped()) {
        machine_.waitFinished();
        p.finished = machine_.lastWait() == CommandChannel::WaitEnd::Idle;
    }
    return p;
}

// True when the retract was taken and the machine seen standing after it.
bool JobEngine::retractHole(std::int32_t i, const QString& line, const Plunge& plunge) {
    if (stopped()) return false;
    if (!machine_.send(line)) {
        // The drill may still stand in the board: the move to the next hole
        // would drag it through.
        stop(JobStop::RetractNotConfirmed, i);
        return false;
    }
    if (stopped()) return false;
    if (!plunge.answered || !plunge.finished) {
        // The plunge went unanswered or never ended: the retract is queued
        // behind it, but where the machine is nobody knows.
        stop(plunge.answered ? JobStop::NotFinished : JobStop::NotAnswering, i);
        return false;
    }
    machine_.waitFinished();
    if (machine_.lastWait() == CommandChannel::WaitEnd::TimedOut) stop(JobStop::NotFinished, i);
    return machine_.lastWait() == CommandChannel::WaitEnd::Idle;
}

JobEngine::HoleOutcome JobEngine::holeOutcome(bool done) const {
    if (!stopped()) return done ? HoleOutcome::Drilled : HoleOutcome::NotConfirmed;
    // The operator's STOP is no fault of the machine's.
    return stopReason_.isEmpty() ? HoleOutcome::Stopped : HoleOutcome::NotConfirmed;
}

// A hole STOP interrupted, or one the machine did not confirm, stays one to
// drill (or keeps the mark of an earlier job). Its red mark comes off, and
// the log says why, so that the operator can choose it again.
void JobEngine::settleHole(std::int32_t i, HoleOutcome outcome) {
    switch (outcome) {
        case HoleOutcome::Drilled:
            s_.DrillFlags[i] |= dfDrilled;
            host_.holeDrilled(i);
            host_.showHole(HoleStep::Drilled, i);
            return;
        case HoleOutcome::Stopped:
            host_.showHole(HoleStep::NotDrilled, i);
            host_.log(QStringLiteral("Drill Nr.: %1 not drilled: STOP").arg(i));
            return;
        case HoleOutcome::NotConfirmed:
            host_.showHole(HoleStep::NotDrilled, i);
            host_.log(QStringLiteral("Drill Nr.: %1 not confirmed by the machine").arg(i));
            unconfirmed_.push_back(i);
            return;
    }
}

// At a pause point: the spindle stops and the PAUSE lamp blinks until
// CONTINUE or STOP.
void JobEngine::waitToContinue() {
    if (stopped()) return;
    host_.show(JobScreen::Paused);
    machine_.send(QStringLiteral("M5"));
    // PAUSE lit the lamp; every 50 steps it changes.
    PauseLamp lamp = PauseLamp::Paused;
    for (int counter = 1; s_.JobPaused && !stopped(); ++counter) {
        clock_.sleepMs(10);
        host_.processEvents();
        if (counter % 50 != 0) continue;
        lamp = lamp == PauseLamp::Paused ? PauseLamp::Resting : PauseLamp::Paused;
        host_.showPauseLamp(lamp);
    }
}

}  // namespace qv
