// The continuous jog in real time through Qt SerialPort: the right button
// held on X+ for 3 s with both continuous steps, against the real GRBL 1.1h
// firmware and against grblsim side by side at GRBL's defaults (10 mm/s²,
// 500 mm/min), then against grblsim at other rapid rates. Measured from the
// controller's own status reports: the speed held once the jog is under way
// (from 1 s after the press to the release), against the most a machine that
// plans to stop at the end of its queue allows with two steps queued,
// sqrt(2 a 2 step); how far the machine runs on after the release, in mm and
// in steps; how long it takes from the release until it reports Idle. Also
// counted: log lines not answered "ok", and PosX against where the machine
// stands.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "machine/grbl_lines.h"
#include "machine/grbl_protocol.h"
#include "real_time_rig.h"

using namespace qv;
using namespace qv::bench;

namespace {

// The window's port, passed through; the bytes from the controller are
// pulled every few milliseconds (also while the window waits), so that every
// status report gets the time it arrived.
class TapSerial : public SerialPort {
  public:
    explicit TapSerial(SerialPort& inner) : inner_(inner) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { pull(); });
        timer_.start(2);
    }
    struct Report {
        double atMs;
        bool idle;
        double x;
    };

    void setDevice(const QString& name) override { inner_.setDevice(name); }
    QString device() const override { return inner_.device(); }
    void setFlowControlNone() override { inner_.setFlowControlNone(); }
    bool open(QString* error) override { return inner_.open(error); }
    bool active() const override { return inner_.active(); }
    void close() override { inner_.close(); }
    void write(const QByteArray& bytes) override { inner_.write(bytes); }
    QByteArray read() override {
        pull();
        QByteArray out;
        out.swap(pending_);
        return out;
    }
    QString portNames() override { return inner_.portNames(); }

    double nowMs() const { return double(clock_.nsecsElapsed()) / 1e6; }
    // The first report that arrived at or after `ms`.
    std::optional<Report> reportAfter(double ms, bool idleOnly = false) const {
        for (const Report& r : reports_)
            if (r.atMs >= ms && (!idleOnly || r.idle)) return r;
        return std::nullopt;
    }
    // Asks for a report and waits for it (only while the window is not
    // reading the port itself).
    std::optional<Report> ask() {
        const double t = nowMs();
        write("?");
        for (int i = 0; i < 500; ++i) {
            QThread::msleep(1);
            pull();
            if (auto r = reportAfter(t)) return r;
        }
        return std::nullopt;
    }

  private:
    void pull() {
        if (!inner_.active()) return;
        const QByteArray fresh = inner_.read();
        if (fresh.isEmpty()) return;
        pending_ += fresh;
        lines_.add(QString::fromLatin1(fresh));
        while (const std::optional<QString> line = lines_.next()) {
            const GrblLine sorted = sortLine(*line);
            if (sorted.kind != GrblLine::Kind::StatusReport) continue;
            if (sorted.position.x)
                reports_.push_back(
                    {nowMs(), line->contains(QLatin1String("Idle")), double(*sorted.position.x)});
        }
    }

    SerialPort& inner_;
    QElapsedTimer clock_;
    QTimer timer_;
    QByteArray pending_;
    GrblLineReader lines_;
    std::vector<Report> reports_;
};

// Where the speed held is measured from, after the press.
constexpr double kSettleMs = 1000;
constexpr double kAccel = 10;  // mm/s², GRBL's default and grblsim's

struct Result {
    int moves = 0;
    double holdMs = 0, runOnMm = -1, releaseToIdleMs = -1, speedHeld = -1, posError = 0;
    int unanswered = 0;
    bool ok = false;
};

Result holdAndRelease(RealTimeRig& rig, TapSerial& tap, double rapid, double step, double holdMs) {
    TForm1& form = *rig.form;
    Result res;
    form.JogStep = step;  // as the step buttons set it
    form.CNC_WaitFinished();
    const auto start = tap.ask();
    if (!start) return res;
    const qsizetype logStart = form.LogLines().size();

    double releasedAt = -1;
    QTimer poll;  // from the release on, the controller is asked every 10 ms
    QObject::connect(&poll, &QTimer::timeout, [&] { tap.write("?"); });
    const double pressedAt = tap.nowMs();
    QTimer::singleShot(int(holdMs), Qt::PreciseTimer, [&] {
        releasedAt = tap.nowMs();
        tap.write("?");
        form.btJOG_XUPMouseUp(Qt::RightButton);
        poll.start(10);
    });
    form.btJOG_XUPMouseDown(Qt::RightButton);  // the jog runs in here until the release
    // The machine comes to rest.
    for (int i = 0; i < 10000 && !tap.reportAfter(releasedAt, true); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    poll.stop();
    const auto atRelease = tap.reportAfter(releasedAt);
    const auto idle = tap.reportAfter(releasedAt, true);
    if (releasedAt < 0 || !atRelease || !idle) return res;
    QCoreApplication::processEvents();
    QThread::msleep(50);
    tap.read();  // the last reports of the polls

    const QStringList log = form.LogLines().mid(logStart);
    res.moves = int(log.size());
    for (const QString& line : log)
        if (!line.endsWith(QLatin1String(" ok"))) ++res.unanswered;
    res.runOnMm = idle->x - atRelease->x;
    res.releaseToIdleMs = idle->atMs - releasedAt;
    res.holdMs = releasedAt - pressedAt;
    (void)rapid;
    if (const auto settled = tap.reportAfter(pressedAt + kSettleMs);
        settled && atRelease->atMs > settled->atMs)
        res.speedHeld = (atRelease->x - settled->x) / (atRelease->atMs - settled->atMs) * 1000.0;
    res.posError = double(form.PosX) - idle->x;
    res.ok = true;
    return res;
}

// One row: the jog held and released, printed; false without a result.
bool row(RealTimeRig& rig, TapSerial& tap, const char* machine, double rapid, double each,
         double holdMs) {
    const Result r = holdAndRelease(rig, tap, rapid, each, holdMs);
    if (!r.ok) {
        std::printf("%-8s %6.0f %5.1f  (no result: the controller did not report)\n", machine,
                    rapid, each);
        return false;
    }
    // The most the machine allows with two steps queued, and what the rapid allows.
    const double limit = std::min(std::sqrt(2.0 * kAccel * 2.0 * each), rapid / 60.0);
    std::printf("%-8s %6.0f %5.1f %6d %7.2f %7.2f %6.1f %9.3f %7.2f %13.0f %10d %12.3f\n", machine,
                rapid, each, r.moves, r.speedHeld, limit, 100.0 * r.speedHeld / limit, r.runOnMm,
                r.runOnMm / each, r.releaseToIdleMs, r.unanswered, r.posError);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double holdMs = 3000;
    std::printf("Continuous jog X+ held %.0f ms (real time, pseudo-terminal), %.0f mm/s²\n", holdMs,
                kAccel);
    std::printf("%-8s %6s %5s %6s %7s %7s %6s %9s %7s %13s %10s %12s\n", "machine", "rapid", "step",
                "moves", "speed", "limit", "of", "run-on", "run-on", "release->Idle", "not \"ok\"",
                "PosX-machine");
    std::printf("%-8s %6s %5s %6s %7s %7s %6s %9s %7s %13s %10s %12s\n", "", "mm/min", "mm", "",
                "mm/s", "mm/s", "limit%", "mm", "steps", "ms", "log lines", "mm");
    int status = 0;
    struct Run {
        Machine machine;
        double rapid;
    };
    for (const Run run : {Run{Machine::Firmware, 500}, Run{Machine::Grblsim, 500},
                          Run{Machine::Grblsim, 200}, Run{Machine::Grblsim, 2000}}) {
        RealTimeRig rig;
        TapSerial tap(*rig.serial);
        rig.through = &tap;
        const QStringList args = run.machine == Machine::Grblsim
                                     ? QStringList{"--rapid", QString::number(run.rapid)}
                                     : QStringList{};
        if (!rig.start(run.machine, args)) {
            std::printf("%-8s %6.0f  (no result: the controller did not start)\n",
                        machineName(run.machine), run.rapid);
            status = 1;
            continue;
        }
        for (const double each : {0.1, 1.0})
            if (!row(rig, tap, machineName(run.machine), run.rapid, each, holdMs)) status = 1;
        // The window goes before the tap it talks through.
        if (rig.form->CNCConnected) rig.form->CNC_Connect();
        rig.form.reset();
    }
    return status;
}
