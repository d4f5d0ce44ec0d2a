// The command channel: what goes on the wire, how answers are judged, what
// the log shows.
#include <gtest/gtest.h>

#include "machine/grbl_protocol.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// The window with an open port, connected, whose controller answers every
// line with `reply`.
struct Connected : Rig {
    explicit Connected(QByteArray reply = "ok\r\n") {
        serial.open(nullptr);
        f().CNCConnected = true;
        serial.onWrite = [this, reply](const QByteArray& b) {
            if (b.endsWith('\r')) serial.feed(reply);
        };
    }
};

struct AnswerCase {
    const char* reply;
    bool accepted;
    const char* logLine;
};

}  // namespace

TEST(CommandChannel, JudgesAndLogsEveryAnswer) {
    const AnswerCase cases[] = {
        {"ok\r\n", true, "G0X1 ok"},
        {"\r\nok\r\n", false, "G0X1 ok"},                  // not at the first position
        {"ok\r\nerror:20\r\n", false, "G0X1 okerror:20"},  // a late error rejects
        {"ok\r\nok\r\n", true, "G0X1 okok"},
        {"", false, "G0X1 "},  // no answer: a trailing blank
        {"error:9\r\n", false, "G0X1 error:9"},
        {"ALARM:3\r\n", false, "G0X1 ALARM:3"},
    };
    for (const AnswerCase& c : cases) {
        Connected rig(c.reply);
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(rig.f().CNC_SendCommand("G0X1"), c.accepted);
        EXPECT_EQ(rig.serial.written, QByteArrayList{"G0X1\r"});
        EXPECT_EQ(rig.f().LogLines(), QStringList{c.logLine});
        EXPECT_EQ(rig.clock.now, 100);  // one fixed wait of 100 ms in 10 ms steps
        EXPECT_EQ(rig.clock.sleeps, 10);
    }
}

TEST(CommandChannel, NotConnectedWritesAndLogsNothing) {
    Rig rig;
    rig.serial.open(nullptr);
    rig.serial.feed("ok\r\n");
    EXPECT_FALSE(rig.f().CNC_SendCommand("G0X1"));
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_TRUE(rig.f().LogLines().isEmpty());
    EXPECT_EQ(rig.f().ReadCOMport(), QString());
    EXPECT_EQ(rig.serial.inbox, QByteArray("ok\r\n"));  // the port was not read
}

TEST(CommandChannel, ConnectedButPortClosedSendsNothing) {
    Connected rig;
    rig.serial.close();
    EXPECT_FALSE(rig.f().CNC_SendCommand("G0X1"));
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_TRUE(rig.f().LogLines().isEmpty());
}

TEST(CommandChannel, LateAnswerHeadsTheNextRead) {
    Connected rig("");
    int sleeps = 0;
    rig.clock.onSleep = [&](int) {
        if (++sleeps == 11) rig.serial.feed("ok\r\n");  // 110 ms after the line
    };
    EXPECT_FALSE(rig.f().CNC_SendCommand("G0X1"));
    EXPECT_TRUE(rig.f().CNC_SendCommand("G0X2"));
    EXPECT_EQ(rig.f().LogLines(), (QStringList{"G0X1 ", "G0X2 ok"}));
}

TEST(CommandChannel, RealTimeBytesGoOutAlone) {
    Connected rig;
    rig.f().WriteCOMport("?");
    rig.f().WriteCOMport(QByteArray(1, kSoftReset));
    EXPECT_EQ(rig.serial.written, (QByteArrayList{"?", "\x18"}));
    EXPECT_TRUE(rig.f().LogLines().isEmpty());
}

TEST(CommandChannel, OpenFailureIsSilent) {
    Rig rig;
    rig.serial.openSucceeds = false;
    EXPECT_FALSE(rig.f().OpenCOMport("ttyUSB7"));
    EXPECT_EQ(rig.serial.device(), "ttyUSB7");
    EXPECT_EQ(rig.serial.flowControlNoneCalls, 1);
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(rig.f().LogLines().isEmpty());
}

TEST(GrblProtocol, StatusReportsOfBothFormsAndBrokenOnes) {
    struct Case {
        const char* answer;
        std::optional<Real> x, y;
    };
    const Case cases[] = {
        {"<Idle|MPos:1.000,-2.500,0.000|FS:0,0>\r\n", 1.0L, -2.5L},
        {"<Idle,MPos:1.000,-2.500,0.000,WPos:1.000,-2.500,0.000>\r\n", 1.0L, -2.5L},
        {"<Idle|WPos:+3.5,4,0>", 3.5L, 4.0L},
        {"<Idle|MPos:1.0x,2.000,0.000>", std::nullopt, 2.0L},  // a bad X keeps a good Y
        {"<Idle|MPos:1.000,2.000>", 1.0L, std::nullopt},       // no comma after Y
        {"<Idle|MPos:1.000>", std::nullopt, std::nullopt},     // no comma after X
        {"ok\r\n", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"<Idle|MPos:1e3,2,0>", std::nullopt, 2.0L},  // no exponent in a report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const StatusPosition p = parseStatusPosition(c.answer);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(GrblProtocol, MoveLineHasThreeDecimalsAndAPoint) {
    EXPECT_EQ(moveCommand("F400", 12.3456L, -4), "G90F400G0X12.346Y-4.000");
    EXPECT_EQ(moveCommand("F400", 0, 0.5L), "G90F400G0X0.000Y0.500");
    EXPECT_EQ(moveCommand("", -150.25L, 1234.0005L), "G90G0X-150.250Y1234.000");
}
