// The command line: what each argument list asks for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "support/rig.h"

using namespace qv;
using Action = CommandLine::Action;

namespace {

struct Case {
    QStringList args;
    Action action;
    QString drillFile;
    QString error;
};

}  // namespace

TEST(CommandLine, WhatEachArgumentListAsksFor) {
    const Case cases[] = {
        {{}, Action::Run, "", ""},
        {{"board.drl"}, Action::Run, "board.drl", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"board.drl", "--help"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"--version", "--help"}, Action::Version, "", ""},
        // Qt's options and their values are not drill files.
        {{"-platform", "offscreen", "board.drl"}, Action::Run, "board.drl", ""},
        {{"board.drl", "--style", "fusion"}, Action::Run, "board.drl", ""},
        {{"-reverse", "board.drl"}, Action::Run, "board.drl", ""},
        {{"--", "-odd.drl"}, Action::Run, "-odd.drl", ""},
        {{"-x"}, Action::Error, "", "unknown option -x"},
        {{"--verbose", "board.drl"}, Action::Error, "", "unknown option --verbose"},
        {{"board.drl", "-style"}, Action::Error, "", "option -style needs a value"},
        {{"a.drl", "b.drl"}, Action::Error, "", "only one drill file at a time: a.drl and b.drl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine got = parseCommandLine(c.args);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.drillFile, c.drillFile);
        EXPECT_EQ(got.error, c.error);
    }
}

// The file named on the command line is opened under the rule of FILE: what
// is not a regular file is refused at once with the reason FILE gives, a FIFO
// too (one with a writer here, so that a FIFO opened as a file would be
// taken for a drill file rather than wait).
TEST(CommandLine, ADrillFileMustBeARegularReadableFile) {
    QTemporaryDir dir;
    const QString board = dir.filePath("board.drl");
    qv::test::writeFile(board, "X1Y1\r\n");
    const QString link = dir.filePath("link.drl");
    ASSERT_TRUE(QFile::link(board, link));
    const QString fifo = dir.filePath("fifo.drl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    const QString folder = dir.filePath("folder.drl");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.drl"));
    const QString zero = dir.filePath("zero.drl");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString missing = dir.filePath("missing.drl");

    const struct {
        QString fileName;
        QString problem;
    } cases[] = {
        {board, ""},
        {link, ""},
        {missing, missing + ": No such file or directory"},
        {dir.path(), dir.path() + ": Not a regular file"},
        {folder, folder + ": Not a regular file"},
        {fifo, fifo + ": Not a regular file"},
        {"/dev/zero", "/dev/zero: Not a regular file"},
        {zero, zero + ": Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        EXPECT_EQ(drillFileProblem(c.fileName), c.problem);
    }
    ::close(writer);
}
