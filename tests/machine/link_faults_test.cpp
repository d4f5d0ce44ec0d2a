// The link when the controller or the port fails: alarms in answers, waits
// that cannot end, a command nested in another's wait, and a port lost while
// a connection is being made.
#include <gtest/gtest.h>

#include "machine/grbl_protocol.h"
#include "support/machine_rig.h"

using namespace qv;
using namespace qv::test;

TEST(LinkFaults, AlarmInAnAnswer) {
    struct Case {
        const char* answer;
        std::optional<QString> alarm;
    };
    const Case cases[] = {
        {"ALARM:1\r\n", QString("1")},
        {"ok\r\nALARM:3\r\n", QString("3")},
        {"ALARM: Hard limit\r\n", QString("Hard limit")},  // GRBL 0.9
        {"<Alarm|MPos:1.000,2.000,0.000|FS:0,0>\r\n", QString("Alarm")},
        {"<Alarm,MPos:1.000,2.000,0.000,WPos:1.000,2.000,0.000>\r\n", QString("Alarm")},
        {"<Run|MPos:0.000,0.000,0.000|FS:500,0>\r\n", std::nullopt},
        {"<Idle|MPos:0.000,0.000,0.000|FS:0,0|A:Alarm>\r\n", std::nullopt},
        {"[MSG:'$H'|'$X' to unlock]\r\n", std::nullopt},
        {"error:9\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(alarmIn(c.answer), c.alarm);
    }
}

// A command sent by a handler nested in another command's wait (CONTINUE's
// "M3" while a move line waits for its answer) reads first: the answer it
// finds first is the older line's, and stays that line's.
TEST(LinkFaults, NestedCommandLeavesTheOlderLineItsAnswer) {
    SimMachine rig;
    rig.connect();
    bool nested = false;
    rig.clock.onSleep = [&](int ms) {
        rig.serial.sim.advance(ms);
        if (nested) return;
        nested = true;
        rig.channel.send("M3");  // answered only once the move has ended
    };
    EXPECT_TRUE(rig.channel.send("G90F400G0X10.000Y0.000"));
    EXPECT_EQ(rig.log, (QStringList{"M3 ok", "G90F400G0X10.000Y0.000 ok"}));
}

// Waits for the machine end when it cannot come: a controller in alarm, a
// closed port. The wait then says the machine did not finish.
TEST(LinkFaults, WaitEndsAtAnAlarmOrAClosedPort) {
    struct Case {
        const char* name;
        QByteArray report;
        bool closePort;
    };
    const Case cases[] = {
        {"alarm report", "<Alarm|MPos:1.000,0.000,0.000|FS:0,0>\r\n", false},
        {"alarm line", "ALARM:1\r\n<Run|MPos:1.000,0.000,0.000|FS:400,0>\r\n", false},
        {"closed port", "<Run|MPos:1.000,0.000,0.000|FS:400,0>\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMachine rig;
        int queries = 0;
        rig.serial.onWrite = [&](const QByteArray& b) {
            if (b != "?") return;
            ++queries;
            rig.serial.feed(c.report);
            if (c.closePort) rig.serial.close();  // the serial layer gave up on the device
        };
        EXPECT_FALSE(rig.channel.waitFinished());
        EXPECT_EQ(queries, 1);
        EXPECT_EQ(rig.waits, (QList<bool>{true, false}));
    }
}

// The port watch closes the port while the connection is being made. The
// window shows the last report (tests/machine/connection_test.cpp).
TEST(LinkFaults, PortLostWhileConnecting) {
    struct Case {
        const char* name;
        const char* lostAfter;  // the last line the controller received before
        QStringList reports;
    };
    const Case cases[] = {
        // No banner came: the connect ends as with a silent controller.
        {"during the reset exchange",
         "[RESET]",
         {"opened ttyUSB0", "lost ttyUSB0", "interrupt", "jog off", "events", "noResponse",
          "jog off"}},
        // After the banner the watch's report stays, and the jog panel stays
        // off: the controller takes no lines on a closed port.
        {"right after the banner",
         "$X",
         {"opened ttyUSB0", "lost ttyUSB0", "interrupt", "jog off", "events", "jog on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimMachine rig;
        bool lost = false;
        rig.clock.onSleep = [&](int ms) {
            rig.serial.sim.advance(ms);
            if (lost || rig.serial.lines().value(rig.serial.lines().size() - 1) != c.lostAfter)
                return;
            lost = true;
            rig.serial.ports.clear();
            rig.connection.watch();
        };
        rig.connection.connectOrClose();
        ASSERT_TRUE(lost);
        EXPECT_FALSE(rig.state.CNCConnected);
        EXPECT_FALSE(rig.serial.active());
        EXPECT_EQ(rig.reports, c.reports);
        EXPECT_FALSE(rig.connection.takesLines());
    }
}
