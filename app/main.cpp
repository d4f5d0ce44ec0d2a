// Program entry: the command line, the application, the real platform parts,
// the main window.

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/start_file.h"
#include "form/unit2.h"
#include "machine/serial_port.h"
#include "ui/platform.h"

namespace {

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Questions from the terminal are answered before any window exists, so
    // that they need no display.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const qv::CommandLine command = qv::parseCommandLine(args);
    switch (command.action) {
        case qv::CommandLine::Action::Help:
            print(stdout, qv::helpText());
            return 0;
        case qv::CommandLine::Action::Version:
            print(stdout, qv::versionText());
            return 0;
        case qv::CommandLine::Action::Error:
            print(stderr, "quorvandel: " + command.error + "\n(see quorvandel --help)\n");
            return 2;
        case qv::CommandLine::Action::Run:
            break;
    }
    QString drillFile;
    if (!command.drillFile.isEmpty()) {
        const QString problem = qv::drillFileProblem(command.drillFile);
        if (!problem.isEmpty()) {
            print(stderr, "quorvandel: " + problem + "\n");
            return 1;
        }
        // The full path, as the file dialog gives it.
        drillFile = QFileInfo(command.drillFile).absoluteFilePath();
    }

    QApplication app(argc, argv);
    // The application title; not the display name, which Qt would append to
    // the window caption.
    QApplication::setApplicationName(QStringLiteral("Quorvandel"));
    // The installed icon, and the menu entry the desktop links the window to.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quorvandel")));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvandel"));
    // Only EXIT ends the program. The main window is a tool window, which Qt
    // does not count as a last window, so closing the file dialog would
    // otherwise look like closing the last window and ask the program to quit.
    QApplication::setQuitOnLastWindowClosed(false);

    auto serial = qv::makeQtSerialPort();
    auto clock = qv::makeRealClock();
    auto dialogs = qv::makeRealDialogs();
    auto tone = qv::makeRealTone();
    qv::TForm1 form(qv::Platform{*serial, *clock, *dialogs, *tone});
    std::unique_ptr<qv::StartFileLoader> startFile;
    if (!drillFile.isEmpty()) startFile = std::make_unique<qv::StartFileLoader>(form, drillFile);
    form.show();
    return app.exec();
}
