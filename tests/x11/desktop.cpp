/*
 * Gives the tests a private X server and outside tools to act on it. start() checks the tools,
 * launches Xvfb, learns its display number and proves it reachable by moving the pointer. That
 * number then goes through environment() into xdotool and import, so start() must succeed before
 * windows are searched or screenshots taken. Tools run through runTool(), which reports failure as
 * empty output, and the destructor ends the server.
 */
#include "desktop.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace qv::x11 {

bool sendDeleteWindowTo(const std::string& display, unsigned long window);  // wm_close.cpp

// The condition is tested before the deadline, so it runs at least once even with a zero limit. A
// slow condition is not interrupted and can carry the wait past the limit.
bool waitFor(const std::function<bool()>& pred, Ms limit, Ms poll) {
    QDeadlineTimer deadline(limit.count());
    for (;;) {
        if (pred()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(static_cast<unsigned long>(poll.count()));
    }
}

void pause(Ms ms) {
    QThread::msleep(static_cast<unsigned long>(ms.count()));
}

QByteArray runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   Ms limit, bool* ok) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    bool done = p.waitForStarted(static_cast<int>(limit.count())) &&
                p.waitForFinished(static_cast<int>(limit.count()));
    if (!done) endProcess(p);
    // A tool that ran to its end but returned a non-zero code counts as failed too, and its output
    // is dropped.
    done = done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return done ? p.readAllStandardOutput() : QByteArray();
}

void endProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

Desktop::~Desktop() {
    endProcess(xvfb_);
}

bool Desktop::start(QString* why) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *why = QStringLiteral("%1 is not installed (scripts/deps installs it)").arg(tool);
            return false;
        }
    }
    // -displayfd 1: Xvfb takes the first free display and, once it accepts
    // clients, writes its number on standard output. No window manager runs.
    xvfb_.start(QStringLiteral("Xvfb"),
                {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // The number may arrive in pieces; the newline marks it complete. The state check ends the
    // loop early if Xvfb dies.
    while (!out.contains('\n') && !deadline.hasExpired() && xvfb_.state() != QProcess::NotRunning) {
        xvfb_.waitForReadyRead(100);
        out += xvfb_.readAllStandardOutput();
    }
    bool number = false;
    out.trimmed().toInt(&number);
    if (!number) {
        *why = QStringLiteral("Xvfb did not start: ") +
               QString::fromLocal8Bit(xvfb_.readAllStandardError()).trimmed();
        endProcess(xvfb_);
        return false;
    }
    // Output "7\n" gives ":7". This must be set before the xdotool call below, whose environment
    // reads it.
    display_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    // The pointer starts in a corner, off every control.
    bool moved = false;
    xdotool({"mousemove", "0", "0"}, Ms(15000), &moved);
    if (!moved) {
        *why = QStringLiteral("xdotool cannot reach the X server on ") + display_;
        // Xvfb is still running here; the destructor ends it.
        return false;
    }
    return true;
}

QProcessEnvironment Desktop::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    // Otherwise a client could choose the host's Wayland session over this display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QByteArray Desktop::xdotool(const QStringList& args, Ms limit, bool* ok) const {
    return runTool(QStringLiteral("xdotool"), args, environment(), limit, ok);
}

unsigned long Desktop::findWindow(const QString& name, Ms limit) const {
    // xdotool's own --sync search gives up at once when a window it looks at
    // vanishes meanwhile (a dialog closing while the message box opens): ask
    // again until the limit.
    unsigned long found = 0;
    waitFor([&] { return (found = visibleWindow(name)) != 0; }, limit, Ms(100));
    return found;
}

unsigned long Desktop::visibleWindow(const QString& name) const {
    const QByteArray out = xdotool({"search", "--onlyvisible", "--name", "^" + name + "$"});
    // With several matches the first line wins; empty output converts to 0, which findWindow()
    // takes as "not yet".
    return out.split('\n').value(0).trimmed().toULong();
}

QImage Desktop::screenshot() const {
    const QByteArray ppm =
        runTool(QStringLiteral("import"), {"-window", "root", "-depth", "8", "ppm:-"},
                environment(), Ms(20000));
    // A failed import leaves no bytes, which gives a null image.
    return QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32);
}

bool Desktop::sendDeleteWindow(unsigned long window) const {
    return sendDeleteWindowTo(display_.toStdString(), window);
}

}  // namespace qv::x11
