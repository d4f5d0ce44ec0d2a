// The link when the controller or the port fails: alarms in answers, waits
// that cannot end, a command nested in another's wait, and a port lost while
// a connection is being made.
#include <gtest/gtest.h>

#include "machine/grbl_protocol.h"
#include "support/sim_serial.h"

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
    SimRig rig;
    TForm1& f = rig.f();
    rig.connect();
    f.Memo1->clear();
    bool nested = false;
    rig.clock.onSleep = [&](int ms) {
        rig.serial.sim.advance(ms);
        if (nested) return;
        nested = true;
        f.CNC_SendCommand("M3");  // answered only once the move has ended
    };
    EXPECT_TRUE(f.CNC_SendCommand("G90F400G0X10.000Y0.000"));
    EXPECT_EQ(f.LogLines(), (QStringList{"M3 ok", "G90F400G0X10.000Y0.000 ok"}));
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
        Rig rig;
        TForm1& f = rig.f();
        rig.serial.open(nullptr);
        f.CNCConnected = true;
        int queries = 0;
        rig.serial.onWrite = [&](const QByteArray& b) {
            if (b != "?") return;
            ++queries;
            rig.serial.feed(c.report);
            if (c.closePort) rig.serial.close();  // the serial layer gave up on the device
        };
        EXPECT_FALSE(f.CNC_WaitFinished());
        EXPECT_EQ(queries, 1);
        EXPECT_EQ(f.pnRUN->color(), clGreen);
    }
}

// The port watch closes the port while the connection is being made.
TEST(LinkFaults, PortLostWhileConnecting) {
    struct Case {
        const char* name;
        const char* lostAfter;  // the last line the controller received before
        const char* row;
        TColor lamp;
    };
    const Case cases[] = {
        // No banner came: the connect ends as with a silent controller.
        {"during the reset exchange", "[RESET]", "NO RESPONSE FROM GRBL-CNC", clOrange},
        // After the banner the watch's row stays, and the jog panel stays off.
        {"right after the banner", "$X", "CONNECTION LOST TO CNC (ttyUSB0:)", clRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        TForm1& f = rig.f();
        bool lost = false;
        rig.clock.onSleep = [&](int ms) {
            rig.serial.sim.advance(ms);
            if (lost || rig.serial.lines().value(rig.serial.lines().size() - 1) != c.lostAfter)
                return;
            lost = true;
            rig.serial.ports.clear();
            f.Timer1Timer();
        };
        f.CNC_Connect();
        ASSERT_TRUE(lost);
        EXPECT_FALSE(f.CNCConnected);
        EXPECT_FALSE(rig.serial.active());
        EXPECT_EQ(f.pnSTATUS2->caption(), c.row);
        EXPECT_EQ(f.pnSTATUS2->color(), clRed);
        EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
        EXPECT_EQ(f.pnCONNECTED->color(), c.lamp);
        EXPECT_EQ(f.btCONNECT->text(), "CONNECT");
        for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP,
                          f.btJOG_XDN, f.btJOGDrillMotor})
            EXPECT_EQ(s->brushColor(), clForm);
    }
}
