// The real program answers the terminal's questions and refuses a wrong
// command line before it opens any window, so without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/rig.h"

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome runProgram(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // Were a window made, Qt would look for an X server and give up.
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVANDEL_PATH), args);
    Outcome r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace

TEST(Cli, VersionAndHelpWithoutADisplay) {
    const Outcome version = runProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quorvandel 0.1\n");
    EXPECT_EQ(version.err, "");

    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Outcome help = runProgram({option});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: quorvandel [OPTION] [FILE.drl]\n"))
            << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("  --version      show the version and exit\n"));
        EXPECT_TRUE(help.out.contains("QUORVANDEL.SET"));
        EXPECT_EQ(help.err, "");
    }
}

TEST(Cli, WrongCommandLinesEndWithOneLineOnStderr) {
    // What is not a regular file is refused at once: opened as a file, a FIFO
    // without a writer would hold the start for good, before any window (here
    // the run would end at the time limit and fail).
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.drl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.drl");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.drl"));

    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    };
    const Case cases[] = {
        {{fifo}, 1, "quorvandel: " + fifo + ": Not a regular file\n"},
        {{folder}, 1, "quorvandel: " + folder + ": Not a regular file\n"},
        {{"/dev/zero"}, 1, "quorvandel: /dev/zero: Not a regular file\n"},
        {{"--frobnicate"}, 2, "quorvandel: unknown option --frobnicate\n(see quorvandel --help)\n"},
        {{"a.drl", "b.drl"},
         2,
         "quorvandel: only one drill file at a time: a.drl and b.drl\n(see quorvandel --help)\n"},
        {{"/nonexistent/board.drl"},
         1,
         "quorvandel: /nonexistent/board.drl: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = runProgram(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}
