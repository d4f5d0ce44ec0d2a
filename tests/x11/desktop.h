#pragma once
// A desktop for the real program: a virtual X server (Xvfb) on a free display,
// with no window manager, and the tools that act on it from outside as a
// person and a window manager would: xdotool for the mouse and the keyboard,
// ImageMagick's import for what the screen shows, and the desktop's close
// request sent the way a window manager sends it.

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace qv::x11 {

using Ms = std::chrono::milliseconds;

// Runs `pred` every `poll` until it is true or `limit` has passed; says
// whether it came true. Every wait of these tests is bounded by one of these.
bool waitFor(const std::function<bool()>& pred, Ms limit, Ms poll = Ms(50));
void pause(Ms ms);

// Runs a tool to its end, at most `limit`; its standard output, or an empty
// text when it failed or had to be stopped (`ok` tells which).
QByteArray runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   Ms limit, bool* ok = nullptr);

// Ends a child for good: SIGTERM, and SIGKILL when it does not go.
void endProcess(QProcess& p);

class Desktop {
  public:
    Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();

    // Starts Xvfb on the first free display. False, with the reason, when no
    // X server can run here (or a tool the tests need is missing).
    bool start(QString* why);

    QString display() const { return display_; }
    // The environment of a client of this display.
    QProcessEnvironment environment() const;

    // xdotool with these arguments, bounded; its output.
    QByteArray xdotool(const QStringList& args, Ms limit = Ms(15000), bool* ok = nullptr) const;
    // The visible top-level window whose name matches the regular expression
    // `name` exactly, waiting up to `limit` for it to appear; 0 when none.
    unsigned long findWindow(const QString& name, Ms limit) const;
    // The same without waiting.
    unsigned long visibleWindow(const QString& name) const;

    // The whole screen, 8 bits per channel.
    QImage screenshot() const;

    // WM_DELETE_WINDOW in a WM_PROTOCOLS client message, as a window manager
    // sends it when the operator closes a window on the desktop.
    bool sendDeleteWindow(unsigned long window) const;

  private:
    QProcess xvfb_;
    QString display_;
};

}  // namespace qv::x11
