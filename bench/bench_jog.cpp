// The continuous jog in real time through Qt SerialPort against grblsim on a
// pseudo-terminal: the right button held on X+ for 3 s at several rapid rates
// and both continuous steps. Measured from the controller's own status
// reports: how far the machine runs on after the release, how long it takes
// from the release until it reports Idle, and how much of the hold it moved
// (grblsim moves at the rapid rate without ramps, so the distance covered
// during the hold over the rapid rate is the time it moved). Also counted:
// log lines not answered "ok", and PosX against where the machine stands.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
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
            if (!isStatusReport(*line)) continue;
            const StatusPosition pos = parseStatusPosition(*line);
            if (pos.x)
                reports_.push_back(
                    {nowMs(), line->contains(QLatin1String("Idle")), double(*pos.x)});
        }
    }

    SerialPort& inner_;
    QElapsedTimer clock_;
    QTimer timer_;
    QByteArray pending_;
    GrblLineReader lines_;
    std::vector<Report> reports_;
};

struct Result {
    int moves = 0;
    double holdMs = 0, runOnMm = -1, releaseToIdleMs = -1, movingShare = -1, posError = 0;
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
    res.movingShare = (atRelease->x - start->x) / (rapid / 60000.0 * res.holdMs);
    res.posError = double(form.PosX) - idle->x;
    res.ok = true;
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double holdMs = 3000;
    std::printf("Continuous jog X+ held %.0f ms against grblsim (real time, pseudo-terminal)\n",
                holdMs);
    std::printf("%6s %5s %6s %9s %7s %13s %10s %10s %12s\n", "rapid", "step", "moves", "run-on mm",
                "steps", "release->Idle", "moved in", "not \"ok\"", "PosX-machine");
    std::printf("%6s %5s %6s %9s %7s %13s %10s %10s %12s\n", "mm/min", "mm", "", "", "", "ms",
                "hold %", "log lines", "mm");
    int status = 0;
    for (const double rapid : {200.0, 500.0, 2000.0}) {
        RealTimeRig rig;
        TapSerial tap(*rig.serial);
        rig.through = &tap;
        if (!rig.start({"--rapid", QString::number(rapid)})) return 1;
        for (const double each : {0.1, 1.0}) {
            const Result r = holdAndRelease(rig, tap, rapid, each, holdMs);
            if (!r.ok) {
                std::printf("%6.0f %5.1f  (no result: the controller did not report)\n", rapid,
                            each);
                status = 1;
                continue;
            }
            std::printf("%6.0f %5.1f %6d %9.3f %7.2f %13.0f %10.1f %10d %12.3f\n", rapid, each,
                        r.moves, r.runOnMm, r.runOnMm / each, r.releaseToIdleMs,
                        100.0 * r.movingShare, r.unanswered, r.posError);
        }
        // The window goes before the tap it talks through.
        if (rig.form->CNCConnected) rig.form->CNC_Connect();
        rig.form.reset();
    }
    return status;
}
