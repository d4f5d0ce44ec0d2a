// A machine that does not do what it was told: refused lines, an alarm, a
// controller that stops carrying out lines, a port that goes away. Nothing
// may be shown as done that the machine did not confirm, and the drill goes
// down only where it was moved to.
#include <gtest/gtest.h>

#include "job_rig.h"
#include "support/job_engine_rig.h"
#include "ui/board_geometry.h"
#include "ui/marker_check.h"

using namespace qv;
using namespace qv::test;

namespace {

// The lines the simulated controller counts before hole 2 of kThreeHoles:
// 2 at the connect, then RUN's $X and G21F200M5, the lift, the work zero,
// the spindle and the 4 lines of hole 1. Its move is line 12.
constexpr int kMoveOfHole2 = 12;

grblsim::Options refusing(int line) {
    grblsim::Options o;
    o.errorOnLine = line;
    return o;
}

// The log from the line naming hole `i` up to the next hole's line.
QStringList logOfHole(const QStringList& log, int i, int count) {
    const qsizetype from = log.indexOf(QString("Drill Nr.: %1 from %2").arg(i).arg(count));
    if (from < 0) return {};
    qsizetype to = from + 1;
    while (to < log.size() && !log[to].startsWith(QString("Drill Nr.: %1 from").arg(i + 1)) &&
           !log[to].startsWith("M5"))
        ++to;
    return log.mid(from, to - from);
}

}  // namespace

// A line the controller refuses keeps its hole undrilled; the job goes on.
TEST(MachineFaults, RefusedLineLeavesItsHoleUndrilled) {
    struct Case {
        const char* name;
        int refusedLine;
        QStringList hole2;   // what the controller received for hole 2
        QStringList logOf2;  // the log of hole 2
    };
    const Case cases[] = {
        {"refused move: no plunge where the drill stands (over hole 1)",
         kMoveOfHole2,
         {kMove2, "S750"},
         {"Drill Nr.: 2 from 3", QString(kMove2) + " error:20",
          "Drill Nr.: 2 not confirmed by the machine", "S750 ok"}},
        {"refused plunge: no retract of a drill that never went down",
         kMoveOfHole2 + 1,
         {kMove2, kPlunge, "S750"},
         {"Drill Nr.: 2 from 3", QString(kMove2) + " ok", QString(kPlunge) + " error:20",
          "Drill Nr.: 2 not confirmed by the machine", "S750 ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRig rig(kThreeHoles, refusing(c.refusedLine));
        TForm1& f = rig.f();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        const qsizetype logStart = f.LogLines().size();
        rig.run();
        EXPECT_EQ(rig.lines(),
                  (kStart + hole(kMove1) + c.hole2 + hole(kMove3) + QStringList{"M5"} + kReturn));
        const QStringList log = rig.logSince(logStart);
        EXPECT_EQ(logOfHole(log, 2, 3), c.logOf2);
        EXPECT_EQ(log.filter("not confirmed by the machine").size(), 1);
        EXPECT_TRUE(drilled(f, 1));
        EXPECT_FALSE(drilled(f, 2));
        EXPECT_TRUE(drilled(f, 3));
        EXPECT_EQ(f.NextDrill, 4);
        // Not "Job finished!": the board is not done. Red on yellow, as the
        // panels that ask the operator to check the machine.
        EXPECT_EQ(f.pnSTATUS1->caption(), "Job ended: 1 hole not confirmed");
        EXPECT_EQ(f.pnSTATUS1->color(), clYellow);
        EXPECT_EQ(f.pnSTATUS1->fontColor(), clRed);
        EXPECT_TRUE(f.pnSTATUS2->caption().startsWith("Time used= "));
        EXPECT_TRUE(log.last().startsWith(
            "Job end: 2 drilled, 0 ignored, 1 still to drill (of which 1 not confirmed), time "))
            << log.last().toStdString();
        // Hole 2 is drawn as one still to drill, without the red mark of the
        // hole in progress; its neighbours as drilled.
        const QImage& board = f.Platine->image();
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            const QPoint p =
                *boardToPixel(f.DrillPoints[i].X, f.DrillPoints[i].Y, f.GraphScale, board.height());
            if (i == 2)
                expectMarker(board, p.x(), p.y(), kCrossPicture, clYellow, clOlive);
            else
                expectMarker(board, p.x(), p.y(), kCrossBoxPicture, clLime, clOlive);
        }
    }
}

// The board opened again after a job that left a hole unconfirmed: the
// question whether to continue has "Yes" as its default, so that Enter
// continues; "No" still starts the board afresh and puts the record aside.
TEST(MachineFaults, BoardLeftUnfinishedIsContinuedByDefault) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        JobRig rig(kThreeHoles, refusing(kMoveOfHole2));
        TForm1& f = rig.f();
        rig.run();
        ASSERT_FALSE(drilled(f, 2));
        rig.dialogs.answerYes = yes;
        f.LoadFile(rig.path("board.drl"));
        ASSERT_EQ(rig.dialogs.questions.size(), 1);
        EXPECT_TRUE(rig.dialogs.questions[0][0].endsWith(
            ": 2 of 3 holes drilled. Continue with the rest?"));
        EXPECT_EQ(rig.dialogs.defaults, QStringList{"&Yes"});
        EXPECT_EQ(drilled(f, 1), yes);
        EXPECT_FALSE(drilled(f, 2));
        EXPECT_EQ(drilled(f, 3), yes);
        EXPECT_EQ(f.NextDrill, yes ? 2 : 1);
        EXPECT_EQ(QDir(rig.dir.path()).entryList({"*.JOB.OLD"}).size(), yes ? 0 : 1);
    }
}

// A drill the controller would not lift stands in the board: moving on to
// the next hole would drag it through. The job stops, without a reset (the
// operator lifts the drill by hand). On the job engine alone; the stop's
// colours on the window are checked with the alarm below.
TEST(MachineFaults, RefusedRetractStopsTheJob) {
    JobEngineRig rig(refusing(kMoveOfHole2 + 2));
    rig.connect();
    rig.run();
    EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + QStringList{kMove2, kPlunge, kRetract} +
                            QStringList{"M5", "G92X0Y0"}));
    EXPECT_EQ(logOfHole(rig.logLines, 2, 3),
              (QStringList{"Drill Nr.: 2 from 3", QString(kMove2) + " ok", QString(kPlunge) + " ok",
                           QString(kRetract) + " error:20",
                           "Job stopped: the retract at drill 2 was not confirmed, the drill may "
                           "be in the board",
                           "Drill Nr.: 2 not confirmed by the machine"}));
    EXPECT_EQ(rig.lower, "NO RETRACT AT 2/3 - JOB STOPPED");
    EXPECT_EQ(rig.logLines.last(),
              "Next: lift the drill out of the board with the Z arrow, then RELEASE; the next "
              "job asks for the origin again");
    EXPECT_EQ(rig.upper, "<<<<< JOB STOPPED >>>>>");
    EXPECT_TRUE(rig.awaitingRelease);
    EXPECT_TRUE(rig.logLines.contains("Not confirmed: 1 hole: 2"));
    EXPECT_TRUE(rig.drilled(1));
    EXPECT_FALSE(rig.drilled(2));
    EXPECT_FALSE(rig.drilled(3));
    EXPECT_TRUE(rig.s.JobStopped);
    EXPECT_FALSE(rig.s.JobRunning);
    EXPECT_EQ(rig.runLamp, RunLamp::Ready);
}

// A controller that takes no line at all: every line is answered
// "error:20", "?" with an idle report. The lift off the board origin is
// refused, so the drill still touches the board: nothing may move.
TEST(MachineFaults, EveryLineRefusedDrillsNothingAndSaysSo) {
    Rig rig;
    TForm1& f = rig.f();
    rig.serial.ports = "ttyUSB0";
    rig.serial.onWrite = [&](const QByteArray& b) {
        if (b == "\x18")
            rig.serial.feed("\r\nGrbl 1.1h ['$' for help]\r\n");
        else if (b == "?")
            rig.serial.feed("<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
        else
            rig.serial.feed("error:20\r\n");
    };
    // The operator confirms every prompt as it shows.
    rig.clock.onSleep = [&](int) {
        if (f.pnSTATUS2->frameColor() == clYellow &&
            f.pnSTATUS2->caption().startsWith("Click HERE"))
            f.pnSTATUS2Click();
    };
    f.COMport = "ttyUSB0";
    f.CNC_Connect();
    writeFile(rig.path("board.drl"), kThreeHoles);
    f.LoadFile(rig.path("board.drl"));
    f.cbAutoCorrect->setChecked(false);
    rig.serial.written.clear();
    QTest::mouseClick(f.btRunJob, Qt::LeftButton);

    QStringList lines;
    for (const QByteArray& b : rig.serial.written)
        if (b != "?") lines << QString::fromLatin1(b).remove('\r');
    EXPECT_EQ(lines,
              (QStringList{"\x18", "$X", "G21F200M5", "G91F200G1Z+2.00", "G92X0Y0Z0", "G92X0Y0"}));
    EXPECT_EQ(f.LogLines().filter("not confirmed"),
              QStringList{"Job stopped: a lift was not confirmed, the drill may be down"});
    EXPECT_EQ(f.pnSTATUS2->caption(), "LIFT NOT CONFIRMED - JOB STOPPED");
    EXPECT_EQ(f.btRunJob->text(), "RELEASE");
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(drilled(f, i)) << i;
}

// An alarm (a limit switch) during a job stops it, as a lost port does: no
// reset and no unlock behind the operator's back, the alarm in red, the
// interrupted hole undrilled. The next job's start brings the controller up.
TEST(MachineFaults, AlarmStopsTheJob) {
    struct Case {
        const char* name;
        bool autoCorrect;
        std::function<bool(JobRig&)> when;
        QStringList sent;  // after RUN's init
        int notConfirmed;  // 0: no hole was under way
        // The next job's end: the hole not confirmed is still to drill.
        const char* nextJobEnd;
    };
    const Case cases[] = {
        {"during the plunge of hole 2", false,
         [](JobRig& r) { return r.lines().count(kPlunge) == 2; },
         kStart.mid(3) + hole(kMove1) + QStringList{kMove2, kPlunge, "M5", "G92X0Y0"}, 2,
         "Job ended: 1 hole left"},
        // The reference prompt shown while the job unwinds does not hide it.
        {"during the move to the reference hole", true,
         [](JobRig& r) { return r.lines().contains(kMove3); },
         QStringList{"G91F200G1Z+2.00", "G92X0Y0Z0", kMove3, "G92X0Y0"}, 0, "Job finished!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRig rig;
        TForm1& f = rig.f();
        f.cbAutoCorrect->setChecked(c.autoCorrect);
        rig.when([&](TForm1&) { return c.when(rig); }, [&] { rig.serial.sim.raiseAlarm(1); });
        const qsizetype logStart = f.LogLines().size();
        rig.run();
        EXPECT_EQ(rig.lines(), (kInit + c.sent));
        EXPECT_TRUE(rig.serial.sim.locked());
        EXPECT_EQ(f.pnSTATUS2->caption(), "CNC ALARM: 1");
        EXPECT_EQ(f.pnSTATUS2->color(), clRed);
        EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
        EXPECT_EQ(f.pnSTATUS2->frameColor(), clRed);
        EXPECT_TRUE(f.JobStopped);
        EXPECT_FALSE(f.JobRunning);
        // The upper panel and the button say the job stopped; the next click releases.
        EXPECT_EQ(f.pnSTATUS1->caption(), "<<<<< JOB STOPPED >>>>>");
        EXPECT_EQ(f.pnSTATUS1->color(), clRed);
        EXPECT_EQ(f.pnSTATUS1->fontColor(), clYellow);
        EXPECT_EQ(f.btRunJob->text(), "RELEASE");
        EXPECT_EQ(f.pnRUN->color(), clGreen);
        for (int i = 2; i <= 3; ++i) EXPECT_FALSE(drilled(f, i)) << i;
        const QStringList notConfirmed = rig.logSince(logStart).filter("not confirmed by the machine");
        if (c.notConfirmed)
            EXPECT_EQ(
                notConfirmed,
                QStringList{
                    QString("Drill Nr.: %1 not confirmed by the machine").arg(c.notConfirmed)});
        else
            EXPECT_TRUE(notConfirmed.isEmpty());

        // The log's last line says what to do next.
        EXPECT_EQ(f.LogLines().last(),
                  "Next: free the machine (a limit switch?), STOP resets and unlocks it, then "
                  "lift the drill with the Z arrow and RELEASE; the next job asks for the origin "
                  "again");

        // The controller refuses every line until it is unlocked: the jog
        // panel is grey, at the job's end and after RELEASE, and a press on
        // it sends nothing, not even a status query.
        const auto expectPanelOff = [&f](const char* when) {
            for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP,
                              f.btJOG_XDN, f.btJOGDrillMotor})
                EXPECT_EQ(s->brushColor(), clForm) << when;
        };
        expectPanelOff("at the job's end");
        rig.run();
        EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
        expectPanelOff("after RELEASE");
        const qsizetype sent = rig.serial.sim.log().size();
        const qsizetype logged = f.LogLines().size();
        f.rbJOG0010->click();
        QTest::mouseClick(f.btJOG_XUP, Qt::LeftButton);
        QTest::mouseClick(f.btJOG_ZUP, Qt::LeftButton);
        EXPECT_EQ(rig.serial.sim.log().size(), sent);
        EXPECT_EQ(f.LogLines().size(), logged);
        expectPanelOff("after a press");

        // The next RUN resets and unlocks the controller and drills on.
        rig.serial.logStart = rig.serial.sim.log().size();
        f.cbAutoCorrect->setChecked(false);
        rig.run();
        EXPECT_EQ(rig.lines().mid(0, 3), kInit);
        EXPECT_EQ(f.pnSTATUS1->caption(), c.nextJobEnd);
        EXPECT_TRUE(drilled(f, 3));
        EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
    }
}

// A controller that stops carrying out lines still answers "?" but never
// becomes idle. The move to hole 2 is never seen finished: no plunge follows
// it (the machine is somewhere on its way), hole 2 is not shown drilled, and
// the job stops, since where the machine is nobody knows. The operator is
// told after a few seconds, long before the wait gives up.
TEST(MachineFaults, StalledControllerStopsTheJobBeforeThePlunge) {
    JobEngineRig rig;
    rig.connect();
    qint64 stalledAt = -1;
    rig.when([&] { return rig.lower == "Moving... 2/3"; },
             [&] {
                 rig.serial.sim.setStalled(true);
                 stalledAt = rig.clock.now;
             });
    qint64 noProgressAtMs = -1;
    rig.during = [&] {
        if (noProgressAtMs < 0 && rig.noProgressReports > 0) noProgressAtMs = rig.clock.now;
    };
    rig.run();
    EXPECT_EQ(rig.lines(),
              (kStart + hole(kMove1) + QStringList{kMove2} + QStringList{"M5", "G92X0Y0"}));
    EXPECT_EQ(logOfHole(rig.logLines, 2, 3),
              (QStringList{"Drill Nr.: 2 from 3", QString(kMove2) + " ok",
                           "CNC reports it is busy but does not move",
                           "Job stopped: the machine was never seen standing at drill 2",
                           "Drill Nr.: 2 not confirmed by the machine"}));
    EXPECT_EQ(rig.lower, "CNC DID NOT FINISH - JOB STOPPED");
    // Told within a few seconds of the machine's last movement, not at the
    // end of the 30 s wait.
    ASSERT_GT(noProgressAtMs, 0);
    EXPECT_LE(noProgressAtMs - stalledAt, 3500);
    EXPECT_TRUE(rig.drilled(1));
    EXPECT_FALSE(rig.drilled(2));
    EXPECT_FALSE(rig.drilled(3));
    EXPECT_EQ(rig.s.NextDrill, 3);
}

// STOP outside a job resets a moving machine, but not while a job starts
// (RUN's own reset) nor while a stopped job is on its way out: a second
// reset and re-initialisation would nest inside the first.
TEST(MachineFaults, StopIsRefusedWhileAJobStartsOrUnwinds) {
    struct Case {
        const char* name;
        std::function<bool(JobEngineRig&)> stopAgain;
        bool firstStop;  // a STOP during the move to hole 2 comes first
    };
    const Case cases[] = {
        {"during RUN's reset exchange",
         [](JobEngineRig& r) {
             return activityNow(r.activities, r.s).jobBusy() && r.lines() == QStringList{"[RESET]"};
         },
         false},
        {"during STOP's own sequence",
         [](JobEngineRig& r) { return r.lower == "<<<<< CNC STOPPED >>>>>"; }, true},
        {"while the stopped job unwinds", [](JobEngineRig& r) { return r.awaitingRelease; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        rig.s.JobRunning = false;  // as before RUN's click
        rig.s.DrillFileName = "board.drl";
        bool busy = false;
        if (c.firstStop)
            rig.when([&] { return rig.lower == "Moving... 2/3"; }, [&] { rig.clickStop(); });
        rig.when([&] { return c.stopAgain(rig); },
                 [&] {
                     rig.clickStop();
                     busy = activityNow(rig.activities, rig.s).jobBusy();
                 });
        rig.clickRun();
        EXPECT_TRUE(busy);  // the second STOP came while the job was still on
        if (c.firstStop) {
            EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + QStringList{kMove2} + kStopped +
                                    QStringList{"M5", "G92X0Y0"}));
            EXPECT_TRUE(rig.awaitingRelease);
        } else {
            EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + hole(kMove2) + hole(kMove3) +
                                    QStringList{"M5"} + kReturn));
            EXPECT_EQ(rig.upper, "Job finished!");
        }
    }
}

// A wait for the machine outside a job ends as soon as the controller is in
// alarm or the port is gone, and the jog step does not claim a target the
// machine never reached.
TEST(MachineFaults, JogStepEndedByAnAlarmOrALostPort) {
    struct Case {
        const char* name;
        bool losePort;
        TColor arrowAfter;
    };
    // A controller locked by an alarm takes no jog: the panel is off.
    for (const Case c : {Case{"alarm", false, clForm}, Case{"lost port", true, clForm}}) {
        SCOPED_TRACE(c.name);
        JobRig rig;
        TForm1& f = rig.f();
        f.rbJOG1000->click();
        int sleepsAtFault = -1;
        rig.when(
            JobRig::xStepUnderWay,
            [&] {
                sleepsAtFault = rig.clock.sleeps;
                if (c.losePort) {
                    rig.serial.ports.clear();
                    QMetaObject::invokeMethod(
                        &f, [&f] { f.Timer1Timer(); }, Qt::QueuedConnection);
                } else {
                    rig.serial.sim.raiseAlarm(1);
                }
            });
        QTest::mouseClick(f.btJOG_XUP, Qt::LeftButton);
        ASSERT_GE(sleepsAtFault, 0);
        // The wait ended with the poll under way, not 30 s of polls later.
        EXPECT_LE(rig.clock.sleeps - sleepsAtFault, 10);
        EXPECT_EQ(rig.lines(), QStringList{"G90F400G0X50.000Y0.000"});  // no reset, no unlock
        EXPECT_EQ(f.PosX, 0);
        EXPECT_EQ(f.btJOG_XUP->brushColor(), c.arrowAfter);
        EXPECT_EQ(f.pnRUN->color(), clGreen);
        EXPECT_EQ(f.CNCConnected, !c.losePort);
        // An alarm outside a job says what the operator does next.
        if (!c.losePort)
            EXPECT_EQ(f.LogLines().last(), "CNC ALARM: 1 - STOP or RUN resets the machine");
    }
}

// The jog panel is usable only while connected: a port lost during a job
// leaves it off at the job's end and after the release.
TEST(MachineFaults, JogPanelStaysOffAfterAPortLostDuringAJob) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.when(JobRig::showing("Drilling... 2/3"), [&] {
        rig.serial.ports.clear();
        QMetaObject::invokeMethod(
            &f, [&f] { f.Timer1Timer(); }, Qt::QueuedConnection);
    });
    rig.run();
    EXPECT_EQ(f.pnSTATUS2->caption(), "CONNECTION LOST TO CNC (ttyUSB0:)");
    for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP, f.btJOG_XDN,
                      f.btJOGDrillMotor})
        EXPECT_EQ(s->brushColor(), clForm);
    EXPECT_FALSE(drilled(f, 2));
    rig.run();  // releases
    EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clForm);
}

// The alarm during a plunge on the engines alone: the connection judges it
// (the job stops, the controller stays locked, the jog panel off), the job
// engine unwinds with the alarm's reason and advice, and the next start
// brings the controller up again and drills on.
TEST(MachineFaults, AlarmInAJobIsJudgedByTheConnection) {
    JobEngineRig rig;
    rig.connect();
    rig.when([&] { return rig.lines().count(kPlunge) == 2; }, [&] { rig.serial.sim.raiseAlarm(1); });
    rig.run();
    EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + QStringList{kMove2, kPlunge, "M5", "G92X0Y0"}));
    EXPECT_TRUE(rig.serial.sim.locked());
    EXPECT_TRUE(rig.connection.locked());
    EXPECT_FALSE(rig.jogPanelOn);
    EXPECT_TRUE(rig.awaitingRelease);
    EXPECT_EQ(rig.upper, "<<<<< JOB STOPPED >>>>>");
    EXPECT_EQ(rig.lower, "CNC ALARM: 1");
    EXPECT_EQ(rig.flags(), (QStringList{"1", "0", "0"}));
    EXPECT_EQ(rig.logLines.filter("not confirmed by the machine"),
              QStringList{"Drill Nr.: 2 not confirmed by the machine"});
    EXPECT_EQ(rig.logLines.last(),
              "Next: free the machine (a limit switch?), STOP resets and unlocks it, then "
              "lift the drill with the Z arrow and RELEASE; the next job asks for the origin "
              "again");
    EXPECT_TRUE(rig.alarms.isEmpty());  // shown by the job's stop, not as an idle alarm

    rig.run();  // RELEASE
    EXPECT_FALSE(rig.awaitingRelease);
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.run();
    EXPECT_EQ(rig.lines().mid(0, 3), kInit);
    EXPECT_FALSE(rig.serial.sim.locked());
    EXPECT_FALSE(rig.connection.locked());
    // Hole 2 is still to drill: no finished board.
    EXPECT_EQ(rig.upper, "Job ended: 1 hole left");
    EXPECT_TRUE(rig.drilled(3));
}
