#include "app/command_line.h"

#include <QFile>

#include "core/regular_file.h"

#ifndef QV_VERSION
#define QV_VERSION "0.1"
#endif

namespace qv {

namespace {

// Options of QGuiApplication, QApplication and the X11 platform that take a
// value in the next argument, and those that stand alone. Qt accepts each
// with one dash or two.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("name"),
    QStringLiteral("title"),           QStringLiteral("geometry"),
    QStringLiteral("visual"),          QStringLiteral("style"),
    QStringLiteral("stylesheet")};
const QStringList kQtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                              QStringLiteral("nograb"), QStringLiteral("dograb"),
                              QStringLiteral("sync")};

CommandLine failure(const QString& why) {
    CommandLine c;
    c.action = CommandLine::Action::Error;
    c.error = why;
    return c;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine result;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool isOption = !optionsEnded && arg.startsWith(QLatin1Char('-')) && arg.size() > 1;
        if (isOption) {
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            // The terminal's questions win over everything else given.
            if (arg == QLatin1String("-h") || arg == QLatin1String("--help"))
                return CommandLine{CommandLine::Action::Help, {}, {}};
            if (arg == QLatin1String("--version"))
                return CommandLine{CommandLine::Action::Version, {}, {}};
            const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
            if (kQtOptionsWithValue.contains(name)) {
                if (i + 1 >= args.size()) return failure("option " + arg + " needs a value");
                ++i;
                continue;
            }
            if (kQtFlags.contains(name)) continue;
            return failure("unknown option " + arg);
        }
        if (!result.drillFile.isEmpty())
            return failure("only one drill file at a time: " + result.drillFile + " and " + arg);
        result.drillFile = arg;
    }
    return result;
}

QString drillFileProblem(const QString& fileName) {
    // The rule of FILE: a FIFO would block the start before any window opens,
    // a device would never end, and a folder is no file; each is refused at
    // once, for the same reason the FILE dialog gives.
    QFile file;
    QString error;
    if (!openRegularFile(fileName, file, &error)) return fileName + ": " + error;
    return {};
}

QString helpText() {
    return QStringLiteral(
        "Usage: quorvandel [OPTION] [FILE.drl]\n"
        "Drills the holes of a printed-circuit board on a small GRBL machine of the\n"
        "CNC-1610 class, through its serial port.\n"
        "\n"
        "  FILE.drl       an Excellon drill file in decimal millimetres, loaded once\n"
        "                 the window has started, as if chosen with FILE\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "\n"
        "The settings file QUORVANDEL.SET is read from the current folder at the\n"
        "start and written there by EXIT. Started from the desktop's menu, the\n"
        "program runs in ~/.local/share/quorvandel.\n"
        "Qt's own options (-platform, -style, -display ...) are passed on to Qt.\n");
}

QString versionText() {
    return QStringLiteral("quorvandel " QV_VERSION "\n");
}

}  // namespace qv
