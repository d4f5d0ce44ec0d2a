#pragma once
// The program's window against grblsim on a pseudo-terminal, in real time,
// through Qt SerialPort: what the real-time benchmarks measure with.

#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "machine/serial_port.h"
#include "ui/platform.h"
#include "ui/unit2.h"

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
// the first poll sent after it.
inline double lineAndWaitMs(double motionMs) {
    const double polls = motionMs <= 100.0 ? 1.0 : std::floor((motionMs - 100.0) / 100.0) + 2.0;
    return 100.0 + polls * 100.0;
}

// grblsim from the GRBLSIM variable (scripts/bench sets it), else from the
// default build folder; the window connected to it.
struct RealTimeRig {
    QTemporaryDir dir;
    QProcess sim;
    std::unique_ptr<SerialPort> serial = makeQtSerialPort();
    std::unique_ptr<Clock> clock = makeRealClock();
    QuietDialogs dialogs;
    QuietTone tone;
    std::unique_ptr<TForm1> form;
    // When set before start(), the window talks through it (a port that wraps
    // `serial`, to watch the traffic) instead of through `serial` itself.
    SerialPort* through = nullptr;

    // False (with a message) when the simulator or the connection failed.
    // `simArgs` go to grblsim besides the link (e.g. --rapid 200).
    bool start(const QStringList& simArgs = {}) {
        const QString link = dir.filePath("port");
        QString simPath = qEnvironmentVariable("GRBLSIM");
        if (simPath.isEmpty()) simPath = QStringLiteral(QV_SOURCE_DIR "/build/sim/grblsim");
        sim.start(simPath, QStringList{"--link", link} + simArgs);
        sim.waitForStarted(5000);
        for (int i = 0; i < 300 && !QFileInfo::exists(link); ++i) QThread::msleep(10);
        if (!QFileInfo::exists(link)) {
            std::fprintf(stderr, "grblsim did not start (set GRBLSIM to its path)\n");
            return false;
        }
        QDir::setCurrent(dir.path());
        form =
            std::make_unique<TForm1>(Platform{through ? *through : *serial, *clock, dialogs, tone});
        form->Timer1->stop();
        form->COMport = link;
        form->CNC_Connect();
        if (!form->CNCConnected) {
            std::fprintf(stderr, "could not connect\n");
            return false;
        }
        return true;
    }
    ~RealTimeRig() {
        if (form && form->CNCConnected) form->CNC_Connect();
        form.reset();
        sim.terminate();
        sim.waitForFinished(3000);
    }
};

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

}  // namespace qv::bench
