// STOP, PAUSE and CONTINUE, the operator's choice of the next hole, skipped
// holes, a lost port and clicks that arrive while a job runs or unwinds.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

QStringList drillLines(const QStringList& log) {
    return log.filter(QLatin1String("Drill Nr.: "));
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

// The same STOP on the job engine: nothing of the job reaches the machine,
// RUN's first click releases, its second starts a job.
TEST(Stop, AtTheLoadPositionPromptOnTheJobEngine) {
    JobEngineRig rig;
    rig.connect();
    rig.s.JobRunning = false;
    rig.s.DrillFileName = "board.drl";
    rig.confirmPrompts = false;
    rig.when([&] { return rig.lower == "Click HERE when finished!"; }, [&] { rig.clickStop(); });
    rig.clickRun();
    EXPECT_EQ(rig.lines(), (kInit + kStopped));
    EXPECT_EQ(rig.upper, "<<<<< USER BREAK! >>>>>");
    EXPECT_EQ(rig.lower, "<<<<< CNC STOPPED >>>>>");
    EXPECT_TRUE(rig.awaitingRelease);
    EXPECT_TRUE(rig.s.JobStopped);
    EXPECT_FALSE(rig.s.JobRunning);

    rig.clickRun();
    EXPECT_FALSE(rig.s.JobStopped);
    EXPECT_EQ(rig.upper, "CNC released after STOP");
    EXPECT_EQ(rig.lower, "Check Machine-Status!");
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
    EXPECT_EQ(rig.lines().size(), 7);
    rig.confirmPrompts = true;
    rig.clickRun();
    EXPECT_EQ(rig.upper, "Job finished!");
}

// The job engine unwinds the operator's STOP (tests/support/job_engine_rig.h);
// STOP's button on the window is the first test above.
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

// PAUSE and CONTINUE on the job engine (PAUSE's button and lamps on the
// window are the test above). A pause asked for during a plunge lets the hole
// finish and waits at the next pause point with the spindle off and the jog
// panel usable; CONTINUE turns the spindle on again. A CONTINUE before the
// pause point only turns the spindle on again: the job never waited.
TEST(Pause, AskedForAtDifferentMomentsOfHole1) {
    const struct {
        const char* name;
        const char* pauseAt;     // the lower panel when PAUSE is clicked
        const char* continueAt;  // ... and when CONTINUE is
        QStringList hole1;       // what the controller received for hole 1
        bool waited;             // the job waited at a pause point
    } cases[] = {
        {"during the plunge, continued while paused", "Drilling... 1/3",
         "Job is PAUSED, click CONTINUE...", QStringList{kMove1, kPlunge, kRetract, "M5", "M3", "S750"},
         true},
        {"during the move, continued before the pause point", "Moving... 1/3",
         "CNC STOPPS WITH NEXT DRILL", QStringList{kMove1, "M3", kPlunge, kRetract, "S750"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        rig.s.JobRunning = false;
        rig.s.DrillFileName = "board.drl";
        bool jogDuringPause = false;
        rig.when([&] { return rig.lower == c.pauseAt; }, [&] { rig.clickPause(); });
        rig.when([&] { return rig.lower == c.continueAt && rig.s.JobPaused; },
                 [&] {
                     jogDuringPause = rig.lamps[JogControl::XUp] == Lamp::Ready && rig.jogPanelOn &&
                                      rig.drilled(1);
                     rig.clickPause();
                 });
        rig.clickRun();
        EXPECT_EQ(rig.lines(), (kStart + c.hole1 + hole(kMove2) + hole(kMove3) + QStringList{"M5"} +
                                kReturn));
        const QString requested = QString::number(int(JobScreen::PauseRequested));
        const QString continuing = QString::number(int(JobScreen::Continuing));
        QStringList pauseScreens = rig.screens;
        pauseScreens.removeIf([&](const QString& s) { return s != requested && s != continuing; });
        EXPECT_EQ(pauseScreens, (QStringList{requested, continuing}));
        EXPECT_EQ(jogDuringPause, c.waited);
        EXPECT_EQ(rig.screens.contains(QString::number(int(JobScreen::Paused))), c.waited);
        EXPECT_FALSE(rig.s.JobPaused);
        EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "1"}));
        EXPECT_EQ(rig.upper, "Job finished!");
    }
}

TEST(Pause, AndStopDoNothingWithoutAJob) {
    JobEngineRig rig;
    rig.s.JobRunning = false;
    rig.connection.connectOrClose();  // closed: STOP has nothing to stop
    ASSERT_FALSE(rig.s.CNCConnected);
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.screens.clear();
    rig.clickPause();
    rig.clickStop();
    EXPECT_TRUE(rig.screens.isEmpty());  // no "CNC STOPPS WITH NEXT DRILL", no CONTINUE
    EXPECT_FALSE(rig.s.JobPaused);
    EXPECT_TRUE(rig.lines().isEmpty());
}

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
        JobEngineRig rig;
        rig.connect();
        std::vector<TDrillPoint> row;
        for (int i = 1; i <= 9; ++i) row.push_back({Real(i * 5), 5});
        rig.setHoles(row);
        // The drill list's click sets the next hole (tests/ui/drill_list_test.cpp).
        rig.when([&] { return rig.lower == c.during; }, [&] { rig.s.NextDrill = c.choose; });
        rig.run();
        QStringList expected;
        for (int i : c.order) expected << QString("Drill Nr.: %1 from 9").arg(i);
        EXPECT_EQ(drillLines(rig.logLines), expected);
        EXPECT_EQ(rig.s.NextDrill, 10);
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
    JobEngineRig rig;
    rig.connect();
    // The port watch finds the port gone.
    rig.when([&] { return rig.lower == "Moving... 2/3"; },
             [&] {
                 rig.serial.ports.clear();
                 rig.connection.watch();
             });
    rig.run();
    EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + QStringList{kMove2}));
    EXPECT_EQ(rig.lower, "CONNECTION LOST TO CNC (ttyUSB0:)");
    EXPECT_EQ(rig.upper, "<<<<< JOB STOPPED >>>>>");
    EXPECT_EQ(rig.lostDevice, "ttyUSB0");
    EXPECT_FALSE(rig.drilled(2));
    EXPECT_EQ(rig.s.NextDrill, 3);
    EXPECT_TRUE(rig.s.JobStopped);
    // RUN's next click releases.
    EXPECT_TRUE(rig.awaitingRelease);
    rig.run();
    EXPECT_FALSE(rig.s.JobStopped);
    EXPECT_FALSE(rig.awaitingRelease);
    EXPECT_EQ(rig.upper, "CNC released after STOP");
}

// Clicks that arrive while a stopped job still unwinds are refused; RUN
// releases only after the job has returned. The window's buttons ask the same
// table (tests/job/pairs_test.cpp: every action inside STOP's unwinding).
TEST(Job, StoppedJobUnwindsBeforeAnythingElseTakesEffect) {
    JobEngineRig rig;
    rig.connect();
    rig.s.JobRunning = false;
    rig.s.DrillFileName = "board.drl";
    QStringList allowed;  // what the may-start table let through during the stop
    bool stillStopped = false;
    const auto refusedNow = [&] {
        const Activity now = activityNow(rig.activities, rig.s);
        for (const auto& [op, name] : {std::pair{Operation::Run, "RUN"},
                                       std::pair{Operation::Release, "RELEASE"},
                                       // EXIT begins its wait; it may not leave.
                                       std::pair{Operation::Leave, "EXIT's leave"},
                                       std::pair{Operation::File, "FILE"},
                                       std::pair{Operation::Connect, "CONNECT"},
                                       std::pair{Operation::DesktopClose, "close"}})
            if (startAllowed(op, now)) allowed << name;
    };
    rig.when([&] { return rig.lower == "Moving... 2/3"; }, [&] { rig.clickStop(); });
    rig.when([&] { return rig.lower == "<<<<< CNC STOPPED >>>>>"; },
             [&] {
                 refusedNow();
                 rig.clickRun();
             });
    rig.when([&] { return rig.awaitingRelease; },
             [&] {
                 refusedNow();
                 rig.clickRun();  // STOP is done, the job still unwinds
                 stillStopped = rig.s.JobStopped;
             });
    rig.clickRun();
    EXPECT_TRUE(allowed.isEmpty()) << allowed.join(", ").toStdString();
    EXPECT_TRUE(stillStopped);
    EXPECT_TRUE(rig.s.JobStopped);
    EXPECT_TRUE(rig.awaitingRelease);
    EXPECT_TRUE(rig.s.CNCConnected);
    EXPECT_EQ(rig.lines(),
              (kStart + hole(kMove1) + QStringList{kMove2} + kStopped + QStringList{"M5", "G92X0Y0"}));
    rig.clickRun();
    EXPECT_FALSE(rig.s.JobStopped);
    EXPECT_EQ(rig.upper, "CNC released after STOP");
}

// The desktop's close request during a job is refused by the may-start
// table; the real window's refusal is tests/x11 (DesktopCloseDuringAJobIsRefused).
TEST(Job, CloseRequestDuringAJobIsRefused) {
    JobEngineRig rig;
    rig.connect();
    rig.s.JobRunning = false;
    rig.s.DrillFileName = "board.drl";
    std::optional<bool> closeAllowed;
    rig.when([&] { return rig.lower == "Moving... 1/3"; },
             [&] { closeAllowed = startAllowed(Operation::DesktopClose, activityNow(rig.activities, rig.s)); });
    rig.clickRun();
    ASSERT_TRUE(closeAllowed.has_value());
    EXPECT_FALSE(*closeAllowed);
    EXPECT_EQ(rig.upper, "Job finished!");
    EXPECT_TRUE(startAllowed(Operation::DesktopClose, activityNow(rig.activities, rig.s)));
}

TEST(Stop, WithoutAJobResetsAMovingMachineAndLeavesTheJobAlone) {
    JobEngineRig rig;
    rig.connect();
    rig.s.JobRunning = false;
    rig.s.DrillFileName = "board.drl";
    rig.press(JogControl::Spindle);  // the spindle turns
    ASSERT_EQ(rig.lamps[JogControl::Spindle], Lamp::Busy);
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.channel.send("G90F400G0X50.000Y0.000");  // a long move under way
    rig.clickStop();
    EXPECT_EQ(rig.lamps[JogControl::Spindle], Lamp::Ready);  // the reset stopped it
    // Reset at once; the controller aborts the move with an alarm and comes
    // back half a second later: the bring-up waits for that banner, and
    // resets no second time.
    EXPECT_EQ(rig.lines(), (QStringList{"G90F400G0X50.000Y0.000", "[RESET]", "$X", "G21F200M5"}));
    EXPECT_GT(rig.s.MachineX, 0);
    EXPECT_LT(rig.s.MachineX, 5);  // stopped on the way, not at 50
    EXPECT_FALSE(rig.s.JobStopped);
    EXPECT_FALSE(rig.s.JobRunning);
    EXPECT_FALSE(rig.awaitingRelease);
    EXPECT_TRUE(rig.screens.isEmpty());  // the panels say nothing of a job

    // A standing machine: one reset, then the bring-up.
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.clickStop();
    EXPECT_EQ(rig.lines(), (QStringList{"[RESET]", "$X", "G21F200M5"}));
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);

    // Refused while a connection is being made, as RUN is.
    rig.serial.logStart = rig.serial.sim.log().size();
    const auto connecting = rig.activities.enter(Busy::Connecting);
    rig.clickStop();
    rig.clickRun();
    EXPECT_TRUE(rig.lines().isEmpty());
    EXPECT_FALSE(rig.s.JobRunning);
}

TEST(Stop, DuringA50mmJogStepTheNextStepStartsWhereTheMachineStopped) {
    JobEngineRig rig;
    rig.connect();
    rig.s.JobRunning = false;
    rig.s.JogStep = 50;
    // STOP while the jog waits for the machine to arrive (the RUN lamp shows the wait).
    rig.when([&] { return rig.lamps[JogControl::XUp] == Lamp::Busy && rig.waitingLamp; },
             [&] { rig.clickStop(); });
    rig.press(JogControl::XUp);
    const Real stoppedAt = rig.s.MachineX;
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, 50);
    EXPECT_EQ(rig.s.PosX, stoppedAt);
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);

    rig.s.JogStep = 0.1L;
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.press(JogControl::XUp);
    EXPECT_EQ(rig.lines(),
              QStringList{QString("G90F400G0X%1Y0.000").arg(double(stoppedAt) + 0.1, 0, 'f', 3)});
}
