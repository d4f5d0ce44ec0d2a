// Real-time moves through Qt SerialPort against grblsim on a pseudo-terminal:
// how long CNC_MoveTo (the move line plus the wait for idle) takes against
// the simulated motion time, and how much processor the program uses while
// it waits for the machine.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "machine/serial_port.h"
#include "ui/platform.h"
#include "ui/unit2.h"

namespace {

class QuietDialogs : public qv::Dialogs {
public:
    void message(const QString&) override {}
    QString openFile(const QString&) override { return {}; }
};
class QuietTone : public qv::Tone {
public:
    void beep(int, int) override {}
};

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString link = dir.filePath("port");
    QProcess sim;
    const QString simPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QV_SOURCE_DIR "/build/sim/grblsim");
    sim.start(simPath, {"--link", link});
    sim.waitForStarted(5000);
    for (int i = 0; i < 300 && !QFileInfo::exists(link); ++i) QThread::msleep(10);
    if (!QFileInfo::exists(link)) {
        std::fprintf(stderr, "grblsim did not start (pass its path as the first argument)\n");
        return 1;
    }
    QDir::setCurrent(dir.path());
    auto serial = qv::makeQtSerialPort();
    auto clock = qv::makeRealClock();
    QuietDialogs dialogs;
    QuietTone tone;
    qv::TForm1 form(qv::Platform{*serial, *clock, dialogs, tone});
    form.Timer1->stop();
    form.COMport = link;
    form.CNC_Connect();
    if (!form.CNCConnected) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }

    // Moves of 9 mm at the simulator's rapid rate of 500 mm/min: 1080 ms of
    // motion each. The protocol adds fixed waits: the 100 ms the command
    // channel waits for "ok", and the status polls of 100 ms each, the first
    // sent when that wait ends; the end of the motion is seen by the first
    // poll sent after it, so the motion counts in whole polls plus that one.
    const int moves = 6;
    const double motionMs = 9.0 / 500.0 * 60000.0;
    const double fixedMs = 100.0 + (std::floor((motionMs - 100.0) / 100.0) + 2) * 100.0 - motionMs;
    QElapsedTimer t;
    const double cpu0 = cpuSeconds();
    t.start();
    for (int i = 1; i <= moves; ++i) form.CNC_MoveTo(i % 2 ? 9 : 0, 0);
    const double wallMs = double(t.elapsed());
    const double cpuMs = (cpuSeconds() - cpu0) * 1000.0;
    const double perMove = wallMs / moves;
    std::printf("CNC_MoveTo + wait for idle: %.1f ms per move; motion %.0f ms + fixed waits %.0f ms = %.0f ms; ratio %.3f\n",
                perMove, motionMs, fixedMs, motionMs + fixedMs, perMove / (motionMs + fixedMs));
    std::printf("CPU while waiting for the machine: %.2f %% of one core\n", 100.0 * cpuMs / wallMs);
    form.CNC_Connect();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
