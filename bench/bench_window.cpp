// The window as the operator meets it: the time from the start of the
// process to the window on the screen, and the resident memory once a
// 1500-hole file is loaded and drawn.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "real_time_rig.h"

using namespace qv::bench;

namespace {

// Milliseconds since the process was started, by the kernel's clock.
double msSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // Field 22, counted after the command name in parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startMs = fields.value(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startMs;
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    auto serial = qv::makeQtSerialPort();
    auto clock = qv::makeRealClock();
    QuietDialogs dialogs;
    QuietTone tone;
    qv::TForm1 form(qv::Platform{*serial, *clock, dialogs, tone});
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    const double startMs = msSinceProcessStart();

    QByteArray file;
    for (int i = 0; i < 1500; ++i)
        file += "X" + QByteArray::number(i % 50 * 2.54, 'f', 2) + "Y" +
                QByteArray::number(i / 50 * 2.54, 'f', 2) + "\r\n";
    QFile drl(dir.filePath("big.drl"));
    if (!drl.open(QIODevice::WriteOnly) || drl.write(file) != file.size()) return 1;
    drl.close();
    form.LoadFile(drl.fileName());
    form.Platine->repaint();
    QApplication::processEvents();
    std::printf("Start to visible window: %.0f ms (platform %s)\n", startMs,
                qPrintable(QGuiApplication::platformName()));
    std::printf("Resident memory with %d holes loaded and drawn: %.1f MB\n", form.DrillCount,
                double(residentKb()) / 1024.0);
    return 0;
}
