// The simulated controller driven in process under its virtual clock.
#include "controller.h"
#include "serial_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using grblsim::Controller;
using grblsim::Options;
using grblsim::SerialLine;
using grblsim::Version;

namespace {

// Options with one or two fields changed, spelled out so that no field is
// left to a designated initializer's implicit default.
Options version(Version v) {
    Options o;
    o.version = v;
    return o;
}

const std::string kBanner11 = "\r\nGrbl 1.1h ['$' for help]\r\n";
const std::string kBanner09 = "\r\nGrbl 0.9j ['$' for help]\r\n";
const std::string kLock11 = "[MSG:'$H'|'$X' to unlock]\r\n";
const std::string kOk = "ok\r\n";

// GRBL's motion at its defaults (10 mm/s² on every axis, 500 mm/min): a move
// of `mm` from rest to rest along one axis at `mmPerMin`, in ms. Long enough,
// it ramps up to the rate, runs at it and ramps down (mm/v + v/a); too short
// for that, it turns back down at once (2 sqrt(mm/a)).
double restToRestMs(double mm, double mmPerMin = 500, double accel = 10) {
    const double v = mmPerMin / 60.0;
    return mm * accel >= v * v ? (mm / v + v / accel) * 1000.0 : 2000.0 * std::sqrt(mm / accel);
}

// A controller past its power-on banner, with a short way to talk to it.
class Sim : public ::testing::Test {
  protected:
    void start(Options o = {}) {
        c = std::make_unique<Controller>(o);
        c->takeOutput();
    }
    void SetUp() override { start(); }
    std::string send(const std::string& bytes) {
        c->receive(bytes);
        return c->takeOutput();
    }
    std::string after(double ms) {
        c->advance(ms);
        return c->takeOutput();
    }
    // Runs until the block under way has ended (the planner may take up a
    // changed plan before that: msUntilNextEvent stops there too).
    void untilBlockEnds() {
        const auto blocks = c->queuedBlocks();
        while (c->queuedBlocks() == blocks) after(c->msUntilNextEvent());
    }
    void untilIdle() {
        while (c->stateName() == "Run") after(c->msUntilNextEvent());
    }
    std::unique_ptr<Controller> c;
};

struct LineCase {
    std::string input;
    std::string answer;
};

std::ostream& operator<<(std::ostream& os, const LineCase& lc) {
    return os << "input \"" << lc.input << "\"";
}

class Lines : public Sim, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, AnswerExactly) {
    EXPECT_EQ(send(GetParam().input), GetParam().answer);
}

const std::string k79 = "G0X" + std::string(76, '1');  // exactly the firmware's line buffer
const std::string k80 = "G0X" + std::string(77, '1');

INSTANTIATE_TEST_SUITE_P(
    Sim, Lines,
    ::testing::Values(
        LineCase{"G21\n", "ok\r\n"}, LineCase{"\n", "ok\r\n"}, LineCase{"\r", "ok\r\n"},
        LineCase{"G21\r\n", "ok\r\nok\r\n"}, LineCase{"g90 g0 x1 y-2.5\n", "ok\r\n"},
        LineCase{"G90F400G0X12.346Y-4.000\n", "ok\r\n"}, LineCase{"G0X+1.5Y.5Z-.25\n", "ok\r\n"},
        LineCase{"G0 X1 (to the hole) ; comment\n", "ok\r\n"}, LineCase{"N10 G0 X1\n", "ok\r\n"},
        LineCase{"G1X1F100\n", "ok\r\n"}, LineCase{"F0\n", "ok\r\n"},
        LineCase{"G1X1\n", "error:22\r\n"}, LineCase{"G1F0X1\n", "error:22\r\n"},
        LineCase{"G90G91\n", "error:21\r\n"}, LineCase{"G20G21\n", "error:21\r\n"},
        LineCase{"M3M5\n", "error:21\r\n"}, LineCase{"G4P1G53\n", "error:21\r\n"},
        LineCase{"G0G1X1\n",
                 "error:24\r\n"},  // like the firmware: two motion commands conflict first
        LineCase{"G92G0X1\n", "error:24\r\n"}, LineCase{"G2X1\n", "error:20\r\n"},
        LineCase{"M8\n", "error:20\r\n"}, LineCase{"A1\n", "error:20\r\n"},
        LineCase{"G0X1E5\n", "error:20\r\n"},  // no exponent: E is a word of its own
        LineCase{"G1.5\n", "error:23\r\n"}, LineCase{"X1X2\n", "error:25\r\n"},
        LineCase{"G1F1F2\n", "error:25\r\n"}, LineCase{"G92\n", "error:26\r\n"},
        LineCase{"N99999999\n", "error:27\r\n"}, LineCase{"G4\n", "error:28\r\n"},
        LineCase{"G80G53X1\n", "error:30\r\n"}, LineCase{"G80X1\n", "error:31\r\n"},
        LineCase{"P1\n", "error:36\r\n"}, LineCase{"F-1\n", "error:4\r\n"},
        LineCase{"X\n", "error:2\r\n"}, LineCase{"X-\n", "error:2\r\n"},
        LineCase{"X1.2.3\n", "error:1\r\n"}, LineCase{"123\n", "error:1\r\n"},
        LineCase{k79 + "\n", "ok\r\n"}, LineCase{k80 + "\n", "error:11\r\n"},
        LineCase{"G0 X 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                 "1 1\n",
                 "ok\r\n"},
        LineCase{std::string(2000, ' ') + "G21\n",
                 "ok\r\n"},  // spaces take no room in the line buffer
        LineCase{"G0X1(" + std::string(100, 'c') + ")\n", "ok\r\n"}, LineCase{"$X\n", "ok\r\n"},
        LineCase{"$H\n", "error:5\r\n"}, LineCase{"$110=800\n", "ok\r\n"},
        LineCase{"$999=1\n", "error:3\r\n"}, LineCase{"$110=abc\n", "error:2\r\n"},
        LineCase{"$110=\n", "error:2\r\n"}, LineCase{"$110=-5\n", "error:4\r\n"},
        LineCase{"$G\n", "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n"},
        LineCase{"G91G20F10\n$G\n",
                 "ok\r\n[GC:G0 G54 G17 G20 G91 G94 M5 M9 T0 F10 S0]\r\nok\r\n"}));

TEST(SimGrbl09, ErrorsInWords) {
    const std::vector<LineCase> cases = {
        {"G1X1\n", "error: Undefined feed rate\r\n"},
        {"G90G91\n", "error: Modal group violation\r\n"},
        {"A1\n", "error: Unsupported command\r\n"},
        {"X\n", "error: Bad number format\r\n"},
        {"X1X2\n", "error: Invalid gcode ID:25\r\n"},
        {k80 + "\n", "error: Line overflow\r\n"},
        {"G21\n", "ok\r\n"},
    };
    for (const auto& lc : cases) {
        Controller c(version(Version::V09));
        EXPECT_EQ(c.takeOutput(), kBanner09);
        c.receive(lc.input);
        EXPECT_EQ(c.takeOutput(), lc.answer) << lc;
    }
}

TEST_F(Sim, RealtimeBytesAreTakenOutOfTheLine) {
    EXPECT_EQ(send("G0?X1\n"),
              "<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\nok\r\n");
    EXPECT_EQ(c->log(), (std::vector<std::string>{"[?]", "G0X1"}));
    EXPECT_EQ(send("!~\n"), kOk);
    EXPECT_EQ(c->log(), (std::vector<std::string>{"[?]", "G0X1", "[!]", "[~]", ""}));
}

TEST_F(Sim, SoftResetSendsBannerAndClearsModalStateButKeepsPosition) {
    ASSERT_EQ(send("G0X3\n"), kOk);
    after(restToRestMs(3));  // 1095 ms: up and at once down again
    ASSERT_EQ(send("G91G20G92X0F300M3S1000\n"), kOk);
    ASSERT_TRUE(c->spindleOn());
    EXPECT_EQ(send("G1X1"), "");  // a partial line, lost in the reset
    EXPECT_EQ(send("\x18"), kBanner11);
    EXPECT_FALSE(c->spindleOn());
    EXPECT_EQ(c->workPos().x, 3.0);
    EXPECT_EQ(c->machinePos().x, 3.0);
    EXPECT_EQ(send("$G\n"), "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n");
    EXPECT_EQ(send("?"), "<Idle|MPos:3.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(c->log().back(), "[?]");
    EXPECT_EQ(c->log()[c->log().size() - 3], "[RESET]");
}

struct AlarmTexts {
    Version version;
    std::string banner, alarm, lock, unlocked, lockedError;
};

class AlarmAfterReset : public Sim, public ::testing::WithParamInterface<AlarmTexts> {};

TEST_P(AlarmAfterReset, LocksUntilUnlocked) {
    const auto& t = GetParam();
    start(version(t.version));
    ASSERT_EQ(send("G0X10\n"), kOk);  // 2033 ms: 833 ms up to 500 mm/min, 367 at it, 833 down
    ASSERT_EQ(after(600), "");
    EXPECT_EQ(send("\x18"), t.alarm);
    EXPECT_EQ(c->stateName(), "Alarm");
    EXPECT_DOUBLE_EQ(c->machinePos().x, 1.8);  // a t² / 2 at 10 mm/s²
    EXPECT_EQ(after(499), "");
    EXPECT_EQ(after(1), t.banner + t.lock);
    EXPECT_EQ(send("G0X0\n"), t.lockedError);
    EXPECT_EQ(send("\n"), kOk);
    EXPECT_EQ(send("$X\n"), t.unlocked + kOk);
    EXPECT_EQ(c->stateName(), "Idle");
    EXPECT_EQ(send("$X\n"), kOk);
    EXPECT_EQ(send("G0X0\n"), kOk);
    EXPECT_DOUBLE_EQ(c->machinePos().x, 1.8);
    EXPECT_EQ(c->stateName(), "Run");
}

INSTANTIATE_TEST_SUITE_P(
    Sim, AlarmAfterReset,
    ::testing::Values(AlarmTexts{Version::V11, kBanner11, "ALARM:3\r\n", kLock11,
                                 "[MSG:Caution: Unlocked]\r\n", "error:9\r\n"},
                      AlarmTexts{Version::V09, kBanner09, "ALARM: Abort during cycle\r\n",
                                 "['$H'|'$X' to unlock]\r\n", "[Caution: Unlocked]\r\n",
                                 "error: Alarm lock\r\n"}));

TEST_F(Sim, ResetDuringFeedHoldDoesNotAlarm) {
    ASSERT_EQ(send("G0X10\n"), kOk);
    after(600);
    EXPECT_EQ(send("!"), "");
    EXPECT_EQ(c->stateName(), "Hold:0");
    EXPECT_EQ(after(1000), "");
    EXPECT_DOUBLE_EQ(c->machinePos().x, 1.8);
    EXPECT_EQ(send("\x18"), kBanner11);
    EXPECT_EQ(c->stateName(), "Idle");
    EXPECT_EQ(send("G0X0\n"), kOk);
}

TEST_F(Sim, HoldStopsMotionAndResumeContinues) {
    ASSERT_EQ(send("G1X10F300\n"), kOk);
    after(250);  // 0.3125 mm up the ramp
    send("!");
    EXPECT_TRUE(std::isinf(c->msUntilNextEvent()));
    after(5000);
    EXPECT_EQ(send("?"), "<Hold:0|MPos:0.312,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    send("~");
    EXPECT_EQ(c->stateName(), "Run");
    // The rest from a standstill again.
    EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(10 - 0.3125, 300), 1e-6);
    after(restToRestMs(10 - 0.3125, 300));
    EXPECT_EQ(c->stateName(), "Idle");
    EXPECT_DOUBLE_EQ(c->machinePos().x, 10.0);
}

TEST_F(Sim, StatusReportsBothForms) {
    struct Case {
        Version version;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {Version::V11,
         {"<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n",
          "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n",
          "<Idle|MPos:1.000,-2.000,0.000|FS:0,0|WCO:1.000,-2.000,0.000>\r\n",
          "<Run|MPos:1.050,-2.000,0.000|FS:60,1000>\r\n"}},
        {Version::V09,
         {"<Idle,MPos:0.000,0.000,0.000,WPos:0.000,0.000,0.000>\r\n",
          "<Idle,MPos:0.000,0.000,0.000,WPos:0.000,0.000,0.000>\r\n",
          "<Idle,MPos:1.000,-2.000,0.000,WPos:0.000,0.000,0.000>\r\n",
          "<Run,MPos:1.050,-2.000,0.000,WPos:0.050,0.000,0.000>\r\n"}},
    };
    for (const auto& k : cases) {
        start(version(k.version));
        std::vector<std::string> got;
        got.push_back(send("?"));
        got.push_back(send("?"));
        send("G0X1Y-2\n");
        after(1000);
        send("G92X0Y0\n");
        got.push_back(send("?"));
        send("M3S1000\nG1X3F600\n");
        after(100);  // 0.05 mm up the ramp, at 1 mm/s
        got.push_back(send("?"));
        EXPECT_EQ(got, k.reports);
    }
}

// The speed through the point where one queued move meets the next, as
// GRBL's planner allows it: at full speed straight on, slower round a corner
// (the junction deviation's circle, 0.010 mm at 10 mm/s²), not at all when
// the second move turns back; and standing at the end of what is queued.
TEST_F(Sim, JunctionSpeedsBetweenQueuedMoves) {
    const struct {
        const char* name;
        const char* second;
        double speed;  // mm/s when the first move ends
    } cases[] = {
        {"straight on", "X10", 5.0},
        // 90°: sin(45°) = 0.7071; along the corner's bisector 14.14 mm/s².
        {"corner", "X5Y5", std::sqrt(10 * std::sqrt(2.0) * 0.010 * std::sqrt(0.5) /
                                     (1 - std::sqrt(0.5)))},
        {"back", "X0", 0.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        start();
        ASSERT_EQ(send(std::string("G1X5F300\nG1") + k.second + "\n"), kOk + kOk);
        untilBlockEnds();
        EXPECT_NEAR(c->speedMmPerS(), k.speed, 1e-9);
        untilIdle();
        EXPECT_EQ(c->speedMmPerS(), 0.0);
    }
}

// A move that comes while the machine slows down for the end of its queue
// lets it speed up again, once the motion the firmware has already prepared
// (40 ms) has run out.
TEST_F(Sim, MoveThatComesWhileSlowingDownSpeedsItUpAgain) {
    ASSERT_EQ(send("G91G1X3F300\n"), kOk);  // 500 ms up to 5 mm/s, 100 ms at it, 500 ms down
    after(700);
    EXPECT_EQ(send("?"), "<Run|MPos:2.200,0.000,0.000|FS:240,0|WCO:0.000,0.000,0.000>\r\n");
    ASSERT_EQ(send("X3\n"), kOk);
    after(40);  // still slowing down
    EXPECT_EQ(send("?"), "<Run|MPos:2.352,0.000,0.000|FS:216,0>\r\n");
    after(50);  // speeding up again
    EXPECT_EQ(send("?"), "<Run|MPos:2.545,0.000,0.000|FS:246,0>\r\n");
    untilIdle();
    EXPECT_DOUBLE_EQ(c->machinePos().x, 6.0);
}

TEST_F(Sim, FeedMoveTakesItsTimeUnderTheVirtualClock) {
    ASSERT_EQ(send("G1X10F300\n"), kOk);  // ok once queued, not when done
    EXPECT_EQ(c->stateName(), "Run");
    // 500 ms up to 5 mm/s (1.25 mm), 1500 ms at it, 500 ms down.
    EXPECT_NEAR(c->msUntilNextEvent(), 2500, 1e-6);
    EXPECT_EQ(after(500), "");
    EXPECT_DOUBLE_EQ(c->machinePos().x, 1.25);
    EXPECT_EQ(send("?"), "<Run|MPos:1.250,0.000,0.000|FS:300,0|WCO:0.000,0.000,0.000>\r\n");
    EXPECT_EQ(after(1000), "");
    EXPECT_DOUBLE_EQ(c->machinePos().x, 6.25);
    EXPECT_EQ(send("?"), "<Run|MPos:6.250,0.000,0.000|FS:300,0>\r\n");
    after(750);  // half way down: 2.5 mm/s
    EXPECT_EQ(send("?"), "<Run|MPos:9.688,0.000,0.000|FS:150,0>\r\n");
    after(249);
    EXPECT_EQ(c->stateName(), "Run");
    after(1);
    EXPECT_EQ(c->stateName(), "Idle");
    EXPECT_DOUBLE_EQ(c->machinePos().x, 10.0);
    EXPECT_DOUBLE_EQ(c->nowMs(), 2500);
    EXPECT_TRUE(std::isinf(c->msUntilNextEvent()));
    after(c->msUntilNextEvent());  // nothing pending: the clock stays put
    EXPECT_DOUBLE_EQ(c->nowMs(), 2500);
}

TEST_F(Sim, RapidMoveUsesTheRapidRate) {
    Options o;
    o.rapidMmPerMin = 1200;
    start(o);
    ASSERT_EQ(send("G0X100\n"), kOk);  // 2 s up to 20 mm/s, 3 s at it, 2 s down
    EXPECT_NEAR(c->msUntilNextEvent(), 7000, 1e-6);
    untilIdle();
    // Along a diagonal each axis takes its share: 25 mm/s and 12.5 mm/s² along
    // X3 Y4 keep X and Y within their 20 mm/s and 10 mm/s². 5 mm at that:
    // up and at once down again, 2 sqrt(5 / 12.5) s.
    ASSERT_EQ(send("G0X103Y4\n"), kOk);
    EXPECT_NEAR(c->msUntilNextEvent(), 2000 * std::sqrt(0.4), 1e-6);
    EXPECT_EQ(send("G4P0.5\n"), kOk);  // dwell is queued behind it
    untilBlockEnds();
    EXPECT_EQ(c->stateName(), "Run");
    EXPECT_DOUBLE_EQ(c->msUntilNextEvent(), 500);
    after(500);
    EXPECT_EQ(c->stateName(), "Idle");
}

TEST_F(Sim, RapidRunsAtTheRapidRateWhateverFSaysAndFOnlySetsTheFeed) {
    for (const char* feed : {"F100", "F5000"}) {
        start();
        ASSERT_EQ(send(std::string("G0X10") + feed + "\n"), kOk);
        EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(10), 1e-6) << feed;  // at 500 mm/min
        after(1000);  // 3.472 mm up the ramp, then 167 ms at 500 mm/min
        EXPECT_EQ(send("?"), "<Run|MPos:4.861,0.000,0.000|FS:500,0|WCO:0.000,0.000,0.000>\r\n")
            << feed;
        untilIdle();
        ASSERT_EQ(send("G1X0\n"), kOk);  // the F of the rapid line is the feed of G1
        // F5000 is more than the axis's 500 mm/min: the machine's rate caps it.
        EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(10, feed == std::string("F100") ? 100 : 500),
                    1e-6)
            << feed;
    }
}

TEST_F(Sim, FullPlannerHoldsBackOkAndEveryLineAfterIt) {
    std::string lines = "G91F6000\n";
    for (int i = 0; i < 16; ++i) lines += "G1X1\n";
    lines += "G90\n";
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += kOk;  // G91F6000 and 15 moves
    EXPECT_EQ(send(lines), expected);
    EXPECT_EQ(c->queuedBlocks(), Controller::kPlannerSlots);
    EXPECT_EQ(c->waitingLines(), 2u);
    // Real-time bytes are still served while the lines wait.
    EXPECT_EQ(send("?"), "<Run|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    // The first millimetre from rest at 10 mm/s²: sqrt(2 / 10) s.
    EXPECT_EQ(after(447), "");
    EXPECT_EQ(after(1), "ok\r\nok\r\n");
    EXPECT_EQ(c->waitingLines(), 0u);
    untilIdle();
    EXPECT_DOUBLE_EQ(c->machinePos().x, 16.0);
    EXPECT_EQ(c->stateName(), "Idle");
}

TEST_F(Sim, ResetDropsQueuedMotionAndWaitingLinesUnanswered) {
    std::string lines = "G91F6000\n";
    for (int i = 0; i < 17; ++i) lines += "G1X1\n";
    send(lines);
    ASSERT_EQ(c->waitingLines(), 2u);
    after(400);
    EXPECT_EQ(send("\x18"), "ALARM:3\r\n");
    EXPECT_EQ(c->queuedBlocks(), 0u);
    EXPECT_EQ(c->waitingLines(), 0u);
    EXPECT_EQ(after(1000), kBanner11 + kLock11);
    EXPECT_DOUBLE_EQ(c->machinePos().x, 0.8);  // 400 ms up the ramp
    EXPECT_EQ(c->stateName(), "Alarm");
}

struct SpindleCase {
    std::string setup;
    std::string line;
    bool waits;
};

std::ostream& operator<<(std::ostream& os, const SpindleCase& sc) {
    return os << sc.setup << " then " << sc.line;
}

class SpindleSync : public Sim, public ::testing::WithParamInterface<SpindleCase> {};

TEST_P(SpindleSync, SpindleCommandsWaitForQueuedMotion) {
    const auto& p = GetParam();
    if (!p.setup.empty()) {
        ASSERT_EQ(send(p.setup), kOk);
    }
    const bool wasOn = c->spindleOn();
    const double wasSpeed = c->spindleSpeed();
    ASSERT_EQ(send("G1X10F600\n"), kOk);
    EXPECT_EQ(send(p.line), p.waits ? "" : kOk);
    if (p.waits) {
        EXPECT_EQ(c->spindleOn(), wasOn);
        EXPECT_EQ(c->spindleSpeed(), wasSpeed);
    }
    EXPECT_EQ(after(restToRestMs(10) - 1), "");
    EXPECT_EQ(after(1), p.waits ? kOk : "");
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SpindleSync,
    ::testing::Values(
        SpindleCase{"", "M3S1000\n", true}, SpindleCase{"", "M4\n", true},
        SpindleCase{"M3S1000\n", "M5\n", true}, SpindleCase{"M3S1000\n", "M4\n", true},
        SpindleCase{"M3S1000\n", "S2000\n", true},
        SpindleCase{"M3S1000\n", "G1X20S2000\n", true},  // the new speed before the move
        SpindleCase{"M3S1000\n", "M5S0\n", true},
        // The state it already has is no change: the firmware takes it at once.
        SpindleCase{"M3S1000\n", "M3\n", false}, SpindleCase{"M3S1000\n", "M3S1000\n", false},
        SpindleCase{"", "M5\n", false}, SpindleCase{"M3S1000\n", "S1000\n", false},
        SpindleCase{"", "S2000\n", false}, SpindleCase{"", "G0X1\n", false}));

TEST_F(Sim, SpindleStateFollowsItsLines) {
    send("S12000M3\n");
    EXPECT_TRUE(c->spindleOn());
    EXPECT_EQ(c->spindleSpeed(), 12000);
    send("M5\n");
    EXPECT_FALSE(c->spindleOn());
    EXPECT_EQ(c->spindleSpeed(), 0);
}

TEST_F(Sim, G53MovesInMachineCoordinatesForItsLineOnly) {
    send("G0X5\n");
    untilIdle();
    ASSERT_EQ(send("G92X0Y0Z0\n"), kOk);
    ASSERT_EQ(send("G53G0X1\nG0X1\nG91G53G0Z2\nG0X1\n"), "ok\r\nok\r\nok\r\nok\r\n");
    std::vector<double> xs;
    for (int i = 0; i < 4; ++i) {
        untilBlockEnds();
        xs.push_back(c->machinePos().x);
    }
    EXPECT_EQ(xs, (std::vector<double>{1, 6, 6, 7}));
    EXPECT_DOUBLE_EQ(c->machinePos().z, 2.0);
    EXPECT_DOUBLE_EQ(c->workPos().x, 2.0);
}

TEST_F(Sim, OffsetAndRelativeMovesCountFromThePlannerPosition) {
    // Nothing has moved yet when the later lines are read: they must build on
    // where the queued motion ends, not on where the machine stands.
    ASSERT_EQ(send("G0X10\nG92X0\nG91G0X1\nG90G0Y2\n"), "ok\r\nok\r\nok\r\nok\r\n");
    EXPECT_DOUBLE_EQ(c->workPos().x, -10.0);
    while (c->stateName() == "Run") after(c->msUntilNextEvent());
    EXPECT_DOUBLE_EQ(c->machinePos().x, 11.0);
    EXPECT_DOUBLE_EQ(c->machinePos().y, 2.0);
    EXPECT_DOUBLE_EQ(c->workPos().x, 1.0);
    EXPECT_EQ(send("?"), "<Idle|MPos:11.000,2.000,0.000|FS:0,0|WCO:10.000,0.000,0.000>\r\n");
    EXPECT_EQ(send("G92.1\n?"),
              "ok\r\n<Idle|MPos:11.000,2.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
}

TEST_F(Sim, MaxRateSettingsSetTheRapidRateAndShowInTheList) {
    ASSERT_EQ(send("$110=1200\n$111=1200\n"), "ok\r\nok\r\n");
    send("G0X100\n");
    EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(100, 1200), 1e-6);  // 7 s
    untilIdle();
    send("G0Z10\n");  // $112 still holds Z at 500 mm/min
    EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(10, 500), 1e-6);
    untilIdle();
    ASSERT_EQ(send("$112=1200\n$122=20\n"), "ok\r\nok\r\n");
    send("G0Z110\n");
    EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(100, 1200, 20), 1e-6);  // 6 s
    const std::string list = send("$$\n");
    EXPECT_NE(list.find("\r\n$110=1200.000\r\n$111=1200.000\r\n$112=1200.000\r\n$120=10.000\r\n"
                        "$121=10.000\r\n$122=20.000\r\n"),
              std::string::npos);
    EXPECT_TRUE(list.starts_with("$0=10\r\n$1=25\r\n"));
    EXPECT_TRUE(list.ends_with("$132=200.000\r\nok\r\n"));
}

TEST_F(Sim, OffsetsListAndWorkPositionReports) {
    send("G0X2\n");
    after(1000);
    send("G92X0.5\n?");
    EXPECT_EQ(send("$#\n"),
              "[G54:0.000,0.000,0.000]\r\n[G55:0.000,0.000,0.000]\r\n[G56:0.000,0.000,0.000]\r\n"
              "[G57:0.000,0.000,0.000]\r\n[G58:0.000,0.000,0.000]\r\n[G59:0.000,0.000,0.000]\r\n"
              "[G28:0.000,0.000,0.000]\r\n[G30:0.000,0.000,0.000]\r\n[G92:1.500,0.000,0.000]\r\n"
              "[TLO:0.000]\r\n[PRB:0.000,0.000,0.000:0]\r\nok\r\n");
    EXPECT_EQ(send("$10=0\n?"), "ok\r\n<Idle|WPos:0.500,0.000,0.000|FS:0,0>\r\n");
}

TEST_F(Sim, FarMovesStillReportInFull) {
    const std::string far = "1267650600228229401496703205376";  // 2^100, exact in a double
    ASSERT_EQ(send("G92X" + far + "Y0.0001\n?"),
              "ok\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:-" + far + ".000,0.000,0.000>\r\n");
}

TEST_F(Sim, InchLinesMoveInMillimetres) {
    send("G20G1X1F10\n");  // 25.4 mm at 254 mm/min
    EXPECT_NEAR(c->msUntilNextEvent(), restToRestMs(25.4, 254), 1e-6);
    untilIdle();
    EXPECT_DOUBLE_EQ(c->machinePos().x, 25.4);
}

TEST_F(Sim, FiftyHoleJobRunsToTheEnd) {
    std::vector<std::string> job = {"G21G90F100M3S10000", "G0Z1"};
    for (int i = 0; i < 50; ++i) {
        job.push_back("G0X" + std::to_string(i * 2) + "Y" + std::to_string(i % 5));
        job.push_back("G1Z-1.5");
        job.push_back("G0Z1");
    }
    job.push_back("M5");
    // Send a line, wait for its answer: the simplest host there is.
    int oks = 0;
    for (const auto& line : job) {
        c->receive(line + "\n");
        std::string answer = c->takeOutput();
        for (int guard = 0; answer.empty() && guard < 1000; ++guard)
            answer = after(c->msUntilNextEvent());
        oks += answer == kOk;
    }
    EXPECT_EQ(oks, static_cast<int>(job.size()));
    EXPECT_EQ(c->stateName(), "Idle");
    EXPECT_FALSE(c->spindleOn());
    EXPECT_DOUBLE_EQ(c->machinePos().x, 98.0);
    EXPECT_DOUBLE_EQ(c->machinePos().z, 1.0);
    EXPECT_EQ(c->log().size(), job.size());
}

// --- status queries that arrive together ---

struct QueryCase {
    std::vector<std::string> reads;  // what arrives, one element per read
    std::string answer;
};

std::ostream& operator<<(std::ostream& os, const QueryCase& q) {
    os << "reads";
    for (const auto& r : q.reads) os << " \"" << r << "\"";
    return os;
}

class StatusQueries : public Sim, public ::testing::WithParamInterface<QueryCase> {};

const std::string kRun = "<Run|MPos:1.250,0.000,0.000|FS:300,0>\r\n";
const std::string kHold = "<Hold:0|MPos:1.250,0.000,0.000|FS:0,0>\r\n";

// The firmware only raises a flag for "?" and builds the report when it next
// looks at its flags: queries that come in together get one report.
TEST_P(StatusQueries, TogetherGetOneReport) {
    ASSERT_EQ(send("G1X10F600\n"), kOk);
    after(500);
    ASSERT_FALSE(send("?").empty());  // the first report carries the offset
    std::string got;
    for (const auto& r : GetParam().reads) got += send(r);
    EXPECT_EQ(got, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Sim, StatusQueries,
    ::testing::Values(QueryCase{{"??"}, kRun}, QueryCase{{"????"}, kRun},
                      QueryCase{{"?", "?"}, kRun + kRun},
                      QueryCase{{"?G4?P0\n"}, kRun + kOk},  // one report, before the line's ok
                      QueryCase{{"?\n?"}, kRun + kOk + kRun}, QueryCase{{"?!?"}, kRun + kHold}));

// --- the receive buffer ---

// A long move, then a spindle start that waits for it: the firmware's main
// loop stands still and whatever comes next stays in its receive buffer.
const std::string kStall = "G1X10F600\nM3S1000\n";

TEST_F(Sim, ReceiveBufferTakesNoMoreThanItsBytesWhileALineWaits) {
    std::string flood;
    for (int i = 0; i < 40; ++i) flood += "G0X1\n";
    // 25 whole lines and "G0X" of the 26th fill the 128 bytes.
    EXPECT_EQ(c->receive(kStall + flood), kStall.size() + Controller::kRxBufferBytes);
    EXPECT_EQ(c->bufferedBytes(), Controller::kRxBufferBytes);
    EXPECT_EQ(c->waitingLines(), 26u);  // the spindle line and 25 behind it
    EXPECT_EQ(c->takeOutput(), kOk);    // only the move is answered
    EXPECT_EQ(c->receive("1\n"), 0u);
    // Real-time bytes and extended ASCII never take room.
    EXPECT_EQ(c->receive("?\xff"), 2u);
    EXPECT_EQ(c->takeOutput(), "<Run|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    // The move ends, the spindle starts and the waiting lines go through:
    // the first G0X1 moves, so its followers find the planner position at 1.
    c->advance(restToRestMs(10));
    std::string oks;
    for (int i = 0; i < 26; ++i) oks += kOk;
    EXPECT_EQ(c->takeOutput(), oks);
    EXPECT_EQ(c->bufferedBytes(), 0u);
    EXPECT_EQ(c->receive("1\n"), 2u);
    EXPECT_EQ(c->takeOutput(), kOk);
    std::vector<std::string> expected = {"G1X10F600", "M3S1000"};
    expected.insert(expected.end(), 25, "G0X1");
    expected.push_back("[?]");
    expected.push_back(
        "G0X\xff"
        "1");
    EXPECT_EQ(c->log(), expected);
}

TEST_F(Sim, ReceiveBufferCountsEveryByteItHolds) {
    struct Case {
        std::string line;
        std::size_t bytes;  // room it takes behind a waiting line
    };
    const std::vector<Case> cases = {
        {"G21\n", 4},    {"G0 X1 (to the hole) ; comment\r", 30},  // spaces and comments take room
        {"\n", 1},       {"G21\xfe\xff\n", 4},                     // extended ASCII does not
        {"G?2!1~\n", 4},                                           // nor do the real-time bytes
    };
    for (const auto& k : cases) {
        start();
        c->receive(kStall);
        ASSERT_EQ(c->receive(k.line), k.line.size()) << k.line;
        EXPECT_EQ(c->bufferedBytes(), k.bytes) << k.line;
    }
    // Nothing waits, nothing is held: the main loop reads as fast as bytes come.
    start();
    const std::string longLine = std::string(500, ' ') + "G21\n";
    EXPECT_EQ(c->receive(longLine + longLine), 2 * longLine.size());
    EXPECT_EQ(c->bufferedBytes(), 0u);
}

TEST_F(Sim, ResetRoutineHoldsNoMoreThanTheBufferAndDropsIt) {
    ASSERT_EQ(send("G0X10\n"), kOk);
    after(600);
    ASSERT_EQ(send("\x18"), "ALARM:3\r\n");
    std::string flood;
    for (int i = 0; i < 40; ++i) flood += "G0X1\n";
    EXPECT_EQ(c->receive(flood), Controller::kRxBufferBytes);
    EXPECT_EQ(after(500), kBanner11 + kLock11);  // the lines went with the reset
    EXPECT_EQ(c->bufferedBytes(), 0u);
    EXPECT_EQ(send("G0X1\n$X\n"), "error:9\r\n[MSG:Caution: Unlocked]\r\nok\r\n");
}

// The host floods the line at 9,400 lines a second for 30 s of simulated
// time, through a link whose buffer holds 4 kB (its writes block when full).
// The controller never holds more than its buffer, and every line arrives
// once, in order, and is answered.
TEST(SimFlood, StaysBoundedAndLosesNothing) {
    Controller c;
    c.takeOutput();
    SerialLine line(c);
    constexpr std::size_t kLinkBytes = 4096;
    constexpr double kLinesPerMs = 9.4;
    std::vector<std::string> sent;
    std::size_t oks = 0;
    std::size_t maxHeld = 0;
    std::size_t maxWaitingLines = 0;
    std::size_t maxOnTheLine = 0;
    double offered = 0;
    auto nextLine = [&] {
        const std::size_t n = sent.size();
        // Short moves that fill the planner, and now and then a spindle
        // change that stops the main loop until the motion has ended.
        if (n % 500 == 250) return std::string(n % 1000 == 250 ? "M3S1000" : "M5");
        return "N" + std::to_string(n % 10000) + "G91G1X0.1F600" + (n % 7 == 0 ? " (hole)" : "");
    };
    auto collect = [&] {
        const std::string out = c.takeOutput();
        for (std::size_t at = out.find("ok\r\n"); at != std::string::npos;
             at = out.find("ok\r\n", at + 1))
            ++oks;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
    };
    for (int ms = 0; ms < 30000; ++ms) {
        for (offered += kLinesPerMs; offered >= 1; offered -= 1) {
            if (line.waitingBytes() >= kLinkBytes) break;  // the writer blocks
            sent.push_back(nextLine());
            line.write(sent.back() + "\n");
            if (sent.size() % 100 == 0) line.write("?");
        }
        offered = std::min(offered, kLinesPerMs);
        line.advance(1);
        collect();
        maxHeld = std::max(maxHeld, c.bufferedBytes());
        maxWaitingLines = std::max(maxWaitingLines, c.waitingLines());
        maxOnTheLine = std::max(maxOnTheLine, line.waitingBytes());
    }
    for (int guard = 0; guard < 100000 && (line.waitingBytes() > 0 || c.stateName() != "Idle");
         ++guard) {
        line.advance(10);
        collect();
    }
    EXPECT_EQ(maxHeld, Controller::kRxBufferBytes);
    EXPECT_LE(maxWaitingLines, Controller::kRxBufferBytes / 2);
    EXPECT_LE(maxOnTheLine, kLinkBytes + 32);
    // The machine ran flat out: 12 ms a move at 500 mm/min, the moves run
    // into each other at speed, and each spindle change costs a stop and
    // a new start (about 1.7 s at 10 mm/s²).
    EXPECT_GT(sent.size(), 1600u);
    std::vector<std::string> received;
    for (const auto& entry : c.log())
        if (entry != "[?]") received.push_back(entry);
    ASSERT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_EQ(oks, sent.size());
}

TEST(SimLine, RealTimeBytesGoAheadOfStuckLinesAndAResetDropsThem) {
    Controller c;
    c.takeOutput();
    SerialLine line(c);
    std::string flood;
    for (int i = 0; i < 40; ++i) flood += "G0X1\n";
    line.write(kStall + flood);
    EXPECT_EQ(c.takeOutput(), kOk);
    EXPECT_EQ(line.waitingBytes(), flood.size() - Controller::kRxBufferBytes);
    c.advance(500);
    line.write("!?");
    EXPECT_EQ(c.stateName(), "Hold:0");
    EXPECT_EQ(c.takeOutput(), "<Hold:0|MPos:1.250,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    line.write("~");
    EXPECT_EQ(c.stateName(), "Run");
    EXPECT_EQ(line.waitingBytes(), flood.size() - Controller::kRxBufferBytes);
    // STOP: the reset goes ahead too, and what was sent before it and never
    // found room is gone, as the firmware empties its buffer.
    line.write("G0X2\n\x18$X\n");
    EXPECT_EQ(c.takeOutput(), "ALARM:3\r\n");
    EXPECT_EQ(line.waitingBytes(), 0u);
    line.advance(500);
    EXPECT_EQ(c.takeOutput(), kBanner11 + kLock11);  // "$X" came during the reset routine
    line.write("$X\n");
    EXPECT_EQ(c.takeOutput(), "[MSG:Caution: Unlocked]\r\nok\r\n");
    EXPECT_DOUBLE_EQ(c.machinePos().x, 1.25);
    EXPECT_EQ(c.log().back(), "$X");
    EXPECT_EQ(std::count(c.log().begin(), c.log().end(), "G0X2"), 0);
}

// --- faults on demand ---

TEST(SimFaults, SilentControllerAnswersNothingUntilToldOtherwise) {
    Options o;
    o.silent = true;
    Controller c(o);
    c.receive("\x18G21\n?");
    c.advance(10000);
    EXPECT_EQ(c.takeOutput(), "");
    EXPECT_EQ(c.log(), (std::vector<std::string>{"[RESET]", "G21", "[?]"}));
    c.setSilent(false);
    c.receive("G21\n");
    EXPECT_EQ(c.takeOutput(), kOk);
}

TEST(SimFaults, EveryAnswerComesLate) {
    Options o;
    o.replyDelayMs = 100;
    Controller c(o);
    EXPECT_EQ(c.takeOutput(), "");
    EXPECT_DOUBLE_EQ(c.msUntilNextEvent(), 100);
    c.advance(99);
    EXPECT_EQ(c.takeOutput(), "");
    c.advance(1);
    EXPECT_EQ(c.takeOutput(), kBanner11);
    c.receive("G21\n?");
    c.advance(99);
    EXPECT_EQ(c.takeOutput(), "");
    c.advance(1);
    EXPECT_EQ(c.takeOutput(),
              "ok\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
}

TEST(SimFaults, StartsLocked) {
    Options o;
    o.startLocked = true;
    Controller c(o);
    EXPECT_EQ(c.takeOutput(), kBanner11 + kLock11);
    EXPECT_EQ(c.stateName(), "Alarm");
    c.receive("G0X1\n?");
    EXPECT_EQ(c.takeOutput(),
              "error:9\r\n<Alarm|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n");
    c.receive("\x18");  // a reset does not lift the lock
    EXPECT_EQ(c.takeOutput(), kBanner11 + kLock11);
    c.receive("$X\nG0X1\n");
    EXPECT_EQ(c.takeOutput(), "[MSG:Caution: Unlocked]\r\nok\r\nok\r\n");
}

TEST(SimFaults, ErrorOnAChosenLineCountingEveryLine) {
    Options o;
    o.errorOnLine = 3;
    o.errorCode = 22;
    Controller c(o);
    c.takeOutput();
    c.receive("G21\n\nG91\nG0X1\n$G\n");
    EXPECT_EQ(c.takeOutput(),
              "ok\r\nok\r\nerror:22\r\nok\r\n[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n");
}

TEST(SimFaults, GarbageAtStartAndOnDemand) {
    Options o;
    o.garbageAtStart = std::string("\xff\x00zz", 4);
    Controller c(o);
    EXPECT_EQ(c.takeOutput(), kBanner11 + std::string("\xff\x00zz", 4));
    c.receive("G21\n");
    c.injectOutput("#!junk");
    EXPECT_EQ(c.takeOutput(), "ok\r\n#!junk");
}

}  // namespace
