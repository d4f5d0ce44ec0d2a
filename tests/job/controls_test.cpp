// STOP, PAUSE and CONTINUE, the operator's choice of the next hole, skipped
// holes, a lost port and clicks that arrive while a job runs or unwinds.
#include <gtest/gtest.h>

#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

QStringList drillLines(const QStringList& log) {
    return log.filter(QLatin1String("Drill Nr.: "));
}

QByteArray rowOfHoles(int n) {
    QByteArray file = "M48\r\nMETRIC\r\n%\r\n";
    for (int i = 1; i <= n; ++i) file += "X" + QByteArray::number(i * 5) + "Y5\r\n";
    return file + "M30\r\n";
}

}  // namespace

TEST(Stop, AtTheLoadPositionPromptNoCommandOfTheJobIsSent) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.confirmPrompts = false;
    rig.when(JobRig::showing("Click HERE when finished!"), [&] { rig.click(f.btSTOP); });
    rig.run();
    EXPECT_EQ(rig.lines(), (kInit + kStopped));
    EXPECT_EQ(f.pnSTATUS1->caption(), "<<<<< USER BREAK! >>>>>");
    EXPECT_EQ(f.pnSTATUS1->color(), clRed);
    EXPECT_EQ(f.pnSTATUS2->caption(), "<<<<< CNC STOPPED >>>>>");
    EXPECT_EQ(f.pnSTATUS2->frameColor(), clRed);
    EXPECT_EQ(f.btRunJob->text(), "RELEASE");
    EXPECT_EQ(f.pnRUN->color(), clGreen);
    EXPECT_TRUE(f.JobStopped);
    EXPECT_FALSE(f.JobRunning);

    // The first RUN releases, the second starts a job.
    rig.run();
    EXPECT_FALSE(f.JobStopped);
    EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
    EXPECT_EQ(f.pnSTATUS1->color(), clYellow);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clRed);
    EXPECT_EQ(f.pnSTATUS2->caption(), "Check Machine-Status!");
    EXPECT_EQ(f.btRunJob->text(), "RUN");
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
    EXPECT_EQ(rig.lines().size(), 7);
    rig.confirmPrompts = true;
    rig.run();
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
}

// The job engine unwinds the operator's STOP (tests/support/job_engine_rig.h);
// STOP's button on the window is the test above.
TEST(Stop, DuringTheReferenceAdjustmentNoLiftNoDrillingNoReturn) {
    JobEngineRig rig;
    rig.connect();
    rig.s.AutoCorrect = true;
    rig.when([&] { return rig.upper == "Adjust Machine to Reference-Point!"; },
             [&] { rig.job.stopByOperator(); });
    rig.run();
    EXPECT_EQ(rig.lines(), (kInit +
                            QStringList{"G91F200G1Z+2.00", "G92X0Y0Z0", "G90F400G0X30.000Y15.000",
                                        "G91F100G1Z-2.00"} +
                            kStopped + QStringList{"G92X0Y0"}));
    EXPECT_TRUE(rig.jogPanelOn);
    EXPECT_EQ(rig.runLamp, RunLamp::Ready);
    EXPECT_EQ(rig.s.NextDrill, 1);
}

// STOP in the drilling stage, at different moments of hole 2. A hole counts
// as drilled only when its retract has finished before STOP.
struct StopCase {
    const char* name;
    bool pauseWhileDrilling;  // PAUSE is clicked while hole 2 drills
    std::function<bool(JobEngineRig&)> when;
    QStringList afterHole1;  // what hole 2 got before the reset
    bool hole2Drilled;
};

TEST(Stop, InTheDrillingStage) {
    const StopCase cases[] = {
        {"during the move",
         false,
         [](JobEngineRig& r) { return r.lower == "Moving... 2/3"; },
         {"G90F400G0X20.000Y5.000"},
         false},
        {"during the retract",
         false,
         [](JobEngineRig& r) { return r.lines().count("G91F200G1Z+5.00") == 2; },
         {"G90F400G0X20.000Y5.000", "S1000F100G91G1Z-5.00", "G91F200G1Z+5.00"},
         false},
        {"while paused after it", true,
         [](JobEngineRig& r) { return r.lower == "Job is PAUSED, click CONTINUE..."; },
         hole("G90F400G0X20.000Y5.000").mid(0, 3) + QStringList{"M5"}, true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        if (c.pauseWhileDrilling)
            rig.when([&] { return rig.lower == "Drilling... 2/3"; },
                     [&] { rig.s.JobPaused = true; });
        rig.when([&] { return c.when(rig); }, [&] { rig.job.stopByOperator(); });
        rig.run();
        EXPECT_EQ(rig.lines(), (kStart + hole("G90F400G0X10.160Y5.080") + c.afterHole1 + kStopped +
                                QStringList{"M5", "G92X0Y0"}));
        EXPECT_TRUE(rig.drilled(1));
        EXPECT_EQ(rig.drilled(2), c.hole2Drilled);
        EXPECT_FALSE(rig.drilled(3));
        EXPECT_EQ(rig.s.NextDrill, 3);  // the next job begins after the interrupted hole
        EXPECT_TRUE(rig.awaitingRelease);
        EXPECT_EQ(rig.pauseLamp, PauseLamp::Resting);
        EXPECT_EQ(rig.runLamp, RunLamp::Ready);
        EXPECT_TRUE(rig.jogPanelOn);
        // STOP's own reset is no restart of the controller by itself.
        EXPECT_EQ(rig.logLines.filter("restarted by itself"), QStringList{});
        // The operator stopped the hole; the machine is not to blame.
        if (!c.hole2Drilled) {
            EXPECT_TRUE(rig.logLines.contains("Drill Nr.: 2 not drilled: STOP"));
            EXPECT_TRUE(rig.logLines.filter("not confirmed by the machine").isEmpty());
        }
    }
}

TEST(Pause, DuringAPlungeFinishesTheHoleThenWaitsWithTheSpindleOff) {
    JobRig rig;
    TForm1& f = rig.f();
    bool jogDuringPause = false;
    rig.when(JobRig::showing("Drilling... 1/3"), [&] { rig.click(f.btPAUSE); });
    // Blinking: the panel turned from yellow to orange while paused.
    rig.when(
        [](TForm1& f) {
            return f.JobPaused && f.pnSTATUS2->caption() == "Job is PAUSED, click CONTINUE..." &&
                   f.pnPAUSE->color() == clOrange;
        },
        [&] {
            jogDuringPause = f.btJOG_XUP->brushColor() == clWhite && drilled(f, 1);
            rig.click(f.btPAUSE);
        });
    rig.run();
    EXPECT_TRUE(jogDuringPause);
    EXPECT_EQ(rig.lines(), (kStart + hole("G90F400G0X10.160Y5.080").mid(0, 3) +
                            QStringList{"M5", "M3", "S750"} + hole("G90F400G0X20.000Y5.000") +
                            hole("G90F400G0X30.000Y15.000") + QStringList{"M5"} + kReturn));
    EXPECT_EQ(f.btPAUSE->text(), "PAUSE");
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
}

TEST(Pause, ContinueBeforeAPausePointOnlyTurnsTheSpindleOnAgain) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.when(JobRig::showing("Moving... 1/3"), [&] { rig.click(f.btPAUSE); });
    rig.when(JobRig::showing("CNC STOPPS WITH NEXT DRILL"), [&] { rig.click(f.btPAUSE); });
    rig.run();
    EXPECT_EQ(rig.lines(), (kStart + QStringList{"G90F400G0X10.160Y5.080", "M3"} +
                            hole("G90F400G0X10.160Y5.080").mid(1) + hole("G90F400G0X20.000Y5.000") +
                            hole("G90F400G0X30.000Y15.000") + QStringList{"M5"} + kReturn));
    EXPECT_FALSE(f.JobPaused);
}

TEST(Pause, AndStopDoNothingWithoutAJob) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.f().CNC_Connect();  // closed: STOP has nothing to stop
    rig.serial.logStart = rig.serial.sim.log().size();
    QTest::mouseClick(f.btPAUSE, Qt::LeftButton);
    QTest::mouseClick(f.btSTOP, Qt::LeftButton);
    EXPECT_EQ(f.btPAUSE->text(), "PAUSE");
    EXPECT_FALSE(f.JobPaused);
    EXPECT_TRUE(rig.lines().isEmpty());
}

// The operator picks the next hole in the drill list while a hole drills.
TEST(NextHole, ChosenInTheDrillListDuringAStep) {
    struct Case {
        const char* during;
        int choose;
        QList<int> order;
    };
    const Case cases[] = {
        {"Drilling... 3/9", 7, {1, 2, 3, 7, 8, 9}},
        {"Drilling... 3/9", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"Drilling... 9/9", 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.during);
        JobRig rig(rowOfHoles(9));
        TForm1& f = rig.f();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        rig.when(JobRig::showing(c.during), [&] {
            QListWidgetItem* item = f.liNEXTDRILL->item(c.choose - 1);
            f.liNEXTDRILL->scrollToItem(item);
            const QPoint at = f.liNEXTDRILL->visualItemRect(item).center();
            QWidget* view = f.liNEXTDRILL->viewport();
            QMetaObject::invokeMethod(
                view, [view, at] { QTest::mouseClick(view, Qt::LeftButton, {}, at); },
                Qt::QueuedConnection);
        });
        const qsizetype logStart = f.LogLines().size();
        rig.run();
        QStringList expected;
        for (int i : c.order) expected << QString("Drill Nr.: %1 from 9").arg(i);
        EXPECT_EQ(drillLines(rig.logSince(logStart)), expected);
        EXPECT_EQ(f.NextDrill, 10);
    }
}

TEST(NextHole, IgnoredAndDoubleHolesAreLoggedAndPassedOver) {
    // Hole 4 lies where hole 6 lies: the earlier one is the double.
    JobEngineRig rig;
    rig.connect();
    rig.setHoles({{5, 5}, {10, 5}, {15, 5}, {20, 5}, {25, 5}, {20, 5}});
    rig.s.DrillFlags[2] |= dfIgnored;
    rig.s.DrillFlags[5] |= dfIgnored;
    rig.run();
    for (int i : {2, 4, 5}) {
        const qsizetype at = rig.logLines.indexOf(QString("Drill Nr.: %1 from 6").arg(i));
        ASSERT_GE(at, 0) << i;
        EXPECT_EQ(rig.logLines.value(at + 1), " IGNORED") << i;
    }
    EXPECT_EQ(rig.s.DrillFlags[4] & dfDouble, dfDouble);
    EXPECT_EQ(rig.lines(),
              (kStart + hole("G90F400G0X5.000Y5.000") + hole("G90F400G0X15.000Y5.000") +
               hole("G90F400G0X20.000Y5.000") + QStringList{"M5"} + kReturn));
    for (int i : {2, 4, 5}) EXPECT_FALSE(rig.drilled(i)) << i;
}

TEST(Job, LostPortStopsTheJobWithoutReset) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.when(JobRig::showing("Moving... 2/3"), [&] {
        rig.serial.ports.clear();
        QMetaObject::invokeMethod(
            &f, [&f] { f.Timer1Timer(); }, Qt::QueuedConnection);
    });
    rig.run();
    EXPECT_EQ(rig.lines(),
              (kStart + hole("G90F400G0X10.160Y5.080") + QStringList{"G90F400G0X20.000Y5.000"}));
    EXPECT_EQ(f.pnSTATUS2->caption(), "CONNECTION LOST TO CNC (ttyUSB0:)");
    EXPECT_FALSE(drilled(f, 2));
    EXPECT_EQ(f.NextDrill, 3);
    EXPECT_TRUE(f.JobStopped);
    // The button says what its next click does.
    EXPECT_EQ(f.btRunJob->text(), "RELEASE");
    EXPECT_EQ(f.pnSTATUS1->caption(), "<<<<< JOB STOPPED >>>>>");
    rig.run();  // releases
    EXPECT_FALSE(f.JobStopped);
    EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
}

// Clicks that arrive while a stopped job still unwinds are refused; RUN
// releases only after the job has returned.
TEST(Job, StoppedJobUnwindsBeforeAnythingElseTakesEffect) {
    JobRig rig;
    TForm1& f = rig.f();
    f.SaveSettings();
    const QByteArray settings = readFile(rig.path("QUORVANDEL.SET"));
    f.XYspeed = "F999";  // would be saved by an EXIT
    rig.dialogs.nextFile = rig.path("board.drl");
    bool stillStopped = false;
    rig.when(JobRig::showing("Moving... 2/3"), [&] { rig.click(f.btSTOP); });
    rig.when(JobRig::showing("<<<<< CNC STOPPED >>>>>"), [&] {
        rig.click(f.btRunJob);
        rig.click(f.btEXIT);
        rig.click(f.btFILE);
        rig.click(f.btCONNECT);
        QMetaObject::invokeMethod(
            &f, [&] { f.close(); }, Qt::QueuedConnection);
    });
    rig.when([](TForm1& f) { return f.btRunJob->text() == "RELEASE"; },
             [&] {
                 rig.click(f.btRunJob);  // STOP is done, the job still unwinds
                 QMetaObject::invokeMethod(
                     &f, [&] { stillStopped = f.JobStopped; }, Qt::QueuedConnection);
             });
    rig.run();
    EXPECT_TRUE(stillStopped);
    EXPECT_TRUE(f.JobStopped);
    EXPECT_EQ(f.btRunJob->text(), "RELEASE");
    EXPECT_TRUE(f.CNCConnected);
    EXPECT_TRUE(rig.dialogs.filters.isEmpty());
    EXPECT_EQ(readFile(rig.path("QUORVANDEL.SET")), settings);
    EXPECT_NE(f.pnSTATUS1->caption(), "Program Exit by User");
    rig.run();
    EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
}

TEST(Job, CloseRequestDuringAJobIsRefused) {
    JobRig rig;
    TForm1& f = rig.f();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    rig.when(JobRig::showing("Moving... 1/3"), [&] {
        QMetaObject::invokeMethod(
            &f, [&] { f.close(); }, Qt::QueuedConnection);
    });
    rig.run();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
    EXPECT_FALSE(QFile::exists(rig.path("QUORVANDEL.SET")));
}

TEST(Stop, WithoutAJobResetsAMovingMachineAndLeavesTheJobAlone) {
    JobRig rig;
    TForm1& f = rig.f();
    QTest::mouseClick(f.btJOGDrillMotor, Qt::LeftButton);  // the spindle turns
    ASSERT_EQ(f.btJOGDrillMotor->brushColor(), clYellow);
    rig.serial.logStart = rig.serial.sim.log().size();
    f.CNC_SendCommand("G90F400G0X50.000Y0.000");  // a long move under way
    const QString status1 = f.pnSTATUS1->caption();
    QTest::mouseClick(f.btSTOP, Qt::LeftButton);
    EXPECT_EQ(f.btJOGDrillMotor->brushColor(), clWhite);  // the reset stopped it
    // Reset at once; the controller aborts the move with an alarm and comes
    // back half a second later: the bring-up waits for that banner, and
    // resets no second time.
    EXPECT_EQ(rig.lines(),
              (QStringList{"G90F400G0X50.000Y0.000", "[RESET]", "$X", "G21F200M5"}));
    EXPECT_GT(f.MachineX, 0);
    EXPECT_LT(f.MachineX, 5);  // stopped on the way, not at 50
    EXPECT_FALSE(f.JobStopped);
    EXPECT_FALSE(f.JobRunning);
    EXPECT_EQ(f.btRunJob->text(), "RUN");
    EXPECT_EQ(f.pnSTATUS1->caption(), status1);

    // A standing machine: one reset, then the bring-up.
    rig.serial.logStart = rig.serial.sim.log().size();
    QTest::mouseClick(f.btSTOP, Qt::LeftButton);
    EXPECT_EQ(rig.lines(), (QStringList{"[RESET]", "$X", "G21F200M5"}));
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);

    // Refused while a connection is being made, as RUN is.
    rig.serial.logStart = rig.serial.sim.log().size();
    const auto connecting = f.activities().enter(Busy::Connecting);
    QTest::mouseClick(f.btSTOP, Qt::LeftButton);
    QTest::mouseClick(f.btRunJob, Qt::LeftButton);
    EXPECT_TRUE(rig.lines().isEmpty());
    EXPECT_FALSE(f.JobRunning);
}

TEST(Stop, DuringA50mmJogStepTheNextStepStartsWhereTheMachineStopped) {
    JobRig rig;
    TForm1& f = rig.f();
    f.rbJOG1000->click();
    // STOP while the jog waits for the machine to arrive (pnRUN shows the wait).
    rig.when(
        JobRig::xStepUnderWay,
        [&] { rig.click(f.btSTOP); });
    QTest::mouseClick(f.btJOG_XUP, Qt::LeftButton);
    const Real stoppedAt = f.MachineX;
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, 50);
    EXPECT_EQ(f.PosX, stoppedAt);
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);

    f.rbJOGG0001->click();
    rig.serial.logStart = rig.serial.sim.log().size();
    QTest::mouseClick(f.btJOG_XUP, Qt::LeftButton);
    EXPECT_EQ(rig.lines(),
              QStringList{QString("G90F400G0X%1Y0.000").arg(double(stoppedAt) + 0.1, 0, 'f', 3)});
}
