// The link to the controller on its own, without a window: the simulated
// controller behind the port, its time driven by the link's waits.
#include <gtest/gtest.h>

#include <functional>

#include "machine/grbl_link.h"
#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

namespace {

// The link's owner: connected until the test says otherwise, a wait that runs
// the controller's time in 10 ms steps, and `during`, which acts in every step
// as the operator's clicks do in the window's event pumps.
struct LinkRig {
    SimSerial serial;
    bool connected = true;
    bool stopped = false;
    int waitedMs = 0;  // nominal: 10 ms a step
    // The owner's clock, and what each 10 ms step takes on it (the events
    // the window runs in a step make it longer).
    qint64 clockMs = 0;
    int stepMs = 10;
    QStringList alarms;
    QStringList restarted;  // banners taken for a restart of the controller's own
    QStringList said;       // the controller's own words, as they came
    QStringList noise;  // lines that were none of GRBL's
    int noProgress = 0;  // times the link said the busy machine does not move
    std::function<void()> during;
    GrblLink link{serial,
                  {.wait =
                       [this](int ms) {
                           for (int step = 0; step < ms; step += 10) {
                               waitedMs += 10;
                               clockMs += stepMs;
                               serial.advance(10);
                               if (during) during();
                           }
                       },
                   .connected = [this] { return connected; },
                   .stopped = [this] { return stopped; },
                   .alarmed = [this](const QString& alarm) { alarms << alarm; },
                   .restarted = [this](const QString& banner) { restarted << banner; },
                   .noProgress = [this] { ++noProgress; },
                   .now = [this] { return clockMs; },
                   .said = [this](const QString& line) { said << line; },
                   .noise = [this](const QString& line) { noise << line; }}};

    explicit LinkRig(grblsim::Options options = {}) : serial(options) {
        serial.setDevice(QStringLiteral("ttyUSB0"));
        serial.open(nullptr);
    }
    // Status queries the controller received.
    int queries() const {
        int n = 0;
        for (const std::string& line : serial.sim.log()) n += line == "[?]";
        return n;
    }
    // Sends a move and lets it run for `ms` without looking.
    void startMove(const QString& line, int ms = 0) {
        ASSERT_TRUE(link.send(line).accepted);
        serial.advance(ms);
        serial.logStart = serial.sim.log().size();
        waitedMs = 0;
    }
};

// 3.6 mm at the simulator's rapid rate, too short to reach it: 600 ms up at
// 10 mm/s² (to 6 mm/s at 1.8 mm), 600 ms down again, 1200 ms in all.
const QString kMove = QStringLiteral("G90F400G0X3.600Y0.000");

}  // namespace

TEST(GrblLink, SendWritesTheLineAndJudgesWhatCameWithin100Ms) {
    grblsim::Options rejects;
    rejects.errorOnLine = 1;
    grblsim::Options locked;
    locked.startLocked = true;
    grblsim::Options silent;
    silent.silent = true;
    const struct {
        const char* name;
        grblsim::Options options;
        const char* line;
        const char* answer;
        bool accepted;
        int waitedMs;
    } cases[] = {
        {"ok", {}, "G21F200M5", "ok\r\n", true, 100},
        {"error", rejects, "G21F200M5", "error:20\r\n", false, 100},
        {"alarm lock", locked, "G0X1", "error:9\r\n", false, 100},
        // The unlock message comes before the "ok": not accepted as it stands.
        {"unlock", locked, "$X", "[MSG:Caution: Unlocked]\r\nok\r\n", false, 100},
        // The answer is waited for 10 s, then the line is given up on.
        {"silent", silent, "G21F200M5", "", false, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig(c.options);
        const GrblLink::Answer a = rig.link.send(c.line);
        EXPECT_TRUE(a.sent);
        EXPECT_EQ(a.text, c.answer);
        EXPECT_EQ(a.accepted, c.accepted);
        EXPECT_EQ(rig.serial.lines(), QStringList{c.line});
        EXPECT_EQ(rig.waitedMs, c.waitedMs);
    }
}

TEST(GrblLink, NothingGoesOutOrIsReadUnlessConnectedWithAnOpenPort) {
    for (const bool hostConnected : {false, true}) {
        SCOPED_TRACE(hostConnected ? "port closed" : "not connected");
        LinkRig rig;
        rig.connected = hostConnected;
        if (hostConnected) rig.serial.close();
        EXPECT_TRUE(rig.link.gone());
        EXPECT_FALSE(rig.link.send("G0X1").sent);
        EXPECT_FALSE(rig.link.send("G0X1").sent);
        EXPECT_EQ(rig.link.streamStatus(), QString());
        EXPECT_TRUE(rig.serial.sim.log().empty());
        EXPECT_EQ(rig.waitedMs, 0);
    }
    // A host that does not count itself connected leaves the port unread.
    LinkRig rig;
    rig.connected = false;
    rig.serial.sim.injectOutput("ok\r\n");
    EXPECT_EQ(rig.link.read(), QString());
    rig.connected = true;
    EXPECT_EQ(rig.link.read(), "ok\r\n");
}

// On a slow link each line waits for its own answer, and the status report
// that came first is no part of it.
TEST(GrblLink, LateOkIsTheLinesOwn) {
    LinkRig rig;
    rig.serial.replyLagMs = 150;
    rig.link.write("?");
    const GrblLink::Answer first = rig.link.send("G0X1");
    EXPECT_EQ(first.text, "ok\r\n");
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(rig.waitedMs, 150);
    const GrblLink::Answer second = rig.link.send("G0X2");
    EXPECT_EQ(second.text, "ok\r\n");
    EXPECT_TRUE(second.accepted);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"G0X1", "G0X2"}));
    EXPECT_EQ(rig.link.owed(), 0);
}

// The wait for an answer that does not come ends at STOP, at a reset of the
// controller, when the link goes, or after 10 s.
TEST(GrblLink, AwaitedAnswerThatNeverComes) {
    const struct {
        const char* name;
        std::function<void(LinkRig&)> act;  // at 300 ms
        int waitedMs;
    } cases[] = {
        {"STOP", [](LinkRig& r) { r.stopped = true; }, 300},
        {"reset", [](LinkRig& r) { r.link.resetUntilBanner(); }, 400},
        {"interrupt", [](LinkRig& r) { r.link.interrupt(); }, 300},
        {"port closed", [](LinkRig& r) { r.serial.close(); }, 300},
        {"silence", [](LinkRig&) {}, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig;
        rig.serial.sim.setSilent(true);
        bool acted = false;
        rig.during = [&] {
            if (acted || rig.waitedMs != 300) return;
            acted = true;
            rig.serial.sim.setSilent(false);  // the reset's banner must come
            c.act(rig);
            rig.serial.sim.setSilent(true);
        };
        // A move that is over (283 ms) before the reset comes.
        const GrblLink::Answer a = rig.link.send("G0X0.2");
        EXPECT_TRUE(a.sent);
        EXPECT_EQ(a.text, "");
        EXPECT_FALSE(a.accepted);
        EXPECT_EQ(rig.waitedMs, c.waitedMs);
    }
}

// A line sent nested in an older line's wait (CONTINUE's "M3" while a move
// waits for its answer) reads first; the "ok" it finds is the older line's
// and stays that line's. The nested line waits for its own, which the
// controller gives once the move has ended.
TEST(GrblLink, NestedLineLeavesTheOlderLineItsAnswer) {
    LinkRig rig;
    std::optional<GrblLink::Answer> nested;
    rig.during = [&] {
        if (nested) return;
        nested = GrblLink::Answer{};
        nested = rig.link.send("M3");  // answered only once the move has ended
    };
    const GrblLink::Answer outer = rig.link.send(kMove);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->text, "ok\r\n");
    EXPECT_TRUE(nested->accepted);
    EXPECT_EQ(rig.waitedMs, 1290);  // the nested wait ran the whole move (1200 ms) and its end
    EXPECT_EQ(outer.text, "ok\r\n");
    EXPECT_TRUE(outer.accepted);
    EXPECT_EQ(rig.serial.lines(), (QStringList{kMove, "M3"}));
}

TEST(GrblLink, PollForStandstillEnds) {
    using End = GrblLink::PollEnd;
    const struct {
        const char* name;
        bool move;
        std::function<void(LinkRig&)> act;  // at 500 ms
        End end;
        int polls;
    } cases[] = {
        {"standing", false, nullptr, End::Idle, 1},
        // The move has run 100 ms when the polls start; the query at 1200 ms,
        // when it ends, is the first to read Idle.
        {"moving", true, nullptr, End::Idle, 12},
        {"STOP", true, [](LinkRig& r) { r.stopped = true; }, End::Stopped, 5},
        // The "ALARM:1" line comes with the fifth query's answer.
        {"limit switch", true, [](LinkRig& r) { r.serial.sim.raiseAlarm(1); }, End::Alarm, 5},
        {"port closed", true, [](LinkRig& r) { r.serial.close(); }, End::LinkGone, 5},
        {"disconnected", true, [](LinkRig& r) { r.connected = false; }, End::LinkGone, 5},
        {"stalled", true, [](LinkRig& r) { r.serial.sim.setStalled(true); }, End::TimedOut, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig;
        if (c.move) rig.startMove(kMove);
        rig.during = [&] {
            if (c.act && rig.waitedMs == 500) c.act(rig);
        };
        const GrblLink::Poll poll = rig.link.waitIdle();
        EXPECT_EQ(poll.end, c.end);
        EXPECT_EQ(poll.polls, c.polls);
        EXPECT_EQ(rig.queries(), c.polls);
        EXPECT_EQ(rig.waitedMs, 100 * c.polls);
        EXPECT_EQ(rig.link.alarms(), c.end == End::Alarm ? 1 : 0);
        EXPECT_EQ(rig.alarms, c.end == End::Alarm ? QStringList{"1"} : QStringList{});
    }
}

TEST(GrblLink, MachinePositionOnceTheMachineStands) {
    LinkRig rig;
    rig.startMove(kMove);
    const StatusPosition pos = rig.link.machinePosition();
    EXPECT_EQ(pos.x, Real(3.6L));
    EXPECT_EQ(pos.y, Real(0));
    // Every 200 ms from 100 ms on: the query at 1300 ms is the first after
    // the move's end.
    EXPECT_EQ(rig.queries(), 7);

    // A machine that never stands gives no position, whatever its reports say.
    LinkRig stalled;
    stalled.serial.sim.setStalled(true);
    stalled.startMove(kMove);
    const StatusPosition none = stalled.link.machinePosition();
    EXPECT_FALSE(none.x);
    EXPECT_FALSE(none.y);
    EXPECT_EQ(stalled.queries(), 50);
}

TEST(GrblLink, ResetUntilTheBanner) {
    grblsim::Options silent;
    silent.silent = true;
    const QString banner = QStringLiteral("\r\nGrbl 1.1h ['$' for help]\r\n");
    const struct {
        const char* name;
        grblsim::Options options;
        bool moving;
        bool closeAtFirstWait;
        QString answer;
        int resets;  // the Ctrl-X the controller received
        int waitedMs;
        bool resetSent = false;  // STOP wrote one just before
    } cases[] = {
        {"standing", {}, false, false, banner, 1, 100},
        // A reset during motion: "ALARM:3" at once, the banner and the lock
        // message 500 ms later, and the second reset, just then, brings them
        // once more.
        {"moving", {}, true, false, (banner + "[MSG:'$H'|'$X' to unlock]\r\n").repeated(2), 2, 600},
        {"silent", silent, false, false, "", 5, 2500},
        {"port closed", {}, false, true, "", 1, 100},
        // After STOP's own reset, its banner is awaited: no second reset.
        {"standing, reset sent", {}, false, false, banner, 1, 0, true},
        {"moving, reset sent", {}, true, false, banner + "[MSG:'$H'|'$X' to unlock]\r\n", 1, 500,
         true},
        // Without its banner in a second, the resets follow as ever.
        {"silent, reset sent", silent, false, false, "", 6, 3500, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig(c.options);
        if (c.moving) rig.startMove(kMove, 300);
        if (c.closeAtFirstWait) rig.during = [&] { rig.serial.close(); };
        if (c.resetSent) rig.link.write(QByteArray(1, kSoftReset));
        EXPECT_EQ(rig.link.resetUntilBanner(c.resetSent), c.answer);
        EXPECT_EQ(rig.link.resets(), 1);
        EXPECT_EQ(rig.serial.lines(), QStringList(c.resets, "[RESET]"));
        EXPECT_EQ(rig.waitedMs, c.waitedMs);
        EXPECT_EQ(rig.alarms, c.moving ? QStringList{"3"} : QStringList{});
    }
}

TEST(GrblLink, StreamStatusIsTheReportLine) {
    LinkRig rig;
    rig.startMove(kMove, 300);
    // 400 ms into the 1200 ms move, still speeding up; the first report
    // carries the work offset.
    EXPECT_EQ(rig.link.streamStatus(),
              "<Run|MPos:0.800,0.000,0.000|FS:240,0|WCO:0.000,0.000,0.000>");
    EXPECT_EQ(rig.waitedMs, 10);

    rig.serial.sim.setSilent(true);
    rig.waitedMs = 0;
    EXPECT_EQ(rig.link.streamStatus(), QString());
    EXPECT_EQ(rig.waitedMs, 500);
}

// A machine that reports itself busy without moving is told of once, after
// 3 s, in either report form; a moving machine and a silent one are not, nor
// one whose Z alone moves for longer than that (a slow plunge).
TEST(GrblLink, BusyMachineThatDoesNotMoveIsToldOfOnce) {
    grblsim::Options v09;
    v09.version = grblsim::Version::V09;
    const QString plunge = QStringLiteral("G91F100G1Z-5.00");  // 3.2 s at 10 mm/s²
    const struct {
        const char* name;
        grblsim::Options options;
        QString move;
        std::function<void(LinkRig&)> fault;
        int told;
    } cases[] = {
        {"stalled, 1.1 reports", {}, kMove, [](LinkRig& r) { r.serial.sim.setStalled(true); }, 1},
        {"stalled, 0.9 reports", v09, kMove, [](LinkRig& r) { r.serial.sim.setStalled(true); }, 1},
        {"silent", {}, kMove, [](LinkRig& r) { r.serial.sim.setSilent(true); }, 0},
        {"moving to the end", {}, kMove, nullptr, 0},
        {"a long plunge, 1.1 reports", {}, plunge, nullptr, 0},
        {"a long plunge, 0.9 reports", v09, plunge, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig(c.options);
        rig.startMove(c.move, 300);
        if (c.fault) c.fault(rig);
        rig.link.waitIdle();
        EXPECT_EQ(rig.noProgress, c.told);
    }
}

// The answer limit is time on the owner's clock: with every 10 ms step taking
// 15 ms (the operator's events run in it), a silent controller is given up
// on after 10 s of that clock, not after 1000 steps (15 s).
TEST(GrblLink, AnswerLimitIsCountedOnTheClock) {
    for (const int stepMs : {10, 15, 40}) {
        SCOPED_TRACE(stepMs);
        LinkRig rig;
        rig.stepMs = stepMs;
        rig.serial.sim.setSilent(true);
        const GrblLink::Answer a = rig.link.send("G0X1");
        EXPECT_FALSE(a.answered);
        // The first check after the 100 ms wait, then one a step, until the
        // clock has passed 10 s.
        const int steps = 10 + (10000 - 10 * stepMs + stepMs - 1) / stepMs;
        EXPECT_EQ(rig.clockMs, qint64(steps) * stepMs);
        EXPECT_GE(rig.clockMs, 10000);
        EXPECT_LT(rig.clockMs - stepMs, 10000);
        EXPECT_EQ(rig.waitedMs, steps * 10);
    }
}

// What the controller says besides answers. An alarm ends the wait of every
// line owed an answer (the controller drops them); "Reset to continue" holds
// every line back until the reset's banner; stray bytes answer nothing and
// the line waits on for its own answer; a message nobody's answer carries is
// told of as it comes.
TEST(GrblLink, WhatComesBesideTheAnswers) {
    grblsim::Options limit;
    limit.limitOnLine = 2;
    grblsim::Options noise;
    noise.noiseOnLine = 2;
    noise.noise = "\x01\xfe~";
    const struct {
        const char* name;
        grblsim::Options options;
        std::function<void(LinkRig&)> before;  // after line 1
        const char* line2;
        const char* answer;
        bool answered;
        bool accepted;
        int waitedMs;
        QStringList said;
        const char* noise;  // the stray line, as it came (Latin-1); nullptr: none
        QStringList alarms;
        bool holding;
        const char* line3Answer;  // what a third line gets ("": not sent)
    } cases[] = {
        {"limit trips at the line", limit, nullptr, "G0X20", "ALARM:1\r\n", false, false, 100,
         {"[MSG:Reset to continue]"}, nullptr, {"1"}, true, ""},
        // The simulator's plain alarm: every line refused, each its own.
        {"alarm, then refusals", {}, [](LinkRig& r) { r.serial.sim.raiseAlarm(2); }, "G0X20",
         "error:9\r\n", true, false, 100, {}, nullptr, {"2"}, false, "error:9\r\n"},
        {"noise before the answer", noise, nullptr, "G0X20", "ok\r\n", true, true, 100, {},
         "\x01\xfe~", {}, false, "ok\r\n"},
        {"a message nobody asked for", {},
         [](LinkRig& r) { r.serial.sim.injectOutput("[MSG:Sleeping]\r\n"); }, "G0X20", "ok\r\n",
         true, true, 100, {"[MSG:Sleeping]"}, nullptr, {}, false, "ok\r\n"},
        {"noise nobody asked for", {},
         [](LinkRig& r) { r.serial.sim.injectOutput("\x8a\xf3\r\n"); }, "G0X20", "ok\r\n", true,
         true, 100, {}, "\x8a\xf3", {}, false, "ok\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig(c.options);
        rig.startMove(kMove, 100);
        if (c.before) c.before(rig);
        rig.waitedMs = 0;
        const GrblLink::Answer a = rig.link.send(c.line2);
        EXPECT_EQ(a.text, c.answer);
        EXPECT_EQ(a.answered, c.answered);
        EXPECT_EQ(a.accepted, c.accepted);
        EXPECT_EQ(rig.waitedMs, c.waitedMs);
        EXPECT_EQ(rig.link.owed(), 0);
        EXPECT_EQ(rig.said, c.said);
        EXPECT_EQ(rig.noise,
                  c.noise ? QStringList{QString::fromLatin1(c.noise)} : QStringList{});
        EXPECT_EQ(rig.alarms, c.alarms);
        EXPECT_EQ(rig.link.holding(), c.holding);
        const GrblLink::Answer third = rig.link.send("G0X30");
        EXPECT_EQ(third.sent, *c.line3Answer != '\0');
        EXPECT_EQ(third.text, c.line3Answer);
        EXPECT_EQ(rig.serial.lines().contains("G0X30"), third.sent);
    }
}

// A controller that fell silent is reset and sent nothing until it answers:
// the lines it held are given up, no line goes out into the silence, and its
// banner, once it comes, is told of and lets lines out again. The reset
// after a tripped limit (our own, awaited) ends the hold likewise.
TEST(GrblLink, SilentControllerIsResetAndSentNothingUntilItAnswers) {
    LinkRig rig;
    rig.serial.sim.setSilent(true);
    EXPECT_FALSE(rig.link.send("G0X1").answered);
    rig.link.resetUnanswered();
    EXPECT_TRUE(rig.link.holding());
    EXPECT_EQ(rig.link.owed(), 0);
    EXPECT_FALSE(rig.link.send("M5").sent);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"G0X1", "[RESET]"}));
    rig.serial.sim.setSilent(false);
    rig.serial.sim.injectOutput("\r\nGrbl 1.1h ['$' for help]\r\n");  // it wakes
    rig.link.read();
    EXPECT_EQ(rig.said, QStringList{"Grbl 1.1h ['$' for help]"});
    EXPECT_FALSE(rig.link.holding());
    EXPECT_EQ(rig.restarted, QStringList{});  // our own reset's banner is no restart
    EXPECT_TRUE(rig.link.send("M5").accepted);

    grblsim::Options limit;
    limit.limitOnLine = 1;
    LinkRig tripped(limit);
    EXPECT_FALSE(tripped.link.send("G0X1").answered);
    EXPECT_TRUE(tripped.link.holding());
    EXPECT_FALSE(tripped.link.resetUntilBanner().isEmpty());
    EXPECT_FALSE(tripped.link.holding());
    // The banner, the lock message and the tripped line's late "ok" came with
    // the reset's answer, which its caller logs: none of it is told of apart.
    EXPECT_EQ(tripped.said, QStringList{"[MSG:Reset to continue]"});
    EXPECT_EQ(tripped.link.send("G0X1").text, "error:9\r\n");
}
