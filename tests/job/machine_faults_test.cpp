// A machine that does not do what it was told: refused lines, an alarm, a
// controller that stops carrying out lines, a port that goes away. Nothing
// may be shown as done that the machine did not confirm, and the drill goes
// down only where it was moved to.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "job_rig.h"
#include "board/board_loader.h"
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

// The engines on a controller the test scripts, its port open.
struct ScriptedEngineParts {
    ScriptedSerial serial;
    VirtualClock clock;
};
struct ScriptedEngineRig : ScriptedEngineParts, JobEngines {
    ScriptedEngineRig() : JobEngines(serial, clock) {
        clock.onSleep = [this](int) { operatorTurn(); };
        serial.ports = "ttyUSB0";
        serial.setDevice("ttyUSB0");
        serial.open(nullptr);
    }
};

grblsim::Options freeze(int line, int ms) {
    grblsim::Options o;
    o.freezeOnLine = line;
    o.freezeMs = ms;
    return o;
}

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
        JobEngineRig rig(refusing(c.refusedLine));
        rig.connect();
        rig.run();
        EXPECT_EQ(rig.lines(),
                  (kStart + hole(kMove1) + c.hole2 + hole(kMove3) + QStringList{"M5"} + kReturn));
        EXPECT_EQ(logOfHole(rig.logLines, 2, 3), c.logOf2);
        EXPECT_EQ(rig.logLines.filter("not confirmed by the machine").size(), 1);
        EXPECT_EQ(rig.flags(), (QStringList{"1", "0", "1"}));
        EXPECT_EQ(rig.s.NextDrill, 4);
        // Not "Job finished!": the board is not done.
        EXPECT_EQ(rig.upper, "Job ended: 1 hole not confirmed");
        EXPECT_TRUE(rig.lower.startsWith("Time used= ")) << rig.lower.toStdString();
        // The board's record hears of the two holes drilled and the one not confirmed.
        EXPECT_EQ(rig.recorded, (QStringList{"start", "drilled 1", "drilled 3",
                                             "end, not confirmed 1"}));
        // Hole 2 loses its red mark and is drawn as one still to drill.
        EXPECT_EQ(rig.holes, (QStringList{"moving 1", "drilled 1", "moving 2", "not drilled 2",
                                          "moving 3", "drilled 3"}));
        EXPECT_FALSE(rig.s.JobStopped);
    }
}

// The board opened again after a job that left a hole unconfirmed: the
// question whether to continue has "Yes" as its default, so that Enter
// continues; "No" still starts the board afresh and puts the record aside.
TEST(MachineFaults, BoardLeftUnfinishedIsContinuedByDefault) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // The board loaded as FILE loads it, its record in the working folder.
        QTemporaryDir dir;
        writeFile(dir.filePath("board.drl"), kThreeHoles);
        RecordingDialogs dialogs;
        BoardLoader loader(dialogs, dir.path(), [](const LoadedBoard&) {});
        BoardLoad first = loader.load(dir.filePath("board.drl"));
        ASSERT_NE(first.record, nullptr);
        JobEngineRig rig(refusing(kMoveOfHole2));
        rig.connect();
        // What the job tells the board's record goes into it, as the window
        // passes it on (form/board_record.cpp).
        JobRecord& record = *first.record;
        rig.onRecord = [&](const QString& what) {
            const QDateTime now = QDateTime::currentDateTime();
            if (what == "start")
                EXPECT_EQ(record.startJob(now, {}), "");
            else if (what.startsWith("drilled "))
                EXPECT_EQ(record.recordDrilled(what.mid(8).toInt()), "");
            else
                EXPECT_EQ(record.endJob(now, what.section(' ', -1).toInt()), "");
        };
        rig.run();
        ASSERT_FALSE(rig.drilled(2));
        first.record.reset();
        dialogs.answerYes = yes;
        const BoardLoad again = loader.load(dir.filePath("board.drl"));
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(dialogs.questions[0][0].endsWith(
            ": 2 of 3 holes drilled. Continue with the rest?"));
        EXPECT_EQ(dialogs.defaults, QStringList{"&Yes"});
        EXPECT_EQ(again.continued, yes);
        if (yes) {
            EXPECT_EQ(again.flags[1] & dfDrilled, dfDrilled);
            EXPECT_EQ(again.flags[2] & dfDrilled, 0);
            EXPECT_EQ(again.flags[3] & dfDrilled, dfDrilled);
            EXPECT_EQ(again.nextDrill, 2);
        }
        EXPECT_EQ(QDir(dir.path()).entryList({"*.JOB.OLD"}).size(), yes ? 0 : 1);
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
    ScriptedEngineRig rig;
    ScriptedSerial& serial = rig.serial;
    serial.onWrite = [&](const QByteArray& b) {
        if (b == "\x18")
            serial.feed("\r\nGrbl 1.1h ['$' for help]\r\n");
        else if (b == "?")
            serial.feed("<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
        else
            serial.feed("error:20\r\n");
    };
    rig.s.JobRunning = false;
    rig.s.DrillFileName = "board.drl";
    rig.clickRun();

    QStringList lines;
    for (const QByteArray& b : serial.written)
        if (b != "?") lines << QString::fromLatin1(b).remove('\r');
    EXPECT_EQ(lines,
              (QStringList{"\x18", "$X", "G21F200M5", "G91F200G1Z+2.00", "G92X0Y0Z0", "G92X0Y0"}));
    EXPECT_EQ(rig.logLines.filter("not confirmed"),
              QStringList{"Job stopped: a lift was not confirmed, the drill may be down"});
    EXPECT_EQ(rig.lower, "LIFT NOT CONFIRMED - JOB STOPPED");
    EXPECT_TRUE(rig.awaitingRelease);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(rig.drilled(i)) << i;
}

// An alarm (a limit switch) during a job stops it, as a lost port does: no
// reset and no unlock behind the operator's back, the alarm in red, the
// interrupted hole undrilled. The next job's start brings the controller up.
TEST(MachineFaults, AlarmStopsTheJob) {
    struct Case {
        const char* name;
        bool autoCorrect;
        std::function<bool(JobEngineRig&)> when;
        QStringList sent;  // after RUN's init
        int notConfirmed;  // 0: no hole was under way
        // The next job's end: the hole not confirmed is still to drill.
        const char* nextJobEnd;
    };
    const Case cases[] = {
        {"during the plunge of hole 2", false,
         [](JobEngineRig& r) { return r.lines().count(kPlunge) == 2; },
         kStart.mid(3) + hole(kMove1) + QStringList{kMove2, kPlunge, "M5", "G92X0Y0"}, 2,
         "Job ended: 1 hole left"},
        // The reference prompt shown while the job unwinds does not hide it.
        {"during the move to the reference hole", true,
         [](JobEngineRig& r) { return r.lines().contains(kMove3); },
         QStringList{"G91F200G1Z+2.00", "G92X0Y0Z0", kMove3, "G92X0Y0"}, 0, "Job finished!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        rig.s.JobRunning = false;
        rig.s.DrillFileName = "board.drl";
        rig.s.JogStep = 1;
        rig.s.AutoCorrect = c.autoCorrect;
        rig.when([&] { return c.when(rig); }, [&] { rig.serial.sim.raiseAlarm(1); });
        rig.clickRun();
        EXPECT_EQ(rig.lines(), (kInit + c.sent));
        EXPECT_TRUE(rig.serial.sim.locked());
        EXPECT_EQ(rig.lower, "CNC ALARM: 1");
        EXPECT_EQ(rig.upper, "<<<<< JOB STOPPED >>>>>");
        EXPECT_TRUE(rig.s.JobStopped);
        EXPECT_FALSE(rig.s.JobRunning);
        // RUN's next click releases.
        EXPECT_TRUE(rig.awaitingRelease);
        EXPECT_EQ(rig.runLamp, RunLamp::Ready);
        for (int i = 2; i <= 3; ++i) EXPECT_FALSE(rig.drilled(i)) << i;
        const QStringList notConfirmed = rig.logLines.filter("not confirmed by the machine");
        if (c.notConfirmed)
            EXPECT_EQ(
                notConfirmed,
                QStringList{
                    QString("Drill Nr.: %1 not confirmed by the machine").arg(c.notConfirmed)});
        else
            EXPECT_TRUE(notConfirmed.isEmpty());
        // The log's last line says what to do next.
        EXPECT_EQ(rig.logLines.last(),
                  "Next: free the machine (a limit switch?), STOP resets and unlocks it, then "
                  "lift the drill with the Z arrow and RELEASE; the next job asks for the origin "
                  "again");

        // The controller refuses every line until it is unlocked: the jog
        // panel is off, at the job's end and after RELEASE, and a press on
        // it sends nothing, not even a status query.
        const auto expectPanelOff = [&rig](const char* when) {
            for (const auto& [control, lamp] : rig.lamps)
                EXPECT_EQ(lamp, Lamp::Off) << when << " " << int(control);
        };
        expectPanelOff("at the job's end");
        rig.clickRun();
        EXPECT_EQ(rig.upper, "CNC released after STOP");
        expectPanelOff("after RELEASE");
        const std::size_t sent = rig.serial.sim.log().size();
        const qsizetype logged = rig.logLines.size();
        rig.press(JogControl::XUp);
        rig.press(JogControl::ZUp);
        EXPECT_EQ(rig.serial.sim.log().size(), sent);
        EXPECT_EQ(rig.logLines.size(), logged);
        expectPanelOff("after a press");

        // The next RUN resets and unlocks the controller and drills on.
        rig.serial.logStart = rig.serial.sim.log().size();
        rig.s.AutoCorrect = false;
        rig.clickRun();
        EXPECT_EQ(rig.lines().mid(0, 3), kInit);
        EXPECT_EQ(rig.upper, c.nextJobEnd);
        EXPECT_TRUE(rig.drilled(3));
        EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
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
    };
    // A controller locked by an alarm takes no jog: the panel is off.
    for (const Case c : {Case{"alarm", false}, Case{"lost port", true}}) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        rig.s.JobRunning = false;
        rig.s.JogStep = 50;
        int sleepsAtFault = -1;
        // While the X+ step is under way: its arrow busy, the RUN lamp showing the wait.
        rig.when([&] { return rig.lamps[JogControl::XUp] == Lamp::Busy && rig.waitingLamp; },
                 [&] {
                     sleepsAtFault = rig.clock.sleeps;
                     if (c.losePort) {
                         rig.serial.ports.clear();
                         rig.connection.watch();  // the port watch finds it gone
                     } else {
                         rig.serial.sim.raiseAlarm(1);
                     }
                 });
        rig.press(JogControl::XUp);
        ASSERT_GE(sleepsAtFault, 0);
        // The wait ended with the poll under way, not 30 s of polls later.
        EXPECT_LE(rig.clock.sleeps - sleepsAtFault, 10);
        EXPECT_EQ(rig.lines(), QStringList{"G90F400G0X50.000Y0.000"});  // no reset, no unlock
        EXPECT_EQ(rig.s.PosX, 0);
        EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Off);
        EXPECT_FALSE(rig.waitingLamp);
        EXPECT_EQ(rig.s.CNCConnected, !c.losePort);
        // An alarm outside a job is the connection's to show.
        EXPECT_EQ(rig.alarms, c.losePort ? QStringList{} : QStringList{"1"});
        EXPECT_EQ(rig.lostDevice, c.losePort ? "ttyUSB0" : "");
    }
}

// The jog panel is usable only while connected: a port lost during a job
// leaves it off at the job's end and after the release.
TEST(MachineFaults, JogPanelStaysOffAfterAPortLostDuringAJob) {
    JobEngineRig rig;
    rig.connect();
    rig.when([&] { return rig.lower == "Drilling... 2/3"; },
             [&] {
                 rig.serial.ports.clear();
                 rig.connection.watch();
             });
    rig.run();
    EXPECT_EQ(rig.lower, "CONNECTION LOST TO CNC (ttyUSB0:)");
    for (const auto& [control, lamp] : rig.lamps) EXPECT_EQ(lamp, Lamp::Off) << int(control);
    EXPECT_FALSE(rig.drilled(2));
    rig.run();  // releases
    EXPECT_EQ(rig.upper, "CNC released after STOP");
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Off);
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

// ---- The window ---------------------------------------------------------------

// What the engines above report, as the window shows it: the panels' texts
// and colours, the jog panel's shapes, the RUN button and lamp, the board's
// marks and the log's own lines. Each row a fault, from the port watch's
// timer and the window's own clicks.
TEST(MachineFaultsWindow, ShownInThePanelsTheJogPanelAndTheBoard) {
    const auto expectPanelOff = [](TForm1& f) {
        for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP,
                          f.btJOG_XDN, f.btJOGDrillMotor})
            EXPECT_EQ(s->brushColor(), clForm);
    };
    const auto losePort = [](JobRig& rig) {
        rig.serial.ports.clear();
        TForm1* f = &rig.f();
        QMetaObject::invokeMethod(f, [f] { f->Timer1Timer(); }, Qt::QueuedConnection);
    };
    // The lower panel's colours (background, text) as the freeze notice and
    // then the drilling caption showed.
    std::optional<std::pair<TColor, TColor>> noticed, drilling;
    struct Case {
        const char* name;
        grblsim::Options options;
        std::function<void(JobRig&)> script;  // before RUN; nullptr: no job
        std::function<void(JobRig&)> check;
    };
    const Case cases[] = {
        {"refused move of hole 2: the end is a warning, hole 2 drawn as one to drill",
         refusing(kMoveOfHole2),
         [](JobRig&) {},
         [](JobRig& rig) {
             TForm1& f = rig.f();
             EXPECT_EQ(f.pnSTATUS1->caption(), "Job ended: 1 hole not confirmed");
             EXPECT_EQ(f.pnSTATUS1->color(), clYellow);
             EXPECT_EQ(f.pnSTATUS1->fontColor(), clRed);
             EXPECT_TRUE(f.pnSTATUS2->caption().startsWith("Time used= "));
             EXPECT_TRUE(f.LogLines().last().startsWith(
                 "Job end: 2 drilled, 0 ignored, 1 still to drill (of which 1 not confirmed), "
                 "time "))
                 << f.LogLines().last().toStdString();
             const QImage& board = f.Platine->image();
             for (int i = 1; i <= 3; ++i) {
                 SCOPED_TRACE(i);
                 const QPoint p = *boardToPixel(f.DrillPoints[i].X, f.DrillPoints[i].Y,
                                                f.GraphScale, board.height());
                 if (i == 2)
                     expectMarker(board, p.x(), p.y(), kCrossPicture, clYellow, clOlive);
                 else
                     expectMarker(board, p.x(), p.y(), kCrossBoxPicture, clLime, clOlive);
             }
         }},
        {"alarm during the plunge of hole 2: the stop in red, RELEASE, the panel grey",
         {},
         [](JobRig& rig) {
             rig.when([&rig](TForm1&) { return rig.lines().count(kPlunge) == 2; },
                      [&rig] { rig.serial.sim.raiseAlarm(1); });
         },
         [&](JobRig& rig) {
             TForm1& f = rig.f();
             EXPECT_EQ(f.pnSTATUS2->caption(), "CNC ALARM: 1");
             EXPECT_EQ(f.pnSTATUS2->color(), clRed);
             EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
             EXPECT_EQ(f.pnSTATUS2->frameColor(), clRed);
             EXPECT_EQ(f.pnSTATUS1->caption(), "<<<<< JOB STOPPED >>>>>");
             EXPECT_EQ(f.pnSTATUS1->color(), clRed);
             EXPECT_EQ(f.pnSTATUS1->fontColor(), clYellow);
             EXPECT_EQ(f.btRunJob->text(), "RELEASE");
             EXPECT_EQ(f.pnRUN->color(), clGreen);
             expectPanelOff(f);
             rig.run();  // releases
             EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
             EXPECT_EQ(f.btRunJob->text(), "RUN");
             expectPanelOff(f);
         }},
        {"port lost while hole 2 drills: the panel stays grey after RELEASE",
         {},
         [&](JobRig& rig) {
             rig.when(JobRig::showing("Drilling... 2/3"), [&rig, &losePort] { losePort(rig); });
         },
         [&](JobRig& rig) {
             TForm1& f = rig.f();
             EXPECT_EQ(f.pnSTATUS2->caption(), "CONNECTION LOST TO CNC (ttyUSB0:)");
             EXPECT_EQ(f.pnSTATUS2->color(), clRed);
             EXPECT_EQ(f.btRunJob->text(), "RELEASE");
             expectPanelOff(f);
             rig.run();  // releases
             EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
             expectPanelOff(f);
         }},
        {"5 s freeze at the move of hole 2: the notice gives way to the drilling colours",
         freeze(kMoveOfHole2, 5000),
         [&](JobRig& rig) {
             TForm1& f = rig.f();
             rig.everyStep = [&f, &noticed, &drilling] {
                 if (f.pnSTATUS2->caption() == "CNC DOES NOT MOVE - WAITING" && !noticed)
                     noticed = std::make_pair(f.pnSTATUS2->color(), f.pnSTATUS2->fontColor());
                 if (noticed && !drilling && f.pnSTATUS2->caption() == "Drilling... 2/3")
                     drilling = std::make_pair(f.pnSTATUS2->color(), f.pnSTATUS2->fontColor());
             };
         },
         [&](JobRig& rig) {
             ASSERT_TRUE(noticed);
             EXPECT_EQ(*noticed, std::make_pair(clYellow, clRed));
             ASSERT_TRUE(drilling);
             EXPECT_EQ(*drilling, std::make_pair(clGreen, clLime));
             EXPECT_EQ(rig.f().pnSTATUS1->caption(), "Job finished!");
         }},
        {"alarm outside a job: shown in red until STOP unlocks",
         {},
         nullptr,
         [&](JobRig& rig) {
             TForm1& f = rig.f();
             rig.serial.sim.raiseAlarm(1);
             f.Timer1Timer();  // the port watch reads what came unasked
             EXPECT_EQ(f.pnSTATUS2->caption(), "CNC ALARM: 1");
             EXPECT_EQ(f.pnSTATUS2->color(), clRed);
             EXPECT_EQ(f.LogLines().last(), "CNC ALARM: 1 - STOP or RUN resets the machine");
             expectPanelOff(f);
             QTest::mouseClick(f.btSTOP, Qt::LeftButton);
             EXPECT_EQ(f.pnSTATUS2->caption(), "Connected to Port ttyUSB0:");
             EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
         }},
        {"restart outside a job: shown in red",
         {},
         nullptr,
         [](JobRig& rig) {
             TForm1& f = rig.f();
             rig.serial.sim.reboot();
             f.Timer1Timer();
             EXPECT_EQ(f.pnSTATUS2->caption(), "CONTROLLER RESTARTED");
             EXPECT_EQ(f.pnSTATUS2->color(), clRed);
             EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
             EXPECT_TRUE(f.LogLines().contains("CNC restarted by itself: its work position is lost"));
         }},
        {"alarm during a 50 mm jog step: the RUN lamp back to green",
         {},
         nullptr,
         [&](JobRig& rig) {
             TForm1& f = rig.f();
             f.rbJOG1000->click();
             rig.when(JobRig::xStepUnderWay, [&rig] { rig.serial.sim.raiseAlarm(1); });
             QTest::mouseClick(f.btJOG_XUP, Qt::LeftButton);
             EXPECT_EQ(f.pnRUN->color(), clGreen);
             EXPECT_EQ(f.LogLines().last(), "CNC ALARM: 1 - STOP or RUN resets the machine");
             expectPanelOff(f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobRig rig(kThreeHoles, c.options);
        TForm1& f = rig.f();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        if (c.script) {
            c.script(rig);
            rig.run();
        }
        c.check(rig);
    }
}
