// The real clock's waits are never shorter than asked, however late a wait
// starts after the one before it and whatever its steps' events take. Only
// that lower bound is checked here: how closely a wait keeps to its time
// depends on the machine's load, and is measured on the bench.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <string>

#include "support/rig.h"
#include "support/sim_serial.h"
#include "ui/platform.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr qint64 kNsPerMs = 1000000;

}  // namespace

// A 100 ms wait of ten 10 ms steps, begun `before` ms after a wait ended: that
// time is not taken off the new wait (the machine would be asked again before
// its answer had its 100 ms), and a stall of `inside` ms on the events of one
// step is made up by the later steps no further than to the wait's full time.
TEST(RealClock, AWaitLastsAtLeastItsTimeFromItsStart) {
    const struct {
        int before;
        int inside;
    } cases[] = {{0, 0}, {5, 0}, {12, 0}, {15, 0}, {19, 0}, {30, 0}, {15, 8}, {0, 15}, {0, 40}};
    const std::unique_ptr<Clock> clock = makeRealClock();
    for (const auto& c : cases) {
        SCOPED_TRACE("before " + std::to_string(c.before) + " ms, inside " +
                     std::to_string(c.inside) + " ms");
        clock->startWait();
        for (int step = 0; step < 3; ++step) clock->sleepMs(10);
        QThread::msleep(ulong(c.before));

        QElapsedTimer waited;
        waited.start();
        clock->startWait();
        for (int step = 0; step < 10; ++step) {
            clock->sleepMs(10);
            if (step == 3) QThread::msleep(ulong(c.inside));
        }
        EXPECT_GE(waited.nsecsElapsed(), 100 * kNsPerMs);
    }
}

// The window's wait (the answer wait, the status poll) with the real clock:
// after the work between two waits, the next still lasts its full time.
TEST(RealClock, TheWindowsWaitIsNeverShort) {
    ScriptedSerial serial;
    const std::unique_ptr<Clock> clock = makeRealClock();
    BasicRig rig(serial, *clock);
    for (const int before : {0, 5, 15, 19}) {
        SCOPED_TRACE("before " + std::to_string(before) + " ms");
        rig.f().Delay(100);
        QThread::msleep(ulong(before));
        QElapsedTimer waited;
        waited.start();
        rig.f().Delay(100);
        EXPECT_GE(waited.nsecsElapsed(), 100 * kNsPerMs);
    }
}

namespace qv::test {
namespace {

// The dialog's filter shows every drill file the program reads first, in
// either case, then the plain drill files; "All files" shows every file, a
// name without a dot too.
TEST(FileDialog, AllFilesMeansEveryFile) {
    EXPECT_EQ(qtFileFilter(TForm1::OpenDialogFilter),
              "CAD drill files (*.drl *.drd *.xln *.exc *.xnc *.txt *.nc *.DRL *.DRD *.XLN *.EXC "
              "*.XNC *.TXT *.NC);;Excellon Drill-File *.DRL (*.drl);;All files (*)");
    EXPECT_EQ(qtFileFilter("Drill|*.drl;*.txt|Other|*.nc"), "Drill (*.drl *.txt);;Other (*.nc)");
}

// FILE opens where the last drill file came from while that folder is
// there, and in the home folder the first time or once it has gone; never
// in the program's working folder.
TEST(FileDialog, OpensWhereTheLastDrillFileCameFrom) {
    SimRig rig;
    rig.serial.ports = "";
    QTemporaryDir boards;
    const QString board = boards.filePath("board.drl");
    writeFile(board, "X1Y1\r\n");
    rig.dialogs.nextFile = board;
    QTest::mouseClick(rig.f().btFILE, Qt::LeftButton);
    QTest::mouseClick(rig.f().btFILE, Qt::LeftButton);
    EXPECT_EQ(rig.dialogs.folders, (QStringList{QDir::homePath(), boards.path()}));

    boards.remove();
    EXPECT_EQ(fileDialogFolder(board), QDir::homePath());
}

// The folder of the last drill file chosen outlives the program: kept in a
// file of its own in the working folder, the settings file untouched, and
// the dialog of the next run opens there while it is there. A folder kept
// by the demo's launcher is where the first dialog opens.
TEST(FileDialog, LastFolderIsKeptAcrossRestartsBesideTheSettings) {
    QTemporaryDir boards;
    const QString board = boards.filePath("board.drl");
    writeFile(board, "X1Y1\r\n");
    QByteArray settings;
    {
        SimRig rig;
        rig.serial.ports = "";
        rig.f().SaveSettings();
        settings = readFile(rig.path("QUORVANDEL.SET"));
        ASSERT_FALSE(settings.isEmpty());
        rig.dialogs.nextFile = board;
        QTest::mouseClick(rig.f().btFILE, Qt::LeftButton);
        EXPECT_EQ(rig.dialogs.folders, QStringList{QDir::homePath()});
        EXPECT_EQ(readFile(rig.path("QUORVANDEL-FOLDER.TXT")), boards.path().toUtf8() + "\n");
        EXPECT_EQ(readFile(rig.path("QUORVANDEL.SET")), settings);
    }
    // The next run: a window of its own in a working folder holding the two files.
    SimRig next;
    next.serial.ports = "";
    writeFile(next.path("QUORVANDEL-FOLDER.TXT"), boards.path().toUtf8() + "\n");
    next.dialogs.nextFile = "";
    QTest::mouseClick(next.f().btFILE, Qt::LeftButton);
    EXPECT_EQ(next.dialogs.folders, QStringList{boards.path()});
    // Kept, but gone since: home.
    writeFile(next.path("QUORVANDEL-FOLDER.TXT"), "/no/such/folder\n");
    QTest::mouseClick(next.f().btFILE, Qt::LeftButton);
    EXPECT_EQ(next.dialogs.folders.value(1), QDir::homePath());
}

}  // namespace
}  // namespace qv::test

// The box that asks where a board lies, as the program shows it: Enter takes
// the preferred option, Escape cancels; ticking the check box relabels the
// options (each with the board it then gives) and is returned with the choice.
TEST(RealDialogs, ChoiceWithACheckBox) {
    const struct {
        bool tick;
        Qt::Key key;
        int option;
        bool checked;
    } cases[] = {
        {false, Qt::Key_Return, 1, false},
        {true, Qt::Key_Return, 1, true},
        {true, Qt::Key_Escape, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        const std::unique_ptr<Dialogs> dialogs = makeRealDialogs();
        QStringList seen;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            for (const QPushButton* b : buttons) seen << b->text() + (b->isDefault() ? "*" : "");
            if (c.tick) box->findChild<QCheckBox*>()->click();
            for (const QPushButton* b : buttons) seen << b->text();
            QTest::keyClick(box, c.key);
        });
        Dialogs::CheckedChoice choice;
        choice.text = "Where is the origin to be?";
        choice.options = QStringList{"hole", "corner", "file"};
        choice.optionsChecked = QStringList{"hole mirrored", "corner mirrored", "file mirrored"};
        choice.check = "Mirror";
        choice.preferred = 1;
        choice.cancel = "Cancel";
        const Dialogs::Chosen chosen = dialogs->chooseWithCheck(choice);
        EXPECT_EQ(chosen.option, c.option);
        EXPECT_EQ(chosen.checked, c.checked);
        const QStringList after = c.tick ? choice.optionsChecked : choice.options;
        EXPECT_EQ(seen, QStringList({"hole", "corner*", "file", "Cancel"}) + after +
                            QStringList{"Cancel"});
    }
}
