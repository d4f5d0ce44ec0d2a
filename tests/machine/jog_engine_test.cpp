// The jog panel's engine on its own, without a window: the simulated
// controller behind the link, lamps and presses of the test's own
// (tests/support/jog_rig.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/jog_rig.h"

using namespace qv;
using namespace qv::test;

namespace {
using Lamp = JogHost::Lamp;
}  // namespace

// A step goes from the last commanded position; a press during it is kept
// and carried out after it, from where the first one ended; the lamps show
// each step busy, then ready.
TEST(JogEngine, PressesDuringAStepAreKeptAndRunInTheirTurn) {
    JogRig rig;
    bool pressed = false;
    rig.everyStep = [&] {
        if (!pressed && rig.lines().size() == 1) {
            pressed = true;
            rig.jog.pressXY(JogControl::YUp, false, 0, -1);
            rig.jog.pressZ(JogControl::ZDn, '-');
        }
    };
    rig.jog.pressXY(JogControl::XUp, false, +1, 0);
    EXPECT_EQ(rig.lines(), (QStringList{"G90F400G0X1.000Y0.000", "G90F400G0X1.000Y-1.000",
                                        "F100G91G0Z-1.00"}));
    EXPECT_EQ(rig.lampLog, (QStringList{"1 busy", "1 ready", "3 busy", "3 ready", "5 busy",
                                        "5 ready"}));
    EXPECT_EQ(rig.beeps, 2);  // the XY steps, not the Z step
    EXPECT_EQ(rig.s.PosX, 1);
    EXPECT_EQ(rig.s.PosY, -1);
    EXPECT_TRUE(rig.busy.idle());
}

// What the panel refuses: an arrow that is off, a press while a connection
// is being made, the 50 mm step on Z; and STOP's interrupt drops a kept press.
TEST(JogEngine, RefusedAndDroppedPressesSendNothing) {
    JogRig rig;
    rig.lamps[JogControl::XUp] = Lamp::Off;
    rig.jog.pressXY(JogControl::XUp, false, +1, 0);
    {
        const auto connecting = rig.busy.enter(Busy::Connecting);
        rig.jog.pressXY(JogControl::XDn, false, -1, 0);
    }
    rig.s.JogStep = 50;
    rig.jog.pressZ(JogControl::ZUp, '+');
    EXPECT_TRUE(rig.lines().isEmpty());

    rig.s.JogStep = 1;
    bool stopped = false;
    rig.everyStep = [&] {
        if (!stopped && rig.lines().size() == 1) {
            stopped = true;
            rig.jog.pressXY(JogControl::YDn, false, 0, +1);
            rig.link.interrupt();  // STOP, as the window does it
            rig.jog.interrupt();
        }
    };
    rig.jog.pressXY(JogControl::XDn, false, -1, 0);
    EXPECT_EQ(rig.lines(), QStringList{"G90F400G0X-1.000Y0.000"});
    EXPECT_EQ(rig.beeps, 0);  // an interrupted step is no finished one
}

// A held jog keeps the machine fed from its reports: each move goes out so
// that it arrives when the machine has about one step left, never more, so
// the machine never has more than two steps queued (all it may run on after
// the release) and, with 1 mm steps, never slows down for a stop it does not
// make. The machine accelerates as GRBL does (10 mm/s²) and plans to stop at
// the end of what it has.
TEST(JogEngine, HeldJogKeepsUpToTwoStepsQueued) {
    const struct {
        Real step;
        double fewestQueuedSteps;  // at a move's arrival, from the third on
        bool keepsMoving;          // never standing when a move arrives
    } cases[] = {{1.0L, 1.9, true}, {0.1L, 1.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.step));
        const double step = double(c.step);
        JogRig rig;
        rig.s.JogStep = c.step;
        grblsim::Controller& machine = rig.serial.sim;
        int moves = 0;
        double most = 0, fewest = 1e9, releasedAt = -1;
        bool stood = false;
        rig.serial.afterWrite = [&](const QByteArray& bytes) {
            if (!bytes.startsWith("G90")) return;
            const qsizetype x = bytes.indexOf("G0X") + 3;
            const double queued = bytes.mid(x, bytes.indexOf('Y') - x).toDouble() -
                                  machine.machinePos().x;
            most = std::max(most, queued);
            if (++moves >= 3) {
                fewest = std::min(fewest, queued);
                if (!(machine.speedMmPerS() > 0)) stood = true;
            }
        };
        int ticks = 0;
        rig.everyStep = [&] {
            if (++ticks == 300) {  // 3 s held
                releasedAt = machine.machinePos().x;
                rig.jog.releaseXY(JogControl::XUp);
            }
        };
        rig.jog.pressXY(JogControl::XUp, true, +1, 0);
        rig.everyStep = nullptr;
        while (machine.stateName() == "Run") rig.serial.advance(10);
        ASSERT_GE(releasedAt, 0);
        EXPECT_GT(moves, 3);
        EXPECT_LE(most, 2 * step + 0.001);
        EXPECT_GE(fewest, c.fewestQueuedSteps * step);
        if (c.keepsMoving) {
            EXPECT_FALSE(stood);
        }
        EXPECT_LE(machine.machinePos().x - releasedAt, 2 * step + 0.001);  // the run-on
        EXPECT_NEAR(double(rig.s.PosX), machine.machinePos().x, 1e-9);
        EXPECT_EQ(machine.waitingLines(), 0u);
    }
}

// A control accepts a press only when it looks ready: a second press on an
// arrow whose own step still runs (yellow) is refused, whatever the button,
// and adds no step; one on another arrow is kept and carried out in its turn.
TEST(JogEngine, PressOnTheArrowWhoseStepRunsIsRefused) {
    struct Case {
        const char* name;
        std::function<void(JogRig&)> first;   // starts the operation
        std::function<void(JogRig&)> second;  // pressed while it runs
        QStringList lines;
    };
    const Case cases[] = {
        {"the same arrow, a step", [](JogRig& r) { r.jog.pressXY(JogControl::XUp, false, +1, 0); },
         [](JogRig& r) { r.jog.pressXY(JogControl::XUp, false, +1, 0); },
         {"G90F400G0X1.000Y0.000"}},
        {"the same arrow, the right button",
         [](JogRig& r) { r.jog.pressXY(JogControl::XUp, false, +1, 0); },
         [](JogRig& r) { r.jog.pressXY(JogControl::XUp, true, +1, 0); },
         {"G90F400G0X1.000Y0.000"}},
        {"the same Z arrow", [](JogRig& r) { r.jog.pressZ(JogControl::ZDn, '-'); },
         [](JogRig& r) { r.jog.pressZ(JogControl::ZDn, '-'); }, {"F100G91G0Z-1.00"}},
        {"another arrow", [](JogRig& r) { r.jog.pressXY(JogControl::XUp, false, +1, 0); },
         [](JogRig& r) { r.jog.pressXY(JogControl::XDn, false, -1, 0); },
         {"G90F400G0X1.000Y0.000", "G90F400G0X0.000Y0.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        bool pressed = false;
        Lamp seen = Lamp::Off;
        rig.everyStep = [&] {
            if (!pressed && rig.lines().size() == 1) {
                pressed = true;
                seen = rig.lamps[c.lines[0].startsWith("F100") ? JogControl::ZDn : JogControl::XUp];
                c.second(rig);
            }
            // A stream the second press might have begun ends all the same.
            if (rig.lines().size() >= 3) rig.jog.releaseXY(JogControl::XUp);
        };
        c.first(rig);
        ASSERT_TRUE(pressed);
        EXPECT_EQ(seen, Lamp::Busy);  // the press came while its arrow was yellow
        EXPECT_EQ(rig.lines(), c.lines);
        EXPECT_FALSE(rig.s.JogContinuous);
        EXPECT_TRUE(rig.busy.idle());
        for (const auto& [control, lamp] : rig.lamps) EXPECT_EQ(lamp, Lamp::Ready) << int(control);
    }
}

// The spindle button switches by what the controller accepted.
TEST(JogEngine, SpindleFollowsTheControllersAnswer) {
    JogRig rig;
    rig.jog.pressSpindle();
    EXPECT_EQ(rig.lamps[JogControl::Spindle], Lamp::Busy);
    rig.jog.pressSpindle();
    EXPECT_EQ(rig.lamps[JogControl::Spindle], Lamp::Ready);
    EXPECT_EQ(rig.lines(), (QStringList{"S1000M4", "M5"}));
}

// One step goes out once the machine stands; its end is heard when the
// machine stands again at the target, and only then is the target the work
// position.
TEST(JogEngine, StepEndIsHeardWhenTheMachineStandsAtTheTarget) {
    JogRig rig;
    rig.s.JogStep = 5;
    Lamp duringMove = Lamp::Off;
    rig.afterLines(1, [&] { duringMove = rig.lamps[JogControl::XUp]; });
    std::string stateAtBeep;
    double xAtBeep = -1;
    rig.onBeep = [&] {
        stateAtBeep = rig.serial.sim.stateName();
        xAtBeep = rig.serial.sim.machinePos().x;
    };
    rig.press(JogControl::XUp);
    rig.release(JogControl::XUp);
    EXPECT_EQ(rig.lines(), QStringList{"G90F400G0X5.000Y0.000"});
    EXPECT_EQ(rig.raw().first(), "[?]");  // the machine was seen standing first
    EXPECT_EQ(rig.log, QStringList{"G90F400G0X5.000Y0.000 ok"});
    EXPECT_EQ(duringMove, Lamp::Busy);
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_EQ(stateAtBeep, "Idle");
    EXPECT_EQ(xAtBeep, 5.0);
    EXPECT_EQ(rig.s.PosX, 5);
    EXPECT_EQ(rig.s.PosY, 0);
    EXPECT_FALSE(rig.s.JogContinuous);
}

// Z steps are relative, at F100, and change no work position; the 50 mm step
// is no Z step: nothing goes out, not even a status query.
TEST(JogEngine, ZStepIsRelativeAndTheFiftyMillimetreStepIsNone) {
    const struct {
        Real step;
        JogControl arrow;
        QStringList lines;
    } cases[] = {
        {10.0L, JogControl::ZDn, {"F100G91G0Z-10.00"}},
        {0.1L, JogControl::ZUp, {"F100G91G0Z+0.10"}},
        {50.0L, JogControl::ZDn, {}},
        {50.0L, JogControl::ZUp, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.arrow) << " by " << double(c.step));
        JogRig rig;
        rig.s.JogStep = c.step;
        Lamp duringMove = Lamp::Off;
        rig.afterLines(1, [&] { duringMove = rig.lamps[c.arrow]; });
        rig.press(c.arrow);
        EXPECT_EQ(rig.lines(), c.lines);
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(rig.raw().isEmpty());
        } else {
            EXPECT_EQ(duringMove, Lamp::Busy);
        }
        EXPECT_EQ(rig.lamps[c.arrow], Lamp::Ready);
        EXPECT_EQ(rig.s.PosX, 0);
        EXPECT_EQ(rig.s.PosY, 0);
        EXPECT_EQ(rig.beeps, 0);
    }
}

// GRBL answers M3/M4/M5 only once the machine stands. Pressed while a long Z
// step still runs, the spindle button waits for the machine, sends, and
// takes the lamp the controller's answer allows.
TEST(JogEngine, SpindleWaitsForTheMachineAndFollowsTheAnswer) {
    const struct {
        const char* name;
        const char* drlSpeed;
        bool onBefore;
        const char* line;
        const char* logLine;
        Lamp after;
        bool turningAfter;
    } cases[] = {
        {"on", "S1000", false, "S1000M4", "S1000M4 ok", Lamp::Busy, true},
        {"off", "S1000", true, "M5", "M5 ok", Lamp::Ready, false},
        {"refused", "S-5", false, "S-5M4", "S-5M4 error:4", Lamp::Ready, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        grblsim::Controller& sim = rig.serial.sim;
        rig.s.DRLspeed = c.drlSpeed;
        if (c.onBefore) {
            rig.press(JogControl::Spindle);
            ASSERT_EQ(rig.lamps[JogControl::Spindle], Lamp::Busy);
        }
        rig.s.JogStep = 10;
        rig.press(JogControl::ZDn);  // 10 mm at the rapid rate: 1.2 s
        ASSERT_EQ(sim.stateName(), "Run");
        std::string stateAtSpindleLine;
        const qsizetype linesBefore = rig.lines().size();
        rig.when([&] { return rig.lines().size() > linesBefore; },
                 [&] { stateAtSpindleLine = sim.stateName(); });
        rig.press(JogControl::Spindle);
        EXPECT_EQ(rig.lines().mid(linesBefore), QStringList{c.line});
        EXPECT_EQ(rig.log.last(), c.logLine);
        EXPECT_EQ(rig.lamps[JogControl::Spindle], c.after);
        EXPECT_EQ(sim.spindleOn(), c.turningAfter);
        EXPECT_EQ(stateAtSpindleLine, "Idle");
        EXPECT_EQ(sim.machinePos().z, -10);
    }
}

// A held jog for 3 s, at rapid rates the machine can follow with the moves
// and ones it cannot, and over a slow link that delivers every answer after
// the 100 ms wait: the moves go out paced by the machine's reports, so the
// machine stands within two steps of where it was at the release, every move
// is answered "ok" in the log and sent once, and PosX is where the machine
// stands. Where each step lasts longer than a move's exchange, the machine
// never halts during the hold. A chosen step above 1 mm streams 1 mm moves.
TEST(JogEngine, HeldJogStopsWithinTwoStepsOfTheRelease) {
    const struct {
        double rapid;
        Real chosen;
        double each;
        int lagMs;
        bool followed;
    } cases[] = {
        {100, 0.1L, 0.1, 0, false},  {100, 1.0L, 1.0, 0, true},   {500, 0.1L, 0.1, 0, false},
        {500, 5.0L, 1.0, 0, true},   {2000, 0.1L, 0.1, 0, false}, {2000, 1.0L, 1.0, 0, false},
        {500, 1.0L, 1.0, 150, false}, {100, 0.1L, 0.1, 150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "rapid " << c.rapid << ", step " << double(c.chosen) << ", lag " << c.lagMs);
        grblsim::Options options;
        options.rapidMmPerMin = c.rapid;
        JogRig rig(options);
        grblsim::Controller& sim = rig.serial.sim;
        rig.s.JogStep = c.chosen;
        rig.serial.replyLagMs = c.lagMs;

        qint64 firstMoveAt = -1;
        bool released = false;
        grblsim::Position atRelease;
        int haltsDuringHold = 0;
        rig.afterLines(1, [&] { firstMoveAt = rig.clock.now; });
        rig.when([&] { return firstMoveAt >= 0 && rig.clock.now >= firstMoveAt + 3000; },
                 [&] {
                     atRelease = sim.machinePos();
                     released = true;
                     rig.release(JogControl::XUp);
                 });
        rig.everyStep = [&] {
            if (firstMoveAt >= 0 && !released && sim.stateName() != "Run") ++haltsDuringHold;
        };
        rig.press(JogControl::XUp, true);
        ASSERT_TRUE(released);
        for (int i = 0; i < 100000 && sim.stateName() != "Idle"; ++i) rig.serial.advance(10);

        const QStringList lines = rig.lines();
        EXPECT_GE(lines.size(), 5);  // the stream went on through the hold
        QStringList moves, answered;
        for (int k = 1; k <= lines.size(); ++k) {
            moves << QString("G90F400G0X%1Y0.000").arg(k * c.each, 0, 'f', 3);
            answered << moves.last() + " ok";
        }
        EXPECT_EQ(lines, moves);
        EXPECT_EQ(rig.log, answered);
        const double runOn = sim.machinePos().x - atRelease.x;
        EXPECT_GE(runOn, 0);
        EXPECT_LE(runOn, 2 * c.each + 1e-9);
        EXPECT_NEAR(double(rig.s.PosX), sim.machinePos().x, 1e-9);
        EXPECT_EQ(rig.s.PosY, 0);
        EXPECT_EQ(sim.machinePos().y, 0);
        if (c.followed) {
            EXPECT_EQ(haltsDuringHold, 0);
        }
        EXPECT_FALSE(rig.s.JogContinuous);
        EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
    }
}

// Without a connection no arrow takes a press, held or not: nothing goes
// out, not even the wait for the machine, and the lamps stay as they were.
TEST(JogEngine, NoArrowMovesWithoutAConnection) {
    JogRig rig;
    rig.s.CNCConnected = false;
    for (JogControl arrow : kJogArrows)
        for (bool held : {false, true}) {
            rig.press(arrow, held);
            EXPECT_EQ(rig.lamps[arrow], Lamp::Ready) << int(arrow);
        }
    EXPECT_EQ(rig.clock.now, 0);
    EXPECT_TRUE(rig.raw().isEmpty());
    EXPECT_FALSE(rig.s.JogContinuous);
    EXPECT_EQ(rig.beeps, 0);
}

// A press on another arrow while an XY move runs would, nested in that
// move's waits, start from the position before that move and drive the
// machine back. Presses while an XY step runs wait for it: each is carried
// out in its turn, from where the machine went, once the machine stands.
TEST(JogEngine, PressesDuringAnXYStepWaitForTheMachine) {
    JogRig rig;
    rig.s.JogStep = 5;
    rig.afterLines(1, [&] {
        rig.press(JogControl::YUp);
        rig.press(JogControl::ZDn);
        rig.press(JogControl::Spindle);
    });
    rig.press(JogControl::XUp);
    EXPECT_EQ(rig.lines(), (QStringList{"G90F400G0X5.000Y0.000", "G90F400G0X5.000Y-5.000",
                                        "F100G91G0Z-5.00", "S1000M4"}));
    // Each went out only once the machine was seen standing.
    const QStringList raw = rig.raw();
    for (const QString& line : rig.lines().mid(1))
        EXPECT_EQ(raw.at(raw.indexOf(line) - 1), "[?]") << line.toStdString();
    for (JogControl c : {JogControl::XUp, JogControl::YUp, JogControl::ZDn})
        EXPECT_EQ(rig.lamps[c], Lamp::Ready) << int(c);
    EXPECT_EQ(rig.lamps[JogControl::Spindle], Lamp::Busy);
    EXPECT_EQ(rig.beeps, 2);
    EXPECT_EQ(rig.s.PosX, 5);
    EXPECT_EQ(rig.s.PosY, -5);
}

// A step pressed during a held jog comes once the stream has ended, from
// where the stream left the machine.
TEST(JogEngine, PressDuringAHeldJogComesAfterIt) {
    JogRig rig;
    rig.afterLines(1, [&] { rig.press(JogControl::YDn); });
    rig.afterLines(2, [&] { rig.release(JogControl::XUp); });
    rig.press(JogControl::XUp, true);
    EXPECT_EQ(rig.lines(), (QStringList{"G90F400G0X1.000Y0.000", "G90F400G0X2.000Y0.000",
                                        "G90F400G0X2.000Y1.000"}));
    EXPECT_EQ(rig.lamps[JogControl::YDn], Lamp::Ready);
}

// A second press on a Z arrow while its step goes out (busy) is refused.
// Once ready again, while the machine still runs the step, a press is a
// second step, sent once the first has ended.
TEST(JogEngine, SecondZPressWaitsForTheFirstStep) {
    JogRig rig;
    rig.s.JogStep = 10;
    Lamp whenPressed = Lamp::Off;
    rig.afterLines(1, [&] {
        whenPressed = rig.lamps[JogControl::ZDn];
        rig.press(JogControl::ZDn);
    });
    rig.press(JogControl::ZDn);
    EXPECT_EQ(whenPressed, Lamp::Busy);
    EXPECT_EQ(rig.lines(), QStringList{"F100G91G0Z-10.00"});
    ASSERT_EQ(rig.lamps[JogControl::ZDn], Lamp::Ready);
    ASSERT_EQ(rig.serial.sim.stateName(), "Run");  // 10 mm at F100 take 6 s
    rig.press(JogControl::ZDn);
    EXPECT_EQ(rig.lines(), (QStringList{"F100G91G0Z-10.00", "F100G91G0Z-10.00"}));
    // The second went out after the first had been seen ended: only polls between.
    const QStringList raw = rig.raw();
    EXPECT_EQ(raw.lastIndexOf("F100G91G0Z-10.00") - raw.indexOf("F100G91G0Z-10.00"),
              raw.mid(raw.indexOf("F100G91G0Z-10.00")).count("[?]") + 1);
    EXPECT_EQ(rig.lamps[JogControl::ZDn], Lamp::Ready);
}

// The panel switched off while an arrow's move runs (a lost connection, a
// job that goes on): the arrow stays off, and a held jog ends.
TEST(JogEngine, PanelSwitchedOffDuringAMoveStaysOff) {
    const struct {
        const char* name;
        JogControl arrow;
        bool held;
        bool releaseAfter;
    } cases[] = {
        {"step", JogControl::XUp, false, false},
        {"held", JogControl::YDn, true, false},
        {"held, then released", JogControl::YDn, true, true},
        {"z", JogControl::ZUp, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        rig.afterLines(1, [&] {
            rig.panelOff();
            if (c.releaseAfter) rig.release(c.arrow);
        });
        rig.press(c.arrow, c.held);
        EXPECT_EQ(rig.lines().size(), 1);
        EXPECT_EQ(rig.lamps[c.arrow], Lamp::Off);
        EXPECT_FALSE(rig.s.JogContinuous);
    }
}

// A held jog also ends when nobody can release it any more: the connection
// lost, the port closed under it, the panel switched off, or STOP (whose
// reset makes the controller forget the move in hand); and when the
// controller falls silent, since without reports the stream cannot pace its
// moves. No move follows.
TEST(JogEngine, HeldJogEndsWithTheLinkThePanelOrStop) {
    const QStringList twoMoves{"G90F400G0X-1.000Y0.000", "G90F400G0X-2.000Y0.000"};
    const struct {
        const char* name;
        std::function<void(JogRig&)> cut;
        QStringList lines;
        Lamp arrowAfter;
    } cases[] = {
        {"connection lost", [](JogRig& r) { r.connectionLost(); }, twoMoves, Lamp::Off},
        // The serial layer closed the port after an error: the connection is lost.
        {"port inactive", [](JogRig& r) { r.serial.close(); }, twoMoves, Lamp::Off},
        {"panel off", [](JogRig& r) { r.panelOff(); }, twoMoves, Lamp::Off},
        {"controller silent", [](JogRig& r) { r.serial.sim.setSilent(true); }, twoMoves,
         Lamp::Ready},
        {"STOP", [](JogRig& r) { r.stop(); }, twoMoves + QStringList{"[RESET]"}, Lamp::Ready},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        rig.afterLines(2, [&] { c.cut(rig); });
        rig.press(JogControl::XDn, true);
        EXPECT_EQ(rig.lines(), c.lines);
        EXPECT_FALSE(rig.s.JogContinuous);
        EXPECT_EQ(rig.lamps[JogControl::XDn], c.arrowAfter);
    }
}
