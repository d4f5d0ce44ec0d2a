// The command channel: what goes on the wire, how answers are judged, what
// the log shows; on the machine rig, without the window.
#include <gtest/gtest.h>

#include <optional>

#include "machine/grbl_protocol.h"
#include "support/machine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// The machine with an open port, connected, whose controller answers every
// line with `reply`.
struct Connected : ScriptedMachine {
    explicit Connected(QByteArray reply = "ok\r\n") {
        serial.onWrite = [this, reply](const QByteArray& b) {
            if (b.endsWith('\r')) serial.feed(reply);
        };
    }
};

struct AnswerCase {
    const char* reply;
    bool accepted;
    const char* logLine;
    int waitedMs;
};

}  // namespace

TEST(CommandChannel, JudgesAndLogsEveryAnswer) {
    const AnswerCase cases[] = {
        {"ok\r\n", true, "G0X1 ok", 100},
        {"\r\nok\r\n", true, "G0X1 ok", 100},
        // The line's answer is its first: what follows answers no line sent.
        {"ok\r\nerror:20\r\n", true, "G0X1 ok", 100},
        {"ok\r\nok\r\n", true, "G0X1 ok", 100},
        {"error:9\r\n", false, "G0X1 error:9", 100},
        {"[MSG:Caution: Unlocked]\r\nok\r\n", false, "G0X1 [MSG:Caution: Unlocked]ok", 100},
        // No answer: the wait goes on for 10 s, and the log shows a trailing
        // blank.
        {"", false, "G0X1 ", 10000},
        // An alarm: the controller drops the line, whose answer will not come.
        {"ALARM:3\r\n", false, "G0X1 ALARM:3", 100},
    };
    for (const AnswerCase& c : cases) {
        Connected rig(c.reply);
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(rig.channel.send("G0X1"), c.accepted);
        EXPECT_EQ(rig.serial.written, QByteArrayList{"G0X1\r"});
        EXPECT_EQ(rig.log, QStringList{c.logLine});
        // 100 ms at least, in 10 ms steps
        EXPECT_EQ(rig.clock.now, c.waitedMs);
        EXPECT_EQ(rig.clock.sleeps, c.waitedMs / 10);
    }
}

// The 10 s answer limit is read on the clock: when each 10 ms step of the
// wait takes 15 ms (the window's events run in it), the line is given up on
// once 10 s have passed, after 667 steps, not after 1000 steps and 15 s.
TEST(CommandChannel, AnswerLimitIsTenSecondsOnTheClock) {
    Connected rig("");
    rig.clock.onSleep = [&](int) { rig.clock.now += 5; };
    EXPECT_FALSE(rig.channel.send("G0X1"));
    EXPECT_EQ(rig.clock.now, 10005);
    EXPECT_EQ(rig.clock.sleeps, 667);
    EXPECT_EQ(rig.log, QStringList{"G0X1 "});
}

// What the controller says unasked is logged as it comes: its own messages
// as they are, stray bytes as an unknown line with every byte shown.
TEST(CommandChannel, UnaskedLinesAreLoggedAsTheyCome) {
    const struct {
        QByteArray received;
        QStringList log;
    } cases[] = {
        {"[MSG:Reset to continue]\r\n", {"[MSG:Reset to continue]"}},
        {"[MSG:Caution: Unlocked]\r\n", {"[MSG:Caution: Unlocked]"}},
        {"\x8a\xf3\\\x07q\r\n", {"CNC sent an unknown line: \\x8A\\xF3\\\\\\x07q"}},
        {"okay\r\nok\r\n", {"CNC sent an unknown line: okay"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received.toStdString());
        Connected rig;
        rig.serial.feed(c.received);
        rig.connection.read();
        EXPECT_EQ(rig.log, c.log);
    }
}

TEST(CommandChannel, NotConnectedWritesAndLogsNothing) {
    VirtualMachine<ScriptedSerial> rig;
    rig.serial.open(nullptr);
    rig.serial.feed("ok\r\n");
    EXPECT_FALSE(rig.channel.send("G0X1"));
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.connection.read(), QString());
    EXPECT_EQ(rig.serial.inbox, QByteArray("ok\r\n"));  // the port was not read
}

TEST(CommandChannel, ConnectedButPortClosedSendsNothing) {
    Connected rig;
    rig.serial.close();
    EXPECT_FALSE(rig.channel.send("G0X1"));
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_TRUE(rig.log.isEmpty());
}

// The controller answers every line once and in order: a late answer is
// waited for, and one that comes after its line was given up on is still
// that line's, never the next one's.
TEST(CommandChannel, LateAnswerIsTheLinesOwn) {
    Connected rig("");
    rig.clock.onSleep = [&](int) {
        if (rig.clock.now == 150) rig.serial.feed("ok\r\n");
        if (rig.clock.now == 10250) rig.serial.feed("error:20\r\n");  // the second line's, late
        if (rig.clock.now == 10280) rig.serial.feed("ok\r\n");        // the third line's
    };
    EXPECT_TRUE(rig.channel.send("G0X1"));
    EXPECT_EQ(rig.clock.now, 150);
    EXPECT_FALSE(rig.channel.send("G0X2"));  // given up on after 10 s
    EXPECT_EQ(rig.clock.now, 10150);
    EXPECT_TRUE(rig.channel.send("G0X3"));
    EXPECT_EQ(rig.clock.now, 10280);
    EXPECT_EQ(rig.log, (QStringList{"G0X1 ok", "G0X2 ", "G0X3 ok"}));
}

TEST(CommandChannel, RealTimeBytesGoOutAlone) {
    Connected rig;
    rig.connection.write("?");
    rig.connection.write(QByteArray(1, kSoftReset));
    EXPECT_EQ(rig.serial.written, (QByteArrayList{"?", "\x18"}));
    EXPECT_TRUE(rig.log.isEmpty());
}

// Opening reports nothing: CONNECT tells the operator.
TEST(CommandChannel, OpenFailureIsSilent) {
    VirtualMachine<ScriptedSerial> rig;
    rig.serial.openSucceeds = false;
    EXPECT_FALSE(rig.connection.open("ttyUSB7"));
    EXPECT_EQ(rig.serial.device(), "ttyUSB7");
    EXPECT_EQ(rig.serial.flowControlNoneCalls, 1);
    EXPECT_TRUE(rig.reports.isEmpty());
    EXPECT_TRUE(rig.log.isEmpty());
}

TEST(GrblProtocol, StatusReportsOfBothFormsAndBrokenOnes) {
    struct Case {
        const char* answer;
        std::optional<Real> x, y, z;
    };
    const Case cases[] = {
        {"<Idle|MPos:1.000,-2.500,0.000|FS:0,0>\r\n", 1.0L, -2.5L, 0.0L},
        {"<Idle,MPos:1.000,-2.500,-0.250,WPos:1.000,-2.500,0.000>\r\n", 1.0L, -2.5L, -0.25L},
        {"<Idle|WPos:+3.5,4,0>", 3.5L, 4.0L, 0.0L},
        {"<Run|MPos:3.5,4,-1.75|Bf:15,128>", 3.5L, 4.0L, -1.75L},
        // a bad X keeps a good Y
        {"<Idle|MPos:1.0x,2.000,0.000>", std::nullopt, 2.0L, 0.0L},
        {"<Idle|MPos:1.000,2.000>", 1.0L, std::nullopt, std::nullopt},  // no comma after Y
        {"<Idle|MPos:1.000,2.000,>", 1.0L, 2.0L, std::nullopt},         // no Z
        {"<Idle|MPos:1.000>", std::nullopt, std::nullopt, std::nullopt},  // no comma after X
        {"ok\r\n", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"<Idle|MPos:1e3,2,0>", std::nullopt, 2.0L, 0.0L},  // no exponent in a report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const StatusPosition p = parseStatusPosition(c.answer);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.z, c.z);
    }
}

// The speed a GRBL 1.1 report gives: the first number of FS (F without a
// spindle); none from 0.9's reports or a broken field.
TEST(GrblProtocol, SpeedOfAStatusReport) {
    struct Case {
        const char* answer;
        std::optional<Real> feed;
    };
    const Case cases[] = {
        {"<Run|MPos:1.000,-2.500,0.000|FS:300,1000>\r\n", 300.0L},
        {"<Run|MPos:1.000,-2.500,0.000|F:250.5|WCO:0.000,0.000,0.000>", 250.5L},
        {"<Jog|MPos:1.000,-2.500,0.000|FS:60,0|Ov:100,100,100>", 60.0L},
        {"<Idle|MPos:1.000,-2.500,0.000|FS:0,0>", 0.0L},
        {"<Run,MPos:1.000,-2.500,0.000,WPos:1.000,-2.500,0.000>", std::nullopt},
        {"<Run|MPos:1.000,-2.500,0.000|FS:x,0>", std::nullopt},
        {"ok\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(parseStatusFeed(QString::fromLatin1(c.answer)), c.feed);
    }
}

TEST(GrblProtocol, MoveLineHasThreeDecimalsAndAPoint) {
    EXPECT_EQ(moveCommand("F400", 12.3456L, -4), "G90F400G0X12.346Y-4.000");
    EXPECT_EQ(moveCommand("F400", 0, 0.5L), "G90F400G0X0.000Y0.500");
    EXPECT_EQ(moveCommand("", -150.25L, 1234.0005L), "G90G0X-150.250Y1234.000");
}
