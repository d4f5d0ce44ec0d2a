// Program entry: the application, the real platform parts, the main window.

#include <QApplication>

#include "machine/serial_port.h"
#include "ui/platform.h"
#include "ui/unit2.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title; not the display name, which Qt would append to
    // the window caption.
    QApplication::setApplicationName(QStringLiteral("Quorvandel"));
    // Only EXIT ends the program. The main window is a tool window, which Qt
    // does not count as a last window, so closing the file dialog would
    // otherwise look like closing the last window and ask the program to quit.
    QApplication::setQuitOnLastWindowClosed(false);

    auto serial = qv::makeQtSerialPort();
    auto clock = qv::makeRealClock();
    auto dialogs = qv::makeRealDialogs();
    auto tone = qv::makeRealTone();
    qv::TForm1 form(qv::Platform{*serial, *clock, *dialogs, *tone});
    form.show();
    return app.exec();
}
