// The jog panel's engine on its own, without a window: the simulated
// controller behind the link, lamps and presses of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "machine/jog_engine.h"
#include "support/fakes.h"
#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

namespace {

using Lamp = JogHost::Lamp;

struct JogRig : JogHost {
    SimSerial serial;
    VirtualClock clock;
    State s;
    Activities busy;
    std::map<JogControl, Lamp> lamps;
    QStringList lampLog;  // "XUp busy", "XUp ready", ...
    int beeps = 0;
    // The operator's acts, at every 10 ms step of the waits.
    std::function<void()> during;

    GrblLink link{serial,
                  {.wait = [this](int ms) { delay(ms); },
                   .connected = [this] { return s.CNCConnected; },
                   .stopped = [] { return false; }}};
    CommandChannel channel{link, s, {[](const QString&) {}, [](bool) {}, [] { return false; }, [] {}}};
    JogEngine jog{s, link, channel, busy, *this};

    JogRig() {
        clock.onSleep = [this](int ms) {
            serial.advance(ms);
            if (during) during();
        };
        serial.setDevice(QStringLiteral("ttyUSB0"));
        serial.open(nullptr);
        s.CNCConnected = true;
        s.JogStep = 1;
        for (JogControl c : {JogControl::XDn, JogControl::XUp, JogControl::YDn, JogControl::YUp,
                             JogControl::ZUp, JogControl::ZDn, JogControl::Spindle})
            lamps[c] = Lamp::Ready;
    }

    Lamp lamp(JogControl control) const override { return lamps.at(control); }
    void setLamp(JogControl control, Lamp lamp) override {
        lamps[control] = lamp;
        lampLog << QStringLiteral("%1 %2").arg(int(control)).arg(
                       lamp == Lamp::Busy ? "busy" : lamp == Lamp::Ready ? "ready" : "off");
    }
    bool mayStart(Operation operation) const override {
        return startAllowed(operation, activityNow(busy, s));
    }
    void stepDone() override { ++beeps; }
    void delay(int ms) override {
        for (int step = 0; step < ms; step += 10) clock.sleepMs(10);
    }
    QStringList lines() const { return serial.lines(); }
};

}  // namespace

// A step goes from the last commanded position; a press during it is kept
// and carried out after it, from where the first one ended; the lamps show
// each step busy, then ready.
TEST(JogEngine, PressesDuringAStepAreKeptAndRunInTheirTurn) {
    JogRig rig;
    bool pressed = false;
    rig.during = [&] {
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
    rig.during = [&] {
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
        rig.during = [&] {
            if (++ticks == 300) {  // 3 s held
                releasedAt = machine.machinePos().x;
                rig.jog.releaseXY(JogControl::XUp);
            }
        };
        rig.jog.pressXY(JogControl::XUp, true, +1, 0);
        rig.during = nullptr;
        while (machine.stateName() == "Run") rig.serial.advance(10);
        ASSERT_GE(releasedAt, 0);
        EXPECT_GT(moves, 3);
        EXPECT_LE(most, 2 * step + 0.001);
        EXPECT_GE(fewest, c.fewestQueuedSteps * step);
        if (c.keepsMoving) EXPECT_FALSE(stood);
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
        rig.during = [&] {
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
