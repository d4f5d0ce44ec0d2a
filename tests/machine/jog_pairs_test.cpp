// Two things at once on the jog panel, without a window: every press the
// operator can make on the panel, inside the wait of every operation of the
// panel itself. The press is carried out or visibly refused (its arrow busy),
// never dropped; nothing is left busy once everything has returned; and the
// next ordinary step goes from where the machine stands. The rows where the
// window's own handlers take part (RUN, STOP, PAUSE, FILE, CONNECT, the
// lists, the board, the step buttons, and every press inside a job's or a
// connection's wait) are the window's table, tests/job/pairs_test.cpp.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <optional>

#include "support/jog_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

using Lamp = JogHost::Lamp;

qsizetype moveCount(const JogRig& r) {
    return r.lines().filter("G90F400G0X").size();
}

// An operation of the panel that waits for the machine, and how it starts.
struct Waiting {
    const char* name;
    std::function<void(JogRig&)> prepare;     // before it starts
    std::function<bool(JogRig&)> inWait;      // the engine is inside its wait now
    std::function<void(JogRig&)> start;       // runs it to its end
    std::function<void(JogRig&)> afterwards;  // at every step once the press is made
};

const Waiting kOperations[] = {
    {"a 50 mm step", [](JogRig& r) { r.s.JogStep = 50; },
     [](JogRig& r) { return r.lamps[JogControl::XUp] == Lamp::Busy && r.waiting; },
     [](JogRig& r) {
         r.press(JogControl::XUp);
         r.release(JogControl::XUp);
     },
     nullptr},
    {"a held jog", [](JogRig& r) { r.s.JogStep = 1; }, [](JogRig& r) { return moveCount(r) >= 2; },
     [](JogRig& r) { r.press(JogControl::XUp, true); },
     [](JogRig& r) {
         if (r.s.JogContinuous && moveCount(r) >= 4) r.release(JogControl::XUp);
     }},
    {"a Z step", [](JogRig& r) { r.s.JogStep = 10; },
     [](JogRig& r) { return r.lamps[JogControl::ZDn] == Lamp::Busy; },
     [](JogRig& r) { r.press(JogControl::ZDn); }, nullptr},
    {"the spindle switch's wait",
     [](JogRig& r) {
         r.s.JogStep = 10;
         r.press(JogControl::ZDn);  // returns with the machine still moving
     },
     [](JogRig& r) { return r.waiting; }, [](JogRig& r) { r.press(JogControl::Spindle); }, nullptr},
};

// A press on the panel, and the line it must bring when its control looks
// ready (none: a release, which brings nothing of its own).
struct Press {
    const char* name;
    std::function<void(JogRig&)> act;
    std::optional<JogControl> control;
    const char* brings = nullptr;
};

const Press kPresses[] = {
    {"left click on an arrow", [](JogRig& r) { r.click(JogControl::YUp); }, JogControl::YUp,
     "G90F400G0X"},
    // The arrow the 50 mm step and the held jog run on: busy there.
    {"left click on X+", [](JogRig& r) { r.click(JogControl::XUp); }, JogControl::XUp,
     "G90F400G0X"},
    {"middle click on an arrow", [](JogRig& r) { r.click(JogControl::YDn); }, JogControl::YDn,
     "G90F400G0X"},
    {"quick right click on an arrow", [](JogRig& r) { r.click(JogControl::XDn, true); },
     JogControl::XDn, "G90F400G0X"},
    {"a release on an arrow", [](JogRig& r) { r.release(JogControl::XUp); }, std::nullopt},
    {"Z up", [](JogRig& r) { r.press(JogControl::ZUp); }, JogControl::ZUp, "G91G0Z\\+"},
    {"spindle", [](JogRig& r) { r.press(JogControl::Spindle); }, JogControl::Spindle, "M4|M5"},
};

}  // namespace

TEST(JogPairs, EveryPressInsideEveryWaitOfThePanel) {
    int rows = 0;
    for (const Waiting& op : kOperations) {
        for (const Press& p : kPresses) {
            SCOPED_TRACE(std::string(op.name) + " x " + p.name);
            ++rows;
            JogRig rig;
            if (op.prepare) op.prepare(rig);
            bool acted = false;
            qsizetype linesAtAct = 0;
            bool mustBring = false;
            bool mustRefuse = false;
            rig.when([&] { return !acted && op.inWait(rig); },
                     [&] {
                         acted = true;
                         linesAtAct = rig.lines().size();
                         if (p.control) {
                             // A control that looks ready must carry the press out
                             // (the 50 mm step is no Z step). An arrow is ready when
                             // ready; the spindle button also when busy (spindle on).
                             // A busy arrow runs its own step and refuses the press.
                             const Lamp lamp = rig.lamps[*p.control];
                             const bool spindle = *p.control == JogControl::Spindle;
                             const bool z = *p.control == JogControl::ZUp;
                             mustBring = (spindle ? lamp != Lamp::Off : lamp == Lamp::Ready) &&
                                         !(z && rig.s.JogStep > 10);
                             mustRefuse = !spindle && lamp == Lamp::Busy;
                         }
                         p.act(rig);
                     });
            rig.everyStep = [&] {
                if (acted && op.afterwards) op.afterwards(rig);
            };
            op.start(rig);
            ASSERT_TRUE(acted) << "the wait was never reached";
            const QStringList after = rig.lines().mid(linesAtAct);
            if (mustBring) {
                EXPECT_FALSE(after.filter(QRegularExpression(p.brings)).isEmpty())
                    << "pressed, never carried out: " << after.join(" ").toStdString();
            }
            // A refused press adds no line (a held jog still streams its own
            // moves after it).
            if (mustRefuse && !op.afterwards) {
                EXPECT_TRUE(after.filter(QRegularExpression(p.brings)).isEmpty())
                    << "pressed on a busy arrow, carried out: " << after.join(" ").toStdString();
            }

            // Nothing is left busy, every arrow is ready again.
            EXPECT_TRUE(rig.busy.idle());
            EXPECT_FALSE(rig.s.JogContinuous);
            for (JogControl arrow : kJogArrows)
                EXPECT_EQ(rig.lamps[arrow], Lamp::Ready) << int(arrow);

            // The next ordinary step goes from where the machine stands.
            rig.s.JogStep = 1;
            rig.channel.readMachinePosition();  // until the machine stands
            const grblsim::Position at = rig.serial.sim.machinePos();
            EXPECT_EQ(double(rig.s.PosX), at.x);
            EXPECT_EQ(double(rig.s.PosY), at.y);
            const qsizetype before = rig.lines().size();
            rig.click(JogControl::XUp);
            EXPECT_EQ(rig.lines().mid(before), QStringList{QStringLiteral("G90F400G0X%1Y%2")
                                                               .arg(at.x + 1, 0, 'f', 3)
                                                               .arg(at.y, 0, 'f', 3)});
            EXPECT_EQ(rig.serial.sim.machinePos().x, at.x + 1);
            EXPECT_TRUE(rig.busy.idle());
        }
    }
    // With the window's rows, the 170 of the table of pairs.
    EXPECT_EQ(rows, 28);
}

// What the operator may start inside every wait of the panel, as the may-start
// table reads it from what runs: the panel's own operation holds nothing back.
// STOP must reach a long step, RUN may take the machine over, and a press on
// the panel is kept for its turn, not refused; only what needs a job (PAUSE)
// or a stopped one (RELEASE) may not.
TEST(JogPairs, TheOperatorsOtherOperationsMayStartInsideThePanelsWaits) {
    const Operation allowed[] = {Operation::Run,        Operation::StopIdle,     Operation::Connect,
                                 Operation::PortChoice, Operation::File,         Operation::Exit,
                                 Operation::Leave,      Operation::DesktopClose, Operation::JogXY,
                                 Operation::JogZ,       Operation::Spindle};
    const Operation refused[] = {Operation::Release, Operation::Pause};
    for (const Waiting& op : kOperations) {
        SCOPED_TRACE(op.name);
        JogRig rig;
        rig.s.DrillFileName = QStringLiteral("board.drl");  // a board is loaded
        if (op.prepare) op.prepare(rig);
        bool seen = false;
        rig.when([&] { return !seen && op.inWait(rig); },
                 [&] {
                     seen = true;
                     EXPECT_TRUE(rig.busy.running(Busy::JogPanel));
                     for (Operation o : allowed) EXPECT_TRUE(rig.mayStart(o)) << int(o);
                     for (Operation o : refused) EXPECT_FALSE(rig.mayStart(o)) << int(o);
                     if (op.afterwards) rig.release(JogControl::XUp);
                 });
        op.start(rig);
        ASSERT_TRUE(seen) << "the wait was never reached";
        EXPECT_TRUE(rig.busy.idle());
    }
}
