// Connecting, the reset exchange, the port watch, STOP without a job and what
// the controller does on its own: the connection on the machine rig, with the
// simulated or a scripted controller and the virtual clock. Then the window:
// how it shows each report, the port list, and its start-up.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/machine_rig.h"
#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

namespace {
const QString kBanner = QStringLiteral("\r\nGrbl 1.1h ['$' for help]\r\n");
}  // namespace

TEST(Connection, ConnectResetsUnlocksAndReadsThePosition) {
    SimMachine rig;
    rig.state.JobRunning = true;  // never left over by a connection
    rig.connection.connectOrClose();
    EXPECT_TRUE(rig.state.CNCConnected);
    EXPECT_FALSE(rig.state.JobRunning);
    EXPECT_EQ(rig.lines(), (QStringList{"[RESET]", "$X", "G21F200M5"}));
    EXPECT_EQ(rig.log, (QStringList{kBanner, "$X ok", "G21F200M5 ok"}));
    EXPECT_EQ(rig.reports, (QStringList{"opened ttyUSB0", "jog on"}));
    EXPECT_TRUE(rig.connection.takesLines());

    rig.connection.connectOrClose();  // CLOSE
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_FALSE(rig.serial.active());
    EXPECT_EQ(rig.reportsSince(2), (QStringList{"closed ttyUSB0", "jog off"}));
    EXPECT_FALSE(rig.connection.takesLines());
}

TEST(Connection, ReconnectTakesThePositionReadAfterTheNewReset) {
    SimMachine rig;
    rig.connect();
    ASSERT_TRUE(rig.channel.moveTo(12.5L, -3));
    rig.connection.connectOrClose();
    rig.state.PosX = rig.state.PosY = 99;
    rig.connection.connectOrClose();
    EXPECT_EQ(rig.lines().first(), "G90F400G0X12.500Y-3.000");
    EXPECT_TRUE(rig.lines().contains("[RESET]"));
    EXPECT_EQ(rig.state.MachineX, 12.5L);
    EXPECT_EQ(rig.state.PosX, 12.5L);
    EXPECT_EQ(rig.state.PosY, -3);
}

TEST(Connection, BannerInTheThirdAttempt) {
    VirtualMachine<ScriptedSerial> rig;
    int resets = 0;
    qint64 bannerSeenAt = -1;
    rig.serial.onWrite = [&](const QByteArray& b) {
        if (b == "\x18" && ++resets == 3)
            rig.serial.feed("\r\nGrbl 1.1h ['$' for help]\r\n");
        else if (b == "$X\r" && bannerSeenAt < 0)
            bannerSeenAt = rig.clock.now;
        else if (b == "?")
            rig.serial.feed("<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
        if (b.endsWith('\r')) rig.serial.feed("ok\r\n");
    };
    rig.connection.connectOrClose();
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(bannerSeenAt, 100 + 400 + 100 + 400 + 100);
    EXPECT_EQ(rig.log.mid(0, 2), (QStringList{kBanner, "$X ok"}));
    EXPECT_TRUE(rig.state.CNCConnected);
}

TEST(Connection, SilentControllerIsReleasedAgain) {
    SimMachine rig;
    rig.serial.sim.setSilent(true);
    rig.connection.connectOrClose();
    EXPECT_EQ(rig.clock.now, 5 * 500);
    EXPECT_EQ(rig.lines(), QStringList(5, "[RESET]"));
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_FALSE(rig.serial.active());
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.reports, (QStringList{"opened ttyUSB0", "noResponse", "jog off"}));
    rig.connection.watch();
    EXPECT_EQ(rig.reportsSince(3), (QStringList{"notConnected", "portsChanged ttyUSB0"}));
}

TEST(Connection, PortThatCannotBeOpened) {
    const struct {
        const char* reason;
        const char* report;
    } cases[] = {
        {"No such file or directory", "openFailed ttyUSB3: No such file or directory"},
        {"Permission denied", "openFailed ttyUSB3: Permission denied"},
        {"", "openFailed ttyUSB3: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SimMachine rig;
        rig.serial.openSucceeds = false;
        rig.serial.openError = c.reason;
        rig.state.COMport = "ttyUSB3";
        rig.connection.connectOrClose();
        EXPECT_FALSE(rig.state.CNCConnected);
        EXPECT_EQ(rig.serial.device(), "ttyUSB3");
        EXPECT_EQ(rig.reports, (QStringList{c.report, "jog off"}));
        EXPECT_TRUE(rig.lines().isEmpty());
        EXPECT_TRUE(rig.log.isEmpty());
    }
}

// Not connected, the watch keeps the port list in step with the system: it
// reports a change once, and an empty list too (the window keeps its box).
TEST(Connection, WatchReportsChangedPortNamesWhileNotConnected) {
    SimMachine rig;
    const struct {
        const char* ports;
        QStringList reports;
    } ticks[] = {
        {"COM3,COM1", {"notConnected", "portsChanged COM3,COM1"}},
        {"COM3,COM1", {"notConnected"}},
        {"", {"notConnected", "portsChanged "}},
        {"COM7", {"notConnected", "portsChanged COM7"}},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.ports);
        rig.serial.ports = t.ports;
        const qsizetype before = rig.reports.size();
        rig.connection.watch();
        EXPECT_EQ(rig.reportsSince(before), t.reports);
        EXPECT_EQ(rig.state.LastPortList, t.ports);
    }
}

TEST(Connection, LostPortIsNoticedByExactName) {
    struct Case {
        bool jobRunning;
        bool stoppedAfter;
        QStringList reports;
    };
    const Case cases[] = {
        {true,
         true,
         {"stopJob port lost: ttyUSB1", "lost ttyUSB1", "interrupt", "jog off", "events"}},
        {false, false, {"lost ttyUSB1", "interrupt", "jog off", "events"}},
    };
    for (const Case& c : cases) {
        SimMachine rig;
        rig.serial.ports = "ttyUSB1,ttyUSB10";
        rig.state.COMport = "ttyUSB1";
        rig.connect();
        rig.state.JobRunning = c.jobRunning;
        rig.connection.watch();
        EXPECT_TRUE(rig.state.CNCConnected);
        EXPECT_TRUE(rig.reports.isEmpty());

        rig.serial.ports = "ttyUSB10";  // ttyUSB1 unplugged, ttyUSB10 stays
        rig.connection.watch();
        EXPECT_FALSE(rig.state.CNCConnected);
        EXPECT_FALSE(rig.serial.active());
        EXPECT_FALSE(rig.state.JobRunning);
        EXPECT_EQ(rig.state.JobStopped, c.stoppedAfter);
        EXPECT_EQ(rig.reports, c.reports);
        EXPECT_FALSE(rig.connection.takesLines());
    }
}

// A port the serial layer closed after an error is gone, whatever the list.
TEST(Connection, PortClosedUnderTheConnectionIsLost) {
    SimMachine rig;
    rig.connect();
    rig.serial.close();
    rig.connection.watch();
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_EQ(rig.reports, (QStringList{"lost ttyUSB0", "interrupt", "jog off", "events"}));
}

// Every piece between commas is an entry, an empty piece too; only an empty
// text after the last comma is left out. (The window's box sorts them.)
TEST(Connection, PortListKeepsEveryPieceBetweenCommas) {
    const struct {
        const char* list;
        QStringList entries;
    } cases[] = {
        {"COM1", {"COM1"}},
        {"COM1,", {"COM1"}},
        {"COM1,,COM3", {"COM1", "", "COM3"}},
        {",COM1", {"", "COM1"}},
        {",", {""}},
        {",,", {"", ""}},
        {"COM1,,", {"COM1", ""}},
        {" ,COM2", {" ", "COM2"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(portListEntries(c.list), c.entries);
    }
}

// The device must be listed under exactly its name: on this system ttyUSB0
// is neither ttyUSB01 nor TTYUSB0.
TEST(Connection, PortIsListedOnlyByItsExactName) {
    const struct {
        const char* ports;
        bool listed;
    } cases[] = {
        {"ttyUSB0,ttyACM0", true},
        {"ttyACM0,ttyUSB0,", true},
        {"ttyUSB01,ttyUSB00", false},
        {"TTYUSB0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports);
        SimMachine rig;
        rig.serial.ports = c.ports;
        rig.connection.setDevice("ttyUSB0");
        EXPECT_EQ(rig.connection.portListed(), c.listed);
    }
}

// The watch reads what the controller said unasked only when nothing else
// runs: a read inside a wait would take what the waiting exchange is owed.
TEST(Connection, WatchReadsUnaskedLinesOnlyWhenNothingRuns) {
    const struct {
        const char* name;
        bool jobRunning;
        std::optional<Busy> running;
        bool reads;
    } cases[] = {
        {"nothing runs", false, {}, true},
        {"a job runs", true, {}, false},
        {"a wait runs", false, Busy::Wait, false},
        {"a jog step runs", false, Busy::JogPanel, false},
        {"STOP's reset runs", false, Busy::Stopping, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimMachine rig;
        rig.connect();
        rig.state.JobRunning = c.jobRunning;
        std::optional<Activities::Scope> scope;
        if (c.running) scope.emplace(rig.activities.enter(*c.running));
        rig.serial.sim.raiseAlarm(1);
        rig.serial.advance(10);
        rig.connection.watch();
        EXPECT_EQ(rig.connection.locked(), c.reads);
        EXPECT_EQ(rig.reports.contains("alarmed 1"), c.reads);
        EXPECT_TRUE(rig.state.CNCConnected);
    }
}

// An alarm the controller raises on its own: a running job stops, a job that
// unwinds only keeps the panel off, and outside a job it is shown once;
// whichever, the controller is locked until our bring-up unlocks it. An alarm
// of our own reset is no news.
TEST(Connection, AlarmIsJudgedByWhatRuns) {
    const struct {
        const char* name;
        bool jobRunning, jobStopped, ownReset;
        QStringList reports;
        bool locked;
    } cases[] = {
        {"in a running job", true, false, false, {"stopJob alarm: 1", "jog off"}, true},
        {"in a stopped job unwinding", true, true, false, {"jog off"}, true},
        {"outside a job",
         false,
         false,
         false,
         {"spindleStopped", "interrupt", "jog off", "alarmed 1"},
         true},
        {"during our own reset", false, false, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimMachine rig;
        rig.connect();
        rig.state.JobRunning = c.jobRunning;
        rig.state.JobStopped = c.jobStopped;
        if (c.ownReset) rig.link.write(QByteArray(1, '\x18'));
        rig.connection.noteAlarm("1");
        EXPECT_EQ(rig.reports, c.reports);
        EXPECT_EQ(rig.connection.locked(), c.locked);
        EXPECT_EQ(rig.connection.takesLines(), !c.locked);
    }
}

// Outside a job every later report of the alarm ends what waits and keeps the
// panel off; only the first is shown. STOP's reset unlocks the controller and
// says so; a STOP with nothing locked only resets.
TEST(Connection, IdleAlarmShownOnceUntilStopUnlocks) {
    SimMachine rig;
    rig.connect();
    rig.serial.sim.raiseAlarm(1);
    rig.serial.advance(10);
    rig.connection.watch();
    rig.channel.readMachinePosition();  // answered "<Alarm|...>"
    EXPECT_EQ(rig.reports, (QStringList{"spindleStopped", "interrupt", "jog off", "alarmed 1",
                                        "spindleStopped", "interrupt", "jog off"}));
    EXPECT_FALSE(rig.connection.takesLines());

    rig.reports.clear();
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.connection.resetIdle();
    EXPECT_FALSE(rig.serial.sim.locked());
    EXPECT_EQ(rig.lines(), (QStringList{"[RESET]", "$X", "G21F200M5"}));  // one reset
    EXPECT_EQ(rig.reports, (QStringList{"interrupt", "jog off", "unlocked ttyUSB0", "jog on"}));
    EXPECT_TRUE(rig.connection.takesLines());

    rig.reports.clear();
    rig.connection.resetIdle();
    EXPECT_EQ(rig.reports, (QStringList{"interrupt", "jog off", "jog on"}));
}

// STOP without a job on a port that went away: the reset finds no banner, and
// the panel stays off.
TEST(Connection, IdleStopWithoutTheMachineLeavesThePanelOff) {
    SimMachine rig;
    rig.connect();
    rig.serial.close();
    rig.connection.resetIdle();
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_EQ(rig.reports.filter("jog"), (QStringList{"jog off", "jog off"}));
    EXPECT_FALSE(rig.reports.contains("jog on"));
}

// A restart of the controller's own: the position must be read anew, and a
// running job stops; outside a job the window shows it.
TEST(Connection, RestartIsJudgedByWhatRuns) {
    const struct {
        const char* name;
        bool jobRunning, jobStopped;
        QStringList reports;
    } cases[] = {
        {"in a running job",
         true,
         false,
         {"restarted Grbl 1.1h ['$' for help] (in a job)", "spindleStopped",
          "stopJob restarted: Grbl 1.1h ['$' for help]", "interrupt"}},
        {"in a stopped job unwinding",
         true,
         true,
         {"restarted Grbl 1.1h ['$' for help] (in a job)", "spindleStopped", "interrupt"}},
        {"outside a job",
         false,
         false,
         {"restarted Grbl 1.1h ['$' for help] (outside a job)", "spindleStopped", "interrupt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimMachine rig;
        rig.connect();
        rig.state.JobRunning = c.jobRunning;
        rig.state.JobStopped = c.jobStopped;
        ASSERT_TRUE(rig.channel.positionKnown());
        rig.serial.sim.reboot();
        rig.serial.advance(10);
        rig.connection.read();
        EXPECT_EQ(rig.reports, c.reports);
        EXPECT_FALSE(rig.channel.positionKnown());
    }
}

TEST(Connection, MachineThatDoesNotMoveIsReported) {
    SimMachine rig;
    rig.connection.noteNoProgress();
    EXPECT_EQ(rig.reports, QStringList{"noProgress"});
}

// ---- The window ---------------------------------------------------------------

TEST(ConnectionWindow, ConnectResetsUnlocksAndShowsTheLamp) {
    SimRig rig;
    TForm1& f = rig.f();
    f.CNC_Connect();
    EXPECT_TRUE(f.CNCConnected);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"[RESET]", "$X", "G21F200M5"}));
    EXPECT_EQ(f.LogLines(),
              (QStringList{"", "Grbl 1.1h ['$' for help]", "", "$X ok", "G21F200M5 ok"}));
    EXPECT_EQ(f.pnSTATUS2->caption(), "Connected to Port ttyUSB0:");
    EXPECT_EQ(f.pnSTATUS2->color(), clGreen);
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clWhite);
    EXPECT_EQ(f.pnCONNECTED->color(), clLime);
    EXPECT_EQ(f.btCONNECT->text(), "CLOSE");
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);

    f.CNC_Connect();  // CLOSE
    EXPECT_FALSE(f.CNCConnected);
    EXPECT_FALSE(rig.serial.active());
    EXPECT_EQ(f.pnSTATUS2->caption(), "Disconnected from Port ttyUSB0:");
    EXPECT_EQ(f.pnSTATUS2->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clBlue);
    EXPECT_EQ(f.pnCONNECTED->color(), clRed);
    EXPECT_EQ(f.btCONNECT->text(), "CONNECT");
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clForm);
}

// Each way a connection fails or ends, as the window shows it: the lower
// panel, the lamp, the button, the log and the jog panel.
TEST(ConnectionWindow, EachEndShowsItsTextsAndColours) {
    const struct {
        const char* name;
        std::function<void(SimRig&)> act;
        const char* caption;
        TColor lamp;
        QStringList log;
    } cases[] = {
        {"silent controller",
         [](SimRig& r) {
             r.serial.sim.setSilent(true);
             r.f().CNC_Connect();
         },
         "NO RESPONSE FROM GRBL-CNC",
         clOrange,
         {}},
        {"silent controller, then a tick of the port watch",
         [](SimRig& r) {
             r.serial.sim.setSilent(true);
             r.f().CNC_Connect();
             r.f().Timer1Timer();
         },
         "NO RESPONSE FROM GRBL-CNC",
         clRed,
         {}},
        {"no such port",
         [](SimRig& r) {
             r.serial.openSucceeds = false;
             r.f().COMport = "ttyUSB3";
             r.f().CNC_Connect();
         },
         "FAILED TO CONNECT ttyUSB3: No such file or directory",
         clRed,
         {"FAILED TO CONNECT ttyUSB3: No such file or directory"}},
        // A port the operator may not open: the log says how to get the right.
        {"permission denied",
         [](SimRig& r) {
             r.serial.openSucceeds = false;
             r.serial.openError = QStringLiteral("Permission denied");
             r.f().COMport = "ttyUSB3";
             r.f().CNC_Connect();
         },
         "FAILED TO CONNECT ttyUSB3: Permission denied",
         clRed,
         {"FAILED TO CONNECT ttyUSB3: Permission denied",
          "Serial ports belong to the dialout group: sudo usermod -aG dialout "
          "$USER, then log in again"}},
        {"no reason given",
         [](SimRig& r) {
             r.serial.openSucceeds = false;
             r.serial.openError.clear();
             r.f().COMport = "ttyUSB3";
             r.f().CNC_Connect();
         },
         "FAILED TO CONNECT ttyUSB3:",
         clRed,
         {"FAILED TO CONNECT ttyUSB3:"}},
        // The port watch's tick finds the machine's port gone.
        {"port lost",
         [](SimRig& r) {
             r.connect();
             r.f().Memo1->clear();
             r.serial.ports.clear();
             r.f().Timer1Timer();
         },
         "CONNECTION LOST TO CNC (ttyUSB0:)",
         clRed,
         {}},
        {"port lost in a job",
         [](SimRig& r) {
             r.connect();
             r.f().Memo1->clear();
             r.f().JobRunning = true;
             r.serial.ports.clear();
             r.f().Timer1Timer();
         },
         "CONNECTION LOST TO CNC (ttyUSB0:)",
         clRed,
         {"Job stopped: the connection to the machine was lost"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        TForm1& f = rig.f();
        c.act(rig);
        EXPECT_FALSE(f.CNCConnected);
        EXPECT_EQ(f.pnSTATUS2->caption(), c.caption);
        EXPECT_EQ(f.pnSTATUS2->color(), clRed);
        EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
        EXPECT_EQ(f.pnCONNECTED->color(), c.lamp);
        EXPECT_EQ(f.btCONNECT->text(), "CONNECT");
        EXPECT_EQ(f.LogLines(), c.log);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP,
                          f.btJOG_XDN, f.btJOGDrillMotor})
            EXPECT_EQ(s->brushColor(), clForm);
    }
}

TEST(ConnectionWindow, PortListIsSortedAndSelectsTheConfiguredPort) {
    Rig rig;
    TForm1& f = rig.f();
    rig.serial.ports = "COM3,COM1,COM10";
    f.COMport = "COM3";
    f.ListCOMPorts();
    ASSERT_EQ(f.liCOMPORT->count(), 3);
    EXPECT_EQ(f.liCOMPORT->item(0)->text(), "COM1");
    EXPECT_EQ(f.liCOMPORT->item(1)->text(), "COM10");
    EXPECT_EQ(f.liCOMPORT->item(2)->text(), "COM3");
    EXPECT_EQ(f.liCOMPORT->selectedText(), "COM3");
    // The narrow list may shorten a name; its tooltip holds it whole.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.liCOMPORT->item(i)->toolTip(), f.liCOMPORT->item(i)->text());

    rig.serial.ports = "";  // an empty list never empties the box
    f.Timer1Timer();
    EXPECT_EQ(f.liCOMPORT->count(), 3);
    EXPECT_EQ(f.LastPortList, "");

    rig.serial.ports = "COM7";
    f.Timer1Timer();
    ASSERT_EQ(f.liCOMPORT->count(), 1);
    EXPECT_EQ(f.liCOMPORT->selectedText(), "");  // COM3 is not there
    EXPECT_EQ(f.LastPortList, "COM7");
}

TEST(ConnectionWindow, ChoosingAPortTakesEffectAtTheNextConnect) {
    SimRig rig;
    TForm1& f = rig.f();
    rig.serial.ports = "ttyUSB0,ttyUSB1";
    f.ListCOMPorts();
    f.liCOMPORT->setCurrentRow(1);
    f.liCOMPORTClick();
    EXPECT_EQ(f.COMport, "ttyUSB1");
    EXPECT_EQ(rig.serial.device(), "COM1");  // nothing opened yet
    f.btCONNECTClick();
    EXPECT_EQ(rig.serial.device(), "ttyUSB1");

    f.JobRunning = true;  // during a job neither the list nor CONNECT acts
    f.liCOMPORT->setCurrentRow(0);
    f.liCOMPORTClick();
    f.btCONNECTClick();
    EXPECT_EQ(f.COMport, "ttyUSB1");
    EXPECT_TRUE(f.CNCConnected);
}

TEST(ConnectionWindow, StartUpConnectsOnlyWhenThePortIsListedByName) {
    struct Case {
        const char* ports;
        bool connects;
    };
    for (const Case c :
         {Case{"ttyUSB0,ttyACM0", true}, Case{"ttyUSB01,ttyUSB00", false}, Case{"", false}}) {
        SimRig rig;
        SCOPED_TRACE(c.ports);
        rig.serial.ports = c.ports;
        writeFile(rig.path("QUORVANDEL.SET"), "COMport=ttyUSB0\r\n");
        rig.f().FormActivate();
        EXPECT_EQ(rig.f().CNCConnected, c.connects);
        // A device name keeps its case: on this system ttyUSB0 is not TTYUSB0.
        EXPECT_EQ(rig.serial.device(), "ttyUSB0");
        EXPECT_EQ(rig.serial.sim.log().empty(), !c.connects);
    }
}
