// The command line: what each argument list asks for.
#include <gtest/gtest.h>

#include <QDir>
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

TEST(CommandLine, ADrillFileMustBeReadable) {
    QTemporaryDir dir;
    const QString board = dir.filePath("board.drl");
    qv::test::writeFile(board, "X1Y1\r\n");
    const QString missing = dir.filePath("missing.drl");
    EXPECT_EQ(drillFileProblem(board), "");
    EXPECT_EQ(drillFileProblem(missing), missing + ": No such file or directory");
    EXPECT_EQ(drillFileProblem(dir.path()), dir.path() + ": is a folder");
}
