// The jog panel pressed with the mouse, against the simulated controller: what
// only the window shows (the shapes' colours, the step buttons' values, the
// beep box, the log) and the wiring of each kind of control to the jog
// engine. What the engine does with a press is tested without the window in
// tests/machine/jog_engine_test.cpp.
#include <gtest/gtest.h>

#include "jog_panel_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

const QList<QPair<int, int>> kOneBeep{{2500, 50}};

}  // namespace

// Each arrow reaches the engine with its own direction, a step for the left
// or middle button; the arrow shows yellow while its step runs, white after,
// and the log shows the line with its answer.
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
        JogPanelRig rig;
        TShape* arrow = rig.f().*c.arrow;
        rig.f().rbJOG0010->click();
        TColor duringMove = clNone;
        rig.afterLines(1, [&] { duringMove = arrow->brushColor(); });
        rig.press(arrow, c.button);
        rig.release(arrow, c.button);
        EXPECT_EQ(rig.serial.lines(), QStringList{c.line});
        EXPECT_EQ(rig.log(), QStringList{QString::fromLatin1(c.line) + " ok"});
        EXPECT_EQ(duringMove, clYellow);
        EXPECT_EQ(arrow->brushColor(), clWhite);
        EXPECT_EQ(rig.tone.beeps, kOneBeep);
    }
}

TEST(JogPanel, NoBeepWhenTheBoxIsClear) {
    JogPanelRig rig;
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
        JogPanelRig rig;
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

// Each Z arrow reaches the engine with its direction, whatever the button,
// yellow while its step goes out.
TEST(JogPanel, ZArrowsStepUpAndDown) {
    const struct {
        QRadioButton* TForm1::*step;
        TShape* TForm1::*arrow;
        QStringList lines;
    } cases[] = {
        {&TForm1::rbJOG0100, &TForm1::btJOG_ZDN, {"F100G91G0Z-10.00"}},
        {&TForm1::rbJOGG0001, &TForm1::btJOG_ZUP, {"F100G91G0Z+0.10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join("").toStdString());
        JogPanelRig rig;
        TForm1& f = rig.f();
        (f.*c.step)->click();
        TShape* arrow = f.*c.arrow;
        TColor duringMove = clNone;
        rig.afterLines(1, [&] { duringMove = arrow->brushColor(); });
        rig.press(arrow, Qt::RightButton);
        EXPECT_EQ(rig.serial.lines(), c.lines);
        EXPECT_EQ(duringMove, clYellow);
        EXPECT_EQ(arrow->brushColor(), clWhite);
        EXPECT_EQ(f.PosX, 0);
        EXPECT_EQ(f.PosY, 0);
        EXPECT_TRUE(rig.tone.beeps.isEmpty());
    }
}

// The spindle button reaches the engine with either button, and shows the
// spindle on yellow, off white.
TEST(JogPanel, SpindleButtonSwitchesOnAndOff) {
    JogPanelRig rig;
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

// The panel switched off shows every control grey, and they take no press.
TEST(JogPanel, DisabledPanelRefusesEveryPress) {
    JogPanelRig rig;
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

TEST(JogPanel, StepButtonsLeaveTheCheckedOnesValue) {
    JogPanelRig rig;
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
