#pragma once
// What the program is asked on its command line: the terminal's questions
// (--help, --version), which are answered before any window exists, and a
// drill file to open once the window has started.

#include <QString>
#include <QStringList>

namespace qv {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString drillFile;  // as given; empty when none was named
    QString error;      // for Action::Error: one line saying what is wrong
};

// `args` without the program's name. Qt's own options (-platform, -style ...)
// are left for Qt, with their values.
CommandLine parseCommandLine(const QStringList& args);

// Empty when `fileName` is a regular file that can be opened for reading,
// else the name and why not, as FILE would say it ("Not a regular file", or
// the system's reason).
QString drillFileProblem(const QString& fileName);

QString helpText();
QString versionText();

}  // namespace qv
