// A controller that restarts by itself, freezes, answers late or goes away in
// the middle of a job. Whatever it does, no hole is drilled in the wrong place
// and none is shown drilled that the machine did not confirm: the job waits
// out what it can, and stops, saying why, where the machine's state is lost.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// The lines the controller counts (from its start) for kThreeHoles: 2 at the
// connect, RUN's 4 up to the spindle, then 4 a hole.
constexpr int kIdleAfterHole1 = 11;
constexpr int kMoveOfHole2 = 12;
constexpr int kPlungeOfHole2 = 13;
constexpr int kRetractOfHole2 = 14;
constexpr int kMoveOfHole3 = 16;

grblsim::Options reboot(int line) {
    grblsim::Options o;
    o.rebootOnLine = line;
    return o;
}
grblsim::Options late(int line, int ms, int refused = 0) {
    grblsim::Options o;
    o.lateLine = line;
    o.lateMs = ms;
    o.errorOnLine = refused;
    return o;
}
grblsim::Options noise(int line) {
    grblsim::Options o;
    o.noiseOnLine = line;
    return o;
}
grblsim::Options limit(int line) {
    grblsim::Options o;
    o.limitOnLine = line;
    return o;
}
// The simulator's default noise as the log shows it.
const QString kNoiseLogged = "CNC sent an unknown line: \\xD5\\x8A\\x1Bq~\\xFF";
grblsim::Options freeze(int line, int ms) {
    grblsim::Options o;
    o.freezeOnLine = line;
    o.freezeMs = ms;
    return o;
}

const QString kJobStopped = "<<<<< JOB STOPPED >>>>>";

// What the operator does next, the log's last line after each stop.
const QString kLiftThenRelease =
    "Next: lift the drill with the Z arrow, then RELEASE; the next job asks for the origin again";
const QString kWhenItAnswers =
    "Next: once the CNC answers again, lift the drill with the Z arrow, then RELEASE; if it "
    "stays silent, CLOSE, switch the controller off and on, and CONNECT; the next job asks for "
    "the origin again";
const QString kStopThenLift =
    "Next: STOP resets the machine, then lift the drill with the Z arrow and RELEASE; the next "
    "job asks for the origin again";
const QString kFreeTheMachine =
    "Next: free the machine (a limit switch?), STOP resets and unlocks it, then lift the drill "
    "with the Z arrow and RELEASE; the next job asks for the origin again";
const QString kPlugInAgain =
    "Next: plug the machine in again and CONNECT, lift the drill with the Z arrow, then "
    "RELEASE; the next job asks for the origin again";

}  // namespace

// The job engine against the faulty controller, without the window
// (tests/support/job_engine_rig.h): the window's colours for the same ends
// are checked where the window shows them (tests/job/machine_faults_test.cpp).
TEST(ControllerFaults, NothingDrilledInTheWrongPlaceNorShownDoneThatWasNot) {
    struct Case {
        const char* name;
        grblsim::Options options;
        QStringList sent;  // what the controller received after RUN's reset
        QString upper;     // the upper panel at the end
        QString lower;     // the lower panel at the end
        bool drilled[3];
        QStringList logged;  // lines the log must hold
        QString next;        // the log's last line after a stop
        bool loseThePort = false;
    };
    const Case cases[] = {
        // The move to hole 2 is swallowed by the restart; the work offset is
        // gone, so every later hole would be 20 and 5 mm off: no more motion.
        {"restart at the move of hole 2",
         reboot(kMoveOfHole2),
         kStart + hole(kMove1) + QStringList{kMove2, "M5", "G92X0Y0"},
         kJobStopped,
         "CONTROLLER RESTARTED - JOB STOPPED",
         {true, false, false},
         {"Grbl 1.1h ['$' for help]", "CNC restarted by itself: its work position is lost",
          "Job stopped: the controller restarted and lost the work position",
          "Drill Nr.: 2 not confirmed by the machine"},
         kLiftThenRelease},
        // The restart swallows the plunge: no retract of a drill that never went down.
        {"restart at the plunge of hole 2",
         reboot(kPlungeOfHole2),
         kStart + hole(kMove1) + QStringList{kMove2, kPlunge, "M5", "G92X0Y0"},
         kJobStopped,
         "CONTROLLER RESTARTED - JOB STOPPED",
         {true, false, false},
         {"CNC restarted by itself: its work position is lost",
          "Drill Nr.: 2 not confirmed by the machine"},
         kLiftThenRelease},
        // The "S750" after hole 1 is answered late, in the time in which the
        // move of hole 2 would have had its answer; the move is refused. Its
        // refusal is its own: no plunge over hole 1 again.
        {"late answer before a refused move",
         late(kIdleAfterHole1, 170, kMoveOfHole2),
         kStart + hole(kMove1) + QStringList{kMove2, "S750"} + hole(kMove3) + QStringList{"M5"} +
             kReturn,
         "Job ended: 1 hole not confirmed",
         "Time used= 00:00:26",
         {true, false, true},
         {"S750 ok", QString(kMove2) + " error:20", "Drill Nr.: 2 not confirmed by the machine",
          "Not confirmed: 1 hole: 2"}},
        // A few seconds of silence are waited out.
        {"4.7 s of silence at the move of hole 2",
         late(kMoveOfHole2, 4700),
         kStart + hole(kMove1) + hole(kMove2) + hole(kMove3) + QStringList{"M5"} + kReturn,
         "Job finished!",
         "Time used= 00:00:35",
         {true, true, true},
         {QString(kMove2) + " ok"}},
        // Silence beyond the answer wait: where the machine is nobody knows.
        // The controller is reset, and nothing more goes into the silence.
        {"12 s of silence at the move of hole 2",
         late(kMoveOfHole2, 12000),
         kStart + hole(kMove1) + QStringList{kMove2, "[RESET]"},
         kJobStopped,
         "CNC NOT ANSWERING - JOB STOPPED",
         {true, false, false},
         {QString(kMove2) + " ", "Job stopped: the controller did not answer at drill 2",
          "CNC reset: nothing more is sent to it until it answers"},
         kWhenItAnswers},
        // A line of stray bytes before an answer answers nothing: the move
        // is taken and the hole drilled; the retract is taken, no stop.
        {"noise before the move's ok of hole 2",
         noise(kMoveOfHole2),
         kStart + hole(kMove1) + hole(kMove2) + hole(kMove3) + QStringList{"M5"} + kReturn,
         "Job finished!",
         "Time used= 00:00:33",
         {true, true, true},
         {kNoiseLogged, QString(kMove2) + " ok"}},
        {"noise before the retract's ok of hole 2",
         noise(kRetractOfHole2),
         kStart + hole(kMove1) + hole(kMove2) + hole(kMove3) + QStringList{"M5"} + kReturn,
         "Job finished!",
         "Time used= 00:00:33",
         {true, true, true},
         {kNoiseLogged, QString(kRetract) + " ok"}},
        // A limit trips at the move of hole 2: the controller takes nothing
        // but a reset, so nothing more is sent (no M5, no G92 that would only
        // wait 10 s each for an answer that cannot come), and its words are
        // in the log.
        {"limit tripped at the move of hole 2",
         limit(kMoveOfHole2),
         kStart + hole(kMove1) + QStringList{kMove2},
         kJobStopped,
         "CNC ALARM: 1",
         {true, false, false},
         {QString(kMove2) + " ALARM:1", "CNC ALARM: 1", "[MSG:Reset to continue]",
          "Drill Nr.: 2 not confirmed by the machine"},
         kFreeTheMachine},
        // A short freeze is waited out; a long one stops the job before the
        // plunge, with the operator told within seconds.
        {"2 s freeze at the move of hole 3",
         freeze(kMoveOfHole3, 2000),
         kStart + hole(kMove1) + hole(kMove2) + hole(kMove3) + QStringList{"M5"} + kReturn,
         "Job finished!",
         "Time used= 00:00:35",
         {true, true, true},
         {}},
        {"70 s freeze at the move of hole 3",
         freeze(kMoveOfHole3, 70000),
         kStart + hole(kMove1) + hole(kMove2) + QStringList{kMove3, "M5", "G92X0Y0"},
         kJobStopped,
         "CNC DID NOT FINISH - JOB STOPPED",
         {true, true, false},
         {"CNC reports it is busy but does not move",
          "Job stopped: the machine was never seen standing at drill 3"},
         kStopThenLift},
        // The serial layer closes a port that failed: the job stops right there.
        {"port lost at the move of hole 2",
         {},
         kStart + hole(kMove1) + QStringList{kMove2},
         kJobStopped,
         "CONNECTION LOST TO CNC (ttyUSB0:)",
         {true, false, false},
         {"Job stopped: the connection to the machine was lost"},
         kPlugInAgain,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig(c.options);
        rig.connect();
        if (c.loseThePort)
            rig.during = [&] {
                if (rig.lines().contains(kMove2)) rig.serial.close();
            };
        rig.run();
        EXPECT_EQ(rig.lines(), c.sent);
        EXPECT_EQ(rig.upper, c.upper);
        EXPECT_EQ(rig.lower, c.lower);
        for (const QString& line : c.logged)
            EXPECT_TRUE(rig.logLines.contains(line)) << line.toStdString() << "\n"
                                                     << rig.logLines.join("\n").toStdString();
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(bool(rig.s.DrillFlags[i] & dfDrilled), c.drilled[i - 1]) << "hole " << i;
        const bool stopped = c.upper == kJobStopped;
        if (stopped) EXPECT_EQ(rig.logLines.last(), c.next);
        EXPECT_EQ(rig.s.JobStopped, stopped);
        EXPECT_FALSE(rig.s.JobRunning);
        // RUN's next click releases a stopped job.
        EXPECT_EQ(rig.awaitingRelease, stopped);
    }
}

// Outside a job, a restart is shown as plainly, and the next jog step starts
// from the position the controller has now, not from the lost work offset.
TEST(ControllerFaults, RestartOutsideAJobIsShownAndThePositionReadAgain) {
    JobEngineRig rig;
    rig.connect();
    rig.run();  // ends at the load position with the work zero there
    ASSERT_EQ(rig.upper, "Job finished!");
    rig.s.JobRunning = false;
    rig.s.JogStep = 1;
    rig.press(JogControl::XUp);
    rig.press(JogControl::XUp);
    ASSERT_EQ(rig.s.PosX, 2);
    rig.serial.sim.reboot();
    rig.connection.watch();  // the port watch reads what came unasked
    EXPECT_EQ(rig.restarts, QStringList{"Grbl 1.1h ['$' for help] (outside a job)"});
    EXPECT_TRUE(rig.logLines.contains("CNC restarted by itself: its work position is lost"));
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.press(JogControl::XUp);
    // The restarted controller counts from where it stands (its position
    // is 0 again): one step on from there, not from the stale X 2.
    EXPECT_EQ(rig.lines(), QStringList{"G90F400G0X1.000Y0.000"});
    EXPECT_EQ(rig.serial.sim.machinePos().x, 1);
}

// An alarm nobody caused outside a job (a limit switch hit while the machine
// stood, a controller that locked itself): shown on red, the panel grey
// while the controller takes no move, and STOP resets and unlocks it.
TEST(ControllerFaults, AlarmOutsideAJobIsShownUntilStopUnlocks) {
    JobEngineRig rig;
    rig.connect();
    rig.s.JobRunning = false;
    rig.s.DrillFileName = "board.drl";
    rig.serial.sim.raiseAlarm(1);
    rig.connection.watch();  // the port watch reads what came unasked
    EXPECT_EQ(rig.alarms, QStringList{"1"});
    for (JogControl c : {JogControl::XUp, JogControl::ZUp, JogControl::Spindle})
        EXPECT_EQ(rig.lamps[c], Lamp::Off) << int(c);
    // The panel stays off while the controller is locked, whoever switches
    // it on; shown once, every later report of the alarm still turns off a
    // control that shows ready.
    rig.enableJogPanel(true);
    for (JogControl c : {JogControl::XUp, JogControl::ZUp, JogControl::Spindle})
        EXPECT_EQ(rig.lamps[c], Lamp::Off) << int(c);
    rig.lamps[JogControl::XUp] = Lamp::Ready;
    rig.channel.readMachinePosition();  // a status query, answered "<Alarm|...>"
    EXPECT_EQ(rig.alarms, QStringList{"1"});
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Off);
    rig.clickStop();
    EXPECT_FALSE(rig.serial.sim.locked());
    EXPECT_EQ(rig.unlockedDevice, "ttyUSB0");
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
    rig.s.JogStep = 1;
    const qsizetype before = rig.lines().size();
    rig.press(JogControl::XUp);
    EXPECT_EQ(rig.lines().mid(before).filter("G90F400G0X").size(), 1);
}

// The controller falls silent holding lines (hole 1's "S750" answered only
// after 40 s, the move of hole 2 behind it): the job stops as not answering,
// resets the controller and sends it nothing more. The move it held is gone
// with the reset, so the machine never travels to hole 2 after the screen
// said the job stopped. Once it answers, its banner is in the log, RELEASE
// works as after STOP, and a jog step starts from where the machine stands.
TEST(ControllerFaults, SilentControllerIsResetAndCarriesOutNothingAfterTheStop) {
    JobEngineRig rig(late(kIdleAfterHole1, 40000));
    rig.connect();
    rig.run();
    EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + QStringList{kMove2, "[RESET]"}));
    EXPECT_EQ(rig.upper, kJobStopped);
    EXPECT_EQ(rig.lower, "CNC NOT ANSWERING - JOB STOPPED");
    rig.serial.advance(60000);  // long past the end of the silence
    EXPECT_EQ(rig.lines(), (kStart + hole(kMove1) + QStringList{kMove2, "[RESET]"}));
    EXPECT_DOUBLE_EQ(rig.serial.sim.machinePos().x, 10.16);  // still over hole 1
    EXPECT_DOUBLE_EQ(rig.serial.sim.machinePos().y, 5.08);
    rig.connection.watch();  // the port watch reads what came
    const QStringList& log = rig.logLines;
    EXPECT_TRUE(log.contains("Job stopped: the controller did not answer at drill 2"));
    EXPECT_EQ(log.mid(log.indexOf("Job stopped: the controller did not answer at drill 2")),
              (QStringList{"Job stopped: the controller did not answer at drill 2",
                           "CNC reset: nothing more is sent to it until it answers",
                           "Drill Nr.: 2 not confirmed by the machine", "Not confirmed: 1 hole: 2",
                           kWhenItAnswers, "Grbl 1.1h ['$' for help]"}))
        << log.join("\n").toStdString();
    rig.run();  // RELEASE
    EXPECT_EQ(rig.upper, "CNC released after STOP");
    EXPECT_FALSE(rig.awaitingRelease);
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
    rig.s.JobRunning = false;
    rig.s.JogStep = 1;
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.press(JogControl::XUp);
    // The reset dropped the work offset: the step goes from the machine's
    // own position, read first.
    EXPECT_EQ(rig.lines(), QStringList{"G90F400G0X11.160Y5.080"});
    EXPECT_DOUBLE_EQ(rig.serial.sim.machinePos().x, 11.16);
}

// A machine that stood still for seconds during the move to a hole, then
// arrived: the notice gives way to the drilling caption, in the drilling
// colours (lime on green), not in the notice's red on yellow.
// A machine that stood still for seconds during the move to a hole, then
// arrived: the notice comes first, then the drilling caption, and the hole is
// drilled. Its colours on the window: tests/job/machine_faults_test.cpp.
TEST(ControllerFaults, FreezeNoticeGivesWayToTheDrillingCaption) {
    JobEngineRig rig(freeze(kMoveOfHole2, 5000));
    rig.connect();
    std::optional<int> noticesAtDrilling;
    rig.during = [&] {
        if (!noticesAtDrilling && rig.lower == "Drilling... 2/3")
            noticesAtDrilling = rig.noProgressReports;
    };
    rig.run();
    ASSERT_TRUE(noticesAtDrilling);
    EXPECT_EQ(*noticesAtDrilling, 1);
    EXPECT_TRUE(rig.drilled(2));
    EXPECT_EQ(rig.upper, "Job finished!");
}
