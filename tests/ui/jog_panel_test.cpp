// The jog panel pressed with the mouse, against the simulated controller.
#include <gtest/gtest.h>

#include "jog_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

const QList<QPair<int, int>> kOneBeep{{2500, 50}};

}  // namespace

TEST(JogPanel, LeftClickMakesOneStepAndBeepsWhenTheMachineStands) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG00254->click();
    TColor duringMove = clNone;
    rig.afterLines(1, [&] { duringMove = f.btJOG_XUP->brushColor(); });
    QString stateAtBeep;
    double xAtBeep = -1;
    rig.tone.onBeep = [&] {
        stateAtBeep = QString::fromStdString(rig.serial.sim.stateName());
        xAtBeep = rig.serial.sim.machinePos().x;
    };
    rig.press(f.btJOG_XUP);
    rig.release(f.btJOG_XUP);
    EXPECT_EQ(rig.serial.lines(), QStringList{"G90F400G0X5.000Y0.000"});
    EXPECT_EQ(f.LogLines().last(), "G90F400G0X5.000Y0.000 ok");
    EXPECT_EQ(duringMove, clYellow);
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
    EXPECT_EQ(rig.tone.beeps, kOneBeep);
    EXPECT_EQ(stateAtBeep, "Idle");
    EXPECT_EQ(xAtBeep, 5.0);
    EXPECT_EQ(f.PosX, 5);
    EXPECT_EQ(f.PosY, 0);
    EXPECT_FALSE(f.JogContinuous);
}

TEST(JogPanel, EachArrowStepsItsWayWithLeftOrMiddleButton) {
    const struct {
        TShape* TForm1::*arrow;
        Qt::MouseButton button;
        const char* line;
    } cases[] = {
        {&TForm1::btJOG_XDN, Qt::LeftButton, "G90F400G0X-1.000Y0.000"},
        {&TForm1::btJOG_XUP, Qt::MiddleButton, "G90F400G0X1.000Y0.000"},
        {&TForm1::btJOG_YUP, Qt::MiddleButton, "G90F400G0X0.000Y-1.000"},
        {&TForm1::btJOG_YDN, Qt::LeftButton, "G90F400G0X0.000Y1.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        JogRig rig;
        rig.f().rbJOG0010->click();
        rig.press(rig.f().*c.arrow, c.button);
        rig.release(rig.f().*c.arrow, c.button);
        EXPECT_EQ(rig.serial.lines(), QStringList{c.line});
        EXPECT_EQ(rig.tone.beeps, kOneBeep);
    }
}

TEST(JogPanel, NoBeepWhenTheBoxIsClear) {
    JogRig rig;
    rig.f().cbBeep->setChecked(false);
    rig.press(rig.f().btJOG_XUP);
    EXPECT_EQ(rig.serial.lines().size(), 1);
    EXPECT_TRUE(rig.tone.beeps.isEmpty());
}

// The right button held: short moves one after the other, without waiting for
// the machine, until the button is released on the arrow or the mouse leaves it.
TEST(JogPanel, RightButtonHeldStreamsShortMoves) {
    enum Ender { Release, Leave };
    const struct {
        QRadioButton* TForm1::*step;
        Ender ender;
        QStringList lines;
    } cases[] = {
        {&TForm1::rbJOG1000,
         Release,
         {"G90F400G0X0.000Y-1.000", "G90F400G0X0.000Y-2.000", "G90F400G0X0.000Y-3.000"}},
        {&TForm1::rbJOG1000,
         Leave,
         {"G90F400G0X0.000Y-1.000", "G90F400G0X0.000Y-2.000", "G90F400G0X0.000Y-3.000"}},
        {&TForm1::rbJOGG0001,
         Release,
         {"G90F400G0X0.000Y-0.100", "G90F400G0X0.000Y-0.200", "G90F400G0X0.000Y-0.300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.last().toStdString() + (c.ender == Leave ? " leave" : " release"));
        JogRig rig;
        TForm1& f = rig.f();
        (f.*c.step)->click();
        TColor afterRelease = clNone;
        rig.afterLines(3, [&] {
            if (c.ender == Release)
                rig.release(f.btJOG_YUP, Qt::RightButton);
            else
                rig.leave(f.btJOG_YUP);
            afterRelease = f.btJOG_YUP->brushColor();
        });
        rig.press(f.btJOG_YUP, Qt::RightButton);
        EXPECT_EQ(rig.serial.lines(), c.lines);
        // The wait for the machine comes before the first move; the moves are
        // paced by status queries.
        const QStringList raw = rig.raw();
        EXPECT_TRUE(raw.startsWith("[?]"));
        EXPECT_EQ(raw.mid(raw.indexOf(c.lines[0]) + 1, 1), QStringList{"[?]"});
        EXPECT_EQ(afterRelease, clWhite);
        EXPECT_EQ(f.btJOG_YUP->brushColor(), clWhite);
        EXPECT_FALSE(f.JogContinuous);
        EXPECT_EQ(rig.tone.beeps, kOneBeep);
    }
}

// The right button held for 3 s, at rapid rates the machine can follow with
// the moves and ones it cannot, and over a slow link that delivers every
// answer after the 100 ms wait: the moves go out paced by the machine's
// reports, so the machine stands within two steps of where it was at the
// release, every move is answered "ok" in the log and sent once, and PosX is
// where the machine stands. Where each step lasts longer than a move's
// exchange, the machine never halts during the hold.
TEST(JogPanel, ContinuousJogStopsWithinTwoStepsOfTheRelease) {
    const struct {
        double rapid;
        QRadioButton* TForm1::*step;
        double each;
        int lagMs;
        bool followed;
    } cases[] = {
        {100, &TForm1::rbJOGG0001, 0.1, 0, false},  {100, &TForm1::rbJOG0010, 1.0, 0, true},
        {500, &TForm1::rbJOGG0001, 0.1, 0, false},  {500, &TForm1::rbJOG00254, 1.0, 0, true},
        {2000, &TForm1::rbJOGG0001, 0.1, 0, false}, {2000, &TForm1::rbJOG0010, 1.0, 0, false},
        {500, &TForm1::rbJOG0010, 1.0, 150, false}, {100, &TForm1::rbJOGG0001, 0.1, 150, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "rapid " << c.rapid << ", step " << c.each << ", lag " << c.lagMs);
        grblsim::Options options;
        options.rapidMmPerMin = c.rapid;
        JogRig rig(options);
        TForm1& f = rig.f();
        grblsim::Controller& sim = rig.serial.sim;
        (f.*c.step)->click();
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
                     rig.release(f.btJOG_XUP, Qt::RightButton);
                 });
        rig.everyStep = [&] {
            if (firstMoveAt >= 0 && !released && sim.stateName() != "Run") ++haltsDuringHold;
        };
        rig.press(f.btJOG_XUP, Qt::RightButton);
        ASSERT_TRUE(released);
        for (int i = 0; i < 100000 && sim.stateName() != "Idle"; ++i) rig.serial.advance(10);

        const QStringList lines = rig.serial.lines();
        EXPECT_GE(lines.size(), 5);  // the stream went on through the hold
        QStringList moves, answered;
        for (int k = 1; k <= lines.size(); ++k) {
            moves << QString("G90F400G0X%1Y0.000").arg(k * c.each, 0, 'f', 3);
            answered << moves.last() + " ok";
        }
        EXPECT_EQ(lines, moves);
        EXPECT_EQ(rig.log(), answered);
        const double runOn = sim.machinePos().x - atRelease.x;
        EXPECT_GE(runOn, 0);
        EXPECT_LE(runOn, 2 * c.each + 1e-9);
        EXPECT_NEAR(double(f.PosX), sim.machinePos().x, 1e-9);
        EXPECT_EQ(f.PosY, 0);
        EXPECT_EQ(sim.machinePos().y, 0);
        if (c.followed) {
            EXPECT_EQ(haltsDuringHold, 0);
        }
        EXPECT_FALSE(f.JogContinuous);
        EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
    }
}

TEST(JogPanel, ZArrowsMoveRelativeAndRefuseTheFiftyMillimetreStep) {
    const struct {
        QRadioButton* TForm1::*step;
        TShape* TForm1::*arrow;
        QStringList lines;
    } cases[] = {
        {&TForm1::rbJOG0100, &TForm1::btJOG_ZDN, {"F100G91G0Z-10.00"}},
        {&TForm1::rbJOGG0001, &TForm1::btJOG_ZUP, {"F100G91G0Z+0.10"}},
        {&TForm1::rbJOG1000, &TForm1::btJOG_ZDN, {}},
        {&TForm1::rbJOG1000, &TForm1::btJOG_ZUP, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join("").toStdString());
        JogRig rig;
        TForm1& f = rig.f();
        (f.*c.step)->click();
        TShape* arrow = f.*c.arrow;
        TColor duringMove = clNone;
        rig.afterLines(1, [&] { duringMove = arrow->brushColor(); });
        rig.press(arrow, Qt::RightButton);
        EXPECT_EQ(rig.serial.lines(), c.lines);
        if (c.lines.isEmpty())
            EXPECT_TRUE(rig.raw().isEmpty());  // not even a status query
        else
            EXPECT_EQ(duringMove, clYellow);
        EXPECT_EQ(arrow->brushColor(), clWhite);
        EXPECT_EQ(f.PosX, 0);
        EXPECT_EQ(f.PosY, 0);
        EXPECT_TRUE(rig.tone.beeps.isEmpty());
    }
}

TEST(JogPanel, SpindleButtonSwitchesOnAndOff) {
    JogRig rig;
    TForm1& f = rig.f();
    rig.press(f.btJOGDrillMotor);
    EXPECT_EQ(f.btJOGDrillMotor->brushColor(), clYellow);
    EXPECT_TRUE(rig.serial.sim.spindleOn());
    rig.press(f.btJOGDrillMotor, Qt::RightButton);
    EXPECT_EQ(f.btJOGDrillMotor->brushColor(), clWhite);
    EXPECT_FALSE(rig.serial.sim.spindleOn());
    // Each once the machine was found standing.
    EXPECT_EQ(rig.raw(), (QStringList{"[?]", "S1000M4", "[?]", "M5"}));
    EXPECT_EQ(f.LogLines().mid(f.LogLines().size() - 2), (QStringList{"S1000M4 ok", "M5 ok"}));
}

// GRBL answers M3/M4/M5 only once the machine stands. Pressed while a long Z
// step still runs, the spindle button waits for the machine, sends, and takes
// the colour the controller's answer allows.
TEST(JogPanel, SpindleButtonFollowsTheControllersAnswer) {
    const struct {
        const char* name;
        const char* drlSpeed;
        bool onBefore;
        const char* line;
        const char* logLine;
        TColor after;
        bool turningAfter;
    } cases[] = {
        {"on", "S1000", false, "S1000M4", "S1000M4 ok", clYellow, true},
        {"off", "S1000", true, "M5", "M5 ok", clWhite, false},
        {"refused", "S-5", false, "S-5M4", "S-5M4 error:4", clWhite, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        TForm1& f = rig.f();
        grblsim::Controller& sim = rig.serial.sim;
        f.DRLspeed = c.drlSpeed;
        if (c.onBefore) {
            rig.press(f.btJOGDrillMotor);
            ASSERT_EQ(f.btJOGDrillMotor->brushColor(), clYellow);
        }
        f.rbJOG0100->click();
        rig.press(f.btJOG_ZDN);  // 10 mm at the rapid rate: 1.2 s
        ASSERT_EQ(sim.stateName(), "Run");
        std::string stateAtSpindleLine;
        const qsizetype linesBefore = rig.serial.lines().size();
        rig.when([&] { return rig.serial.lines().size() > linesBefore; },
                 [&] { stateAtSpindleLine = sim.stateName(); });
        rig.press(f.btJOGDrillMotor);
        EXPECT_EQ(rig.serial.lines().mid(linesBefore), QStringList{c.line});
        EXPECT_EQ(rig.log().last(), c.logLine);
        EXPECT_EQ(f.btJOGDrillMotor->brushColor(), c.after);
        EXPECT_EQ(sim.spindleOn(), c.turningAfter);
        EXPECT_EQ(stateAtSpindleLine, "Idle");
        EXPECT_EQ(sim.machinePos().z, -10);
    }
}

TEST(JogPanel, DisabledPanelRefusesEveryPress) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG0010->click();
    f.CNC_JogDisable();
    const qint64 before = rig.clock.now;
    for (TShape* s : rig.shapes())
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            rig.press(s, b);
            rig.release(s, b);
        }
    EXPECT_TRUE(rig.raw().isEmpty());
    EXPECT_EQ(rig.clock.now, before);
    EXPECT_EQ(f.pnRUN->color(), clGreen);
    for (TShape* s : rig.shapes()) EXPECT_EQ(s->brushColor(), clForm);
    EXPECT_TRUE(rig.tone.beeps.isEmpty());
}

TEST(JogPanel, ArrowsRefusePressesWithoutAConnection) {
    SimRig rig;
    TForm1& f = rig.f();
    f.rbJOG0010->click();
    // White arrows without a connection (CNC_JogEnable would not make them so).
    for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP, f.btJOG_XDN})
        s->setBrushColor(clWhite);
    for (TShape* s : {f.btJOG_ZUP, f.btJOG_ZDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_XUP, f.btJOG_XDN})
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
            QTest::mousePress(s, b);
            EXPECT_EQ(s->brushColor(), clWhite);
        }
    EXPECT_EQ(rig.clock.now, 0);  // not even a wait for the machine
    EXPECT_FALSE(f.JogContinuous);
    EXPECT_TRUE(rig.tone.beeps.isEmpty());
}

// A press on another arrow while an XY move runs would, nested in that move's
// waits, start from the position before that move and drive the machine back.
// Presses on the panel while an XY step runs wait for it: each is carried
// out in its turn, from where the machine went, once the machine stands.
TEST(JogPanel, PressesDuringAnXYMoveWaitForIt) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG00254->click();
    rig.afterLines(1, [&] {
        rig.press(f.btJOG_YUP);
        rig.press(f.btJOG_ZDN);
        rig.press(f.btJOGDrillMotor);
    });
    rig.press(f.btJOG_XUP);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"G90F400G0X5.000Y0.000", "G90F400G0X5.000Y-5.000",
                                               "F100G91G0Z-5.00", "S1000M4"}));
    // Each went out only once the machine was seen standing.
    const QStringList raw = rig.raw();
    for (const QString& line : rig.serial.lines().mid(1))
        EXPECT_EQ(raw.at(raw.indexOf(line) - 1), "[?]") << line.toStdString();
    for (TShape* s : {f.btJOG_XUP, f.btJOG_YUP, f.btJOG_ZDN}) EXPECT_EQ(s->brushColor(), clWhite);
    EXPECT_EQ(f.btJOGDrillMotor->brushColor(), clYellow);
    EXPECT_EQ(rig.tone.beeps.size(), 2);
    EXPECT_EQ(f.PosX, 5);
    EXPECT_EQ(f.PosY, -5);
}

// A step pressed during a continuous jog comes once the stream has ended,
// from where the stream left the machine.
TEST(JogPanel, PressDuringAContinuousJogComesAfterIt) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG0010->click();
    rig.afterLines(1, [&] { rig.press(f.btJOG_YDN); });
    rig.afterLines(2, [&] { rig.release(f.btJOG_XUP, Qt::RightButton); });
    rig.press(f.btJOG_XUP, Qt::RightButton);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"G90F400G0X1.000Y0.000", "G90F400G0X2.000Y0.000",
                                               "G90F400G0X2.000Y1.000"}));
    EXPECT_EQ(f.btJOG_YDN->brushColor(), clWhite);
}

// A second press on a Z arrow while it is yellow (its step going out) is
// refused. Once it is white again, while the machine still runs the step, a
// press is a second step, sent once the first has ended.
TEST(JogPanel, SecondZPressWaitsForTheFirstStep) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG0100->click();
    TColor whenPressed = clForm;
    rig.afterLines(1, [&] {
        whenPressed = f.btJOG_ZDN->brushColor();
        rig.press(f.btJOG_ZDN);
    });
    rig.press(f.btJOG_ZDN);
    EXPECT_EQ(whenPressed, clYellow);
    EXPECT_EQ(rig.serial.lines(), QStringList{"F100G91G0Z-10.00"});
    ASSERT_EQ(f.btJOG_ZDN->brushColor(), clWhite);
    ASSERT_EQ(rig.serial.sim.stateName(), "Run");  // 10 mm at F100 take 6 s
    rig.press(f.btJOG_ZDN);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"F100G91G0Z-10.00", "F100G91G0Z-10.00"}));
    // The second went out after the first had been seen ended: only polls between.
    const QStringList raw = rig.raw();
    EXPECT_EQ(raw.lastIndexOf("F100G91G0Z-10.00") - raw.indexOf("F100G91G0Z-10.00"),
              raw.mid(raw.indexOf("F100G91G0Z-10.00")).count("[?]") + 1);
    EXPECT_EQ(f.btJOG_ZDN->brushColor(), clWhite);
}

// The panel switched off while an arrow's move runs (a lost connection, a job
// that goes on): the arrow stays off, and a continuous jog ends.
TEST(JogPanel, PanelSwitchedOffDuringAMoveStaysOff) {
    const struct {
        const char* name;
        TShape* TForm1::*arrow;
        Qt::MouseButton button;
        bool releaseAfter;
    } cases[] = {
        {"step", &TForm1::btJOG_XUP, Qt::LeftButton, false},
        {"continuous", &TForm1::btJOG_YDN, Qt::RightButton, false},
        {"continuous, then released", &TForm1::btJOG_YDN, Qt::RightButton, true},
        {"z", &TForm1::btJOG_ZUP, Qt::LeftButton, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        TForm1& f = rig.f();
        f.rbJOG0010->click();
        TShape* arrow = f.*c.arrow;
        rig.afterLines(1, [&] {
            f.CNC_JogDisable();
            if (c.releaseAfter) rig.release(arrow, c.button);
        });
        rig.press(arrow, c.button);
        EXPECT_EQ(rig.serial.lines().size(), 1);
        EXPECT_EQ(arrow->brushColor(), clForm);
        EXPECT_FALSE(f.JogContinuous);
    }
}

TEST(JogPanel, StepButtonsLeaveTheCheckedOnesValue) {
    JogRig rig;
    TForm1& f = rig.f();
    const struct {
        QRadioButton* TForm1::*button;
        Real step;
    } cases[] = {
        {&TForm1::rbJOG0100, 10.0L}, {&TForm1::rbJOG00254, 5.0L}, {&TForm1::rbJOG1000, 50.0L},
        {&TForm1::rbJOGG0001, 0.1L}, {&TForm1::rbJOG0010, 1.0L},  {&TForm1::rbJOG1000, 50.0L},
    };
    for (const auto& c : cases) {
        (f.*c.button)->click();
        EXPECT_EQ(f.JogStep, c.step) << (f.*c.button)->text().toStdString();
    }
    // The change of a button that was just unchecked sets nothing.
    f.rbJOG0010->click();
    f.rbJOG1000Change();
    f.rbJOGG0001Change();
    EXPECT_EQ(f.JogStep, 1.0L);
}

// A continuous jog also ends when nobody can release it any more: the link
// gone, the panel switched off, or STOP; and when the controller falls silent.
TEST(JogPanel, ContinuousJogEndsWithTheLinkThePanelOrStop) {
    const struct {
        const char* name;
        std::function<void(JogRig&)> cut;
        TColor arrowAfter;
    } cases[] = {
        {"port gone from the system",
         [](JogRig& r) {
             r.serial.ports = QString();
             r.f().Timer1Timer();
         },
         clForm},
        // The serial layer closed the port after an error: the connection is lost.
        {"port inactive", [](JogRig& r) { r.serial.close(); }, clForm},
        {"panel off", [](JogRig& r) { r.f().CNC_JogDisable(); }, clForm},
        // Without status reports the stream cannot pace its moves.
        {"controller silent", [](JogRig& r) { r.serial.sim.setSilent(true); }, clWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JogRig rig;
        TForm1& f = rig.f();
        f.rbJOG0010->click();
        rig.afterLines(2, [&] { c.cut(rig); });
        rig.press(f.btJOG_XDN, Qt::RightButton);
        EXPECT_EQ(rig.serial.lines(),
                  (QStringList{"G90F400G0X-1.000Y0.000", "G90F400G0X-2.000Y0.000"}));
        EXPECT_FALSE(f.JogContinuous);
        EXPECT_EQ(f.btJOG_XDN->brushColor(), c.arrowAfter);
    }
}

// STOP outside a job resets the controller, which forgets the move in hand
// unanswered: the stream ends there, and no move follows the reset.
TEST(JogPanel, StopDuringAContinuousJogEndsIt) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG0010->click();
    rig.afterLines(2, [&] { f.btSTOPClick(); });
    rig.press(f.btJOG_XUP, Qt::RightButton);
    const QStringList lines = rig.serial.lines();
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{"G90F400G0X1.000Y0.000", "G90F400G0X2.000Y0.000", "[RESET]"}));
    EXPECT_EQ(lines.filter("G0X").size(), 2);
    EXPECT_FALSE(f.JogContinuous);
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
}
