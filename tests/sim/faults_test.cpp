// The simulated controller's faults on demand: a hard-limit alarm, a
// controller that stops carrying out lines, for good or for a while, a
// restart where it stands, and one answer that comes late.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "controller.h"

using grblsim::Controller;
using grblsim::Options;
using grblsim::Version;

namespace {

// Where the move below stands after 1 s: 3.472 mm up the ramp to 500 mm/min
// at 10 mm/s² (833 ms), then 167 ms at that rate.
constexpr double kAfterOneSecond = 125.0 / 36 + 25.0 / 18;

// Past the power-on banner, a 10 mm move at the 500 mm/min rapid rate under
// way (received line 1).
struct Moving {
    Controller c;
    explicit Moving(Options o = {}) : c(o) {
        c.takeOutput();
        c.receive("G90G0X10\r");
        c.advance(1000);  // about half way
        c.takeOutput();
    }
    std::string send(const std::string& bytes) {
        c.receive(bytes);
        return c.takeOutput();
    }
    void untilIdle() {
        while (c.stateName() == "Run") c.advance(c.msUntilNextEvent());
    }
};

}  // namespace

TEST(SimFaults, AlarmDropsMotionAndLocksUntilUnlocked) {
    Moving m;
    m.c.receive("G0X20\r");  // queued behind the move
    m.c.takeOutput();
    m.c.raiseAlarm(1);
    EXPECT_EQ(m.c.takeOutput(), "ALARM:1\r\n");
    EXPECT_EQ(m.c.stateName(), "Alarm");
    EXPECT_NEAR(m.c.machinePos().x, kAfterOneSecond, 1e-9);
    m.c.advance(5000);
    EXPECT_NEAR(m.c.machinePos().x, kAfterOneSecond, 1e-9);  // nothing queued is carried out
    EXPECT_EQ(m.send("G0X0\r"), "error:9\r\n");
    EXPECT_EQ(m.send("$X\r"), "[MSG:Caution: Unlocked]\r\nok\r\n");
    EXPECT_EQ(m.send("G0X0\r"), "ok\r\n");
    EXPECT_EQ(m.c.stateName(), "Run");
}

TEST(SimFaults, StalledControllerAnswersButNeverFinishes) {
    Moving m;
    m.c.setStalled(true);
    EXPECT_EQ(m.send("G0Y5\r"), "ok\r\n");  // the planner still has room
    m.c.advance(60000);
    EXPECT_EQ(m.c.stateName(), "Run");
    EXPECT_NEAR(m.c.machinePos().x, kAfterOneSecond, 1e-9);
    EXPECT_EQ(m.send("?").substr(0, 5), "<Run|");
    m.c.setStalled(false);
    m.c.advance(5000);
    EXPECT_EQ(m.c.stateName(), "Idle");
    EXPECT_DOUBLE_EQ(m.c.machinePos().y, 5);
}

namespace {

struct FreezeCase {
    const char* name;
    bool onLine;  // by the option on the line that arrives, else by freeze()
};

std::ostream& operator<<(std::ostream& os, const FreezeCase& fc) {
    return os << fc.name;
}

class SimFreeze : public ::testing::TestWithParam<FreezeCase> {};

}  // namespace

TEST_P(SimFreeze, HoldsTheMachineWhereItStandsThenGoesOn) {
    Options o;
    if (GetParam().onLine) {
        o.freezeOnLine = 2;
        o.freezeMs = 5000;
    }
    Moving m(o);
    EXPECT_EQ(m.send("G0Y5\r"), "ok\r\n");  // line 2: the planner still has room
    if (!GetParam().onLine) m.c.freeze(5000);
    m.c.advance(4999);
    // Standing: the move goes on from rest.
    EXPECT_EQ(m.send("?"), "<Run|MPos:4.861,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(m.send("G0Z1\r"), "ok\r\n");
    m.c.advance(1);  // the freeze lifts
    EXPECT_NEAR(m.c.machinePos().x, kAfterOneSecond, 1e-9);
    while (m.c.queuedBlocks() == 3) m.c.advance(m.c.msUntilNextEvent());  // the move's rest
    EXPECT_EQ(m.c.stateName(), "Run");
    EXPECT_DOUBLE_EQ(m.c.machinePos().x, 10);
    EXPECT_DOUBLE_EQ(m.c.machinePos().y, 0);
    m.untilIdle();
    EXPECT_EQ(m.send("?"), "<Idle|MPos:10.000,5.000,1.000|FS:0,0>\r\n");
}

INSTANTIATE_TEST_SUITE_P(SimFaults, SimFreeze,
                         ::testing::Values(FreezeCase{"OnALine", true},
                                           FreezeCase{"OnDemand", false}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct RebootCase {
    const char* name;
    Version version;
    bool onLine;  // by the option on the line that arrives, else by reboot()
    std::string banner;
    std::string status;  // the first report after the restart
    std::string modes;   // $G's report
};

std::ostream& operator<<(std::ostream& os, const RebootCase& rc) {
    return os << rc.name;
}

class SimReboot : public ::testing::TestWithParam<RebootCase> {};

}  // namespace

// The machine stands still in a dwell, with a work offset, G91 and the
// spindle on, and "M5" waits for the dwell to end when the power dips.
TEST_P(SimReboot, LosesTheLineInFlightAndTheWorkOffset) {
    const RebootCase& r = GetParam();
    Options o;
    o.version = r.version;
    if (r.onLine) o.rebootOnLine = 4;
    Controller c(o);
    ASSERT_EQ(c.takeOutput(), r.banner);
    c.receive("G0X4\n");  // 1265 ms: up at 10 mm/s², and at once down again
    c.advance(1265);
    c.receive("G92X0G91M3S1000\nG4P10\n");
    ASSERT_EQ(c.takeOutput(), "ok\r\nok\r\nok\r\n");
    ASSERT_EQ(c.stateName(), "Run");
    c.receive("M5\n");
    if (!r.onLine) {
        ASSERT_EQ(c.takeOutput(), "");  // still waiting for the dwell
        c.reboot();
    }
    EXPECT_EQ(c.takeOutput(), r.banner);
    c.advance(20000);
    EXPECT_EQ(c.takeOutput(), "");  // "M5" is never answered
    EXPECT_EQ(c.stateName(), "Idle");
    EXPECT_EQ(c.queuedBlocks(), 0u);
    EXPECT_FALSE(c.spindleOn());
    c.receive("?$G\n");
    EXPECT_EQ(c.takeOutput(), r.status + r.modes + "ok\r\n");
    c.receive("G0X1\n");
    EXPECT_EQ(c.takeOutput(), "ok\r\n");
    c.advance(633);
    EXPECT_DOUBLE_EQ(c.machinePos().x, 1);
    EXPECT_DOUBLE_EQ(c.workPos().x, 1);
}

namespace {

const RebootCase kReboot11{"",
                           Version::V11,
                           true,
                           "\r\nGrbl 1.1h ['$' for help]\r\n",
                           "<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n",
                           "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\n"};
const RebootCase kReboot09{"",
                           Version::V09,
                           true,
                           "\r\nGrbl 0.9j ['$' for help]\r\n",
                           "<Idle,MPos:0.000,0.000,0.000,WPos:0.000,0.000,0.000>\r\n",
                           "[G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\n"};

RebootCase named(RebootCase r, const char* name, bool onLine) {
    r.name = name;
    r.onLine = onLine;
    return r;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(SimFaults, SimReboot,
                         ::testing::Values(named(kReboot11, "OnALine", true),
                                           named(kReboot11, "OnDemand", false),
                                           named(kReboot09, "Grbl09OnALine", true),
                                           named(kReboot09, "Grbl09OnDemand", false)),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Every answer comes this much late already (0: none).
class SimLateAnswer : public ::testing::TestWithParam<int> {};

}  // namespace

// Line 2 is carried out at once but answered 3 s late; the lines behind it
// wait unread, and a status query is answered meanwhile.
TEST_P(SimLateAnswer, HoldsBackTheAnswersBehindIt) {
    Options o;
    o.replyDelayMs = GetParam();
    o.lateLine = 2;
    o.lateMs = 3000;
    Controller c(o);
    c.advance(o.replyDelayMs);
    ASSERT_EQ(c.takeOutput(), "\r\nGrbl 1.1h ['$' for help]\r\n");
    c.receive("G21\nG0X10\nG91\n$G\n?");
    c.advance(o.replyDelayMs);
    EXPECT_EQ(c.takeOutput(),
              "ok\r\n<Run|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(c.bufferedBytes(), 7u);  // "G91" and "$G"
    c.advance(2999);
    EXPECT_EQ(c.takeOutput(), "");
    EXPECT_DOUBLE_EQ(c.machinePos().x, 10);
    c.advance(1);
    EXPECT_EQ(c.takeOutput(), "ok\r\nok\r\n[GC:G0 G54 G17 G21 G91 G94 M5 M9 T0 F0 S0]\r\nok\r\n");
    EXPECT_EQ(c.bufferedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SimFaults, SimLateAnswer, ::testing::Values(0, 100), [](const auto& info) {
    return "ReplyDelay" + std::to_string(info.param);
});

// A limit trips as the firmware's does (measured on GRBL 1.1h with a soft
// limit): the alarm and "Reset to continue", then nothing at all until a
// reset, not even a status report; the reset answers the line that tripped
// it, the lines sent meanwhile are gone, and the controller stays locked.
TEST(SimFaults, LimitBlocksEverythingUntilTheReset) {
    for (const Version version : {Version::V11, Version::V09}) {
        const bool v11 = version == Version::V11;
        SCOPED_TRACE(v11 ? "1.1" : "0.9");
        Options o;
        o.version = version;
        o.limitOnLine = 2;
        o.limitAlarm = 2;
        Moving m(o);
        EXPECT_EQ(m.send("G0X20\r"), v11 ? "ALARM:2\r\n[MSG:Reset to continue]\r\n"
                                         : "ALARM: Hard limit\r\n[Reset to continue]\r\n");
        EXPECT_TRUE(m.c.blocked());
        EXPECT_EQ(m.send("M5\rG92X0Y0\r?"), "");
        m.c.advance(5000);
        EXPECT_EQ(m.c.takeOutput(), "");
        EXPECT_NEAR(m.c.machinePos().x, kAfterOneSecond, 1e-9);  // stopped where it tripped
        const std::string banner =
            v11 ? "\r\nGrbl 1.1h ['$' for help]\r\n" : "\r\nGrbl 0.9j ['$' for help]\r\n";
        const std::string lock =
            v11 ? "[MSG:'$H'|'$X' to unlock]\r\n" : "['$H'|'$X' to unlock]\r\n";
        EXPECT_EQ(m.send("\x18"), "ok\r\n" + banner + lock);
        EXPECT_FALSE(m.c.blocked());
        EXPECT_EQ(m.send("G0X0\r"), v11 ? "error:9\r\n" : "error: Alarm lock\r\n");
        EXPECT_EQ(m.c.log(), (std::vector<std::string>{"G90G0X10", "G0X20", "M5", "G92X0Y0", "[?]",
                                                       "[RESET]", "G0X0"}));
    }
}

// Stray bytes come as a line of their own just before the chosen line's
// answer, whatever the answer is.
TEST(SimFaults, NoiseLineBeforeTheChosenLinesAnswer) {
    Options o;
    o.noiseOnLine = 2;
    o.noise = "\x01zz\xfe";
    Moving m(o);
    EXPECT_EQ(m.send("G0X20\r"), "\x01zz\xfe\r\nok\r\n");
    EXPECT_EQ(m.send("G0X30\r"), "ok\r\n");
}
