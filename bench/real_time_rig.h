#pragma once
// The program's window against a controller on a pseudo-terminal, in real
// time, through Qt SerialPort: grblsim, or the real GRBL 1.1h firmware built
// for this computer (../shared/firmware) behind its relay. What the real-time
// benchmarks measure with.

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/job_time.h"
#include "form/unit2.h"
#include "machine/serial_port.h"
#include "support/firmware.h"
#include "ui/platform.h"

namespace qv::bench {

class QuietDialogs : public Dialogs {
  public:
    void message(const QString&) override {}
    QString openFile(const QString&, const QString&) override { return {}; }
    bool question(const QString&, const QString&, const QString&, Default) override {
        return false;
    }
    int choose(const QString&, const QStringList&, const QString&) override { return -1; }
};
class QuietTone : public Tone {
  public:
    void beep(int, int) override {}
};

// Processor time of this process so far, user and system.
inline double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The time the protocol takes for one line whose motion lasts `motionMs`:
// the 100 ms the command channel waits for "ok", then status polls of 100 ms
// each, the first sent when that wait ends; the end of the motion is seen by
// the first poll sent after it. The job's estimate works with the same.
inline double lineAndWaitMs(double motionMs) {
    return linesAndWaitMs(1, motionMs);
}

// GRBL's motion from rest to rest: `mm` at `rateMmPerMin` (or less, should
// the move be too short to reach it) with `accel` mm/s² up and down. GRBL's
// defaults on these machines: 10 mm/s², 500 mm/min.
inline double trapezoidMs(double mm, double rateMmPerMin, double accel = 10.0) {
    return qv::trapezoidMs(mm, rateMmPerMin, accel);
}

// The firmware's program: GRBL_FIRMWARE when set, else built with the
// firmware's own script (a few seconds, nothing downloaded) into the build
// folder. Empty, with the reason in `why`, when it cannot be had.
inline QString firmwareDir() {
    const QString dir = qEnvironmentVariable("QV_FIRMWARE_DIR");
    return dir.isEmpty() ? QStringLiteral(QV_SOURCE_DIR "/../shared/firmware") : dir;
}
inline QString firmwareProgram(QString* why) {
    QString exe = qEnvironmentVariable("GRBL_FIRMWARE");
    if (!exe.isEmpty()) return exe;
    exe = firmware::build(firmwareDir(), QStringLiteral(QV_BINARY_DIR "/firmware"), why);
    if (!exe.isEmpty()) qputenv("GRBL_FIRMWARE", exe.toLocal8Bit());
    return exe;
}

// Which controller the window talks to.
enum class Machine { Grblsim, Firmware };
inline const char* machineName(Machine m) {
    return m == Machine::Firmware ? "firmware" : "grblsim";
}

// grblsim from the GRBLSIM variable (scripts/bench sets it), else from the
// default build folder, or the firmware behind its relay (its logs stay in
// the temporary folder); the window connected to it.
struct RealTimeRig {
    QTemporaryDir dir;
    QProcess sim;
    firmware::Machine firmware;
    std::unique_ptr<SerialPort> serial = makeQtSerialPort();
    std::unique_ptr<Clock> clock = makeRealClock();
    QuietDialogs dialogs;
    QuietTone tone;
    std::unique_ptr<TForm1> form;
    // When set before start(), the window talks through it (a port that wraps
    // `serial`, to watch the traffic) instead of through `serial` itself.
    SerialPort* through = nullptr;

    // False (with a message) when the controller or the connection failed.
    // `simArgs` go to grblsim besides the link (e.g. --rapid 200).
    bool start(const QStringList& simArgs = {}) { return start(Machine::Grblsim, simArgs); }
    bool start(Machine machine, const QStringList& simArgs = {}) {
        QString link = dir.filePath("port");
        if (machine == Machine::Firmware) {
            QString why;
            const QString exe = firmwareProgram(&why);
            if (exe.isEmpty() ||
                !firmware.start(exe, firmwareDir() + QStringLiteral("/relay.py"),
                                dir.filePath("firmware"), &why)) {
                std::fprintf(stderr, "firmware: %s\n", qPrintable(why));
                return false;
            }
            link = firmware.link();
        } else {
            QString simPath = qEnvironmentVariable("GRBLSIM");
            if (simPath.isEmpty()) simPath = QStringLiteral(QV_SOURCE_DIR "/build/sim/grblsim");
            sim.start(simPath, QStringList{"--link", link} + simArgs);
            sim.waitForStarted(5000);
            for (int i = 0; i < 300 && !QFileInfo::exists(link); ++i) QThread::msleep(10);
            if (!QFileInfo::exists(link)) {
                std::fprintf(stderr, "grblsim did not start (set GRBLSIM to its path)\n");
                return false;
            }
        }
        QDir::setCurrent(dir.path());
        form =
            std::make_unique<TForm1>(Platform{through ? *through : *serial, *clock, dialogs, tone});
        form->Timer1->stop();
        form->COMport = link;
        form->CNC_Connect();
        if (!form->CNCConnected) {
            std::fprintf(stderr, "could not connect to %s: %s\n", machineName(machine),
                         qPrintable(form->LogLines().join(QStringLiteral(" / "))));
            return false;
        }
        return true;
    }
    ~RealTimeRig() {
        if (form && form->CNCConnected) form->CNC_Connect();
        form.reset();
        sim.terminate();
        sim.waitForFinished(3000);
        firmware.stop();
    }
};

// The operator confirms every prompt of the job at once: `timer` looks for
// one every 20 ms for as long as it lives.
inline void confirmEveryPrompt(TForm1& form, QTimer& timer) {
    QObject::connect(&timer, &QTimer::timeout, [&form] {
        if (form.pnSTATUS2->caption().startsWith(QLatin1String("Click HERE")) &&
            !form.UserConfirmed)
            form.pnSTATUS2Click();
    });
    timer.start(20);
}

// The frame of a real-time benchmark: the application on the offscreen
// platform (unless another is asked for), the window connected to grblsim,
// then `measure`, whose result is the program's exit code.
inline int runRealTime(int argc, char** argv, const std::function<int(RealTimeRig&)>& measure) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RealTimeRig rig;
    if (!rig.start()) return 1;
    return measure(rig);
}

// The same against each controller in turn, each in a rig of its own.
inline int runRealTimeOnBoth(int argc, char** argv,
                             const std::function<int(RealTimeRig&, Machine)>& measure) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int status = 0;
    for (const Machine m : {Machine::Firmware, Machine::Grblsim}) {
        RealTimeRig rig;
        if (!rig.start(m)) {
            std::printf("%s: no result, the controller did not start\n", machineName(m));
            status = 1;
            continue;
        }
        status |= measure(rig, m);
    }
    return status;
}

}  // namespace qv::bench
