// The jog panel pressed with the mouse, against the simulated controller.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <vector>

#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

namespace {

// Connected, panel on. The operator's later actions are scripted to happen
// inside the program's waits, where they happen on the real window.
struct JogRig : SimRig {
    struct Hook {
        std::function<bool()> when;
        std::function<void()> act;
        bool done = false;
    };
    std::vector<Hook> hooks;

    JogRig() {
        f().JogStep = 0.1L;  // as the start-up sequence leaves it, with "0.1" checked
        connect();
        const auto advance = clock.onSleep;
        clock.onSleep = [this, advance](int ms) {
            advance(ms);
            for (Hook& h : hooks)
                if (!h.done && h.when()) {
                    h.done = true;
                    h.act();
                }
            // A jog that never ends fails here instead of hanging the run.
            if (clock.now > 600000 && f().JogContinuous) {
                ADD_FAILURE() << "the continuous jog did not end";
                f().JogContinuous = false;
            }
        };
    }
    // `act` once, in the first 10 ms step of a wait in which the machine has
    // received at least `n` lines since the connection.
    void afterLines(int n, std::function<void()> act) {
        hooks.push_back({[this, n] { return serial.lines().size() >= n; }, std::move(act)});
    }
    // Everything the machine received since the connection, status queries included.
    QStringList raw() const {
        QStringList out;
        const auto& log = serial.sim.log();
        for (size_t i = serial.logStart; i < log.size(); ++i) out << QString::fromStdString(log[i]);
        return out;
    }
    void press(TShape* s, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(s, b); }
    void release(TShape* s, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(s, b); }
    static void leave(TShape* s) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(s, &e);
    }
    QList<TShape*> shapes() {
        return {f().btJOG_ZUP, f().btJOG_ZDN, f().btJOG_YUP,      f().btJOG_YDN,
                f().btJOG_XUP, f().btJOG_XDN, f().btJOGDrillMotor};
    }
};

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
        // The wait for the machine comes before the first move, none between them.
        const QStringList raw = rig.raw();
        EXPECT_EQ(raw.mid(raw.indexOf(c.lines.first()), c.lines.size()), c.lines);
        EXPECT_TRUE(raw.startsWith("[?]"));
        EXPECT_EQ(afterRelease, clWhite);
        EXPECT_EQ(f.btJOG_YUP->brushColor(), clWhite);
        EXPECT_FALSE(f.JogContinuous);
        EXPECT_EQ(rig.tone.beeps, kOneBeep);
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
    // Straight out, without waiting for the machine.
    EXPECT_EQ(rig.raw(), (QStringList{"S1000M4", "M5"}));
    EXPECT_EQ(f.LogLines().mid(f.LogLines().size() - 2), (QStringList{"S1000M4 ok", "M5 ok"}));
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
TEST(JogPanel, PressesDuringAnXYMoveAreRefused) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG00254->click();
    rig.afterLines(1, [&] {
        rig.press(f.btJOG_YUP);
        rig.press(f.btJOG_XDN, Qt::RightButton);
        rig.press(f.btJOG_ZDN);
    });
    rig.press(f.btJOG_XUP);
    EXPECT_EQ(rig.serial.lines(), QStringList{"G90F400G0X5.000Y0.000"});
    for (TShape* s : {f.btJOG_XUP, f.btJOG_YUP, f.btJOG_XDN, f.btJOG_ZDN})
        EXPECT_EQ(s->brushColor(), clWhite);
    EXPECT_EQ(rig.tone.beeps, kOneBeep);

    // The same press afterwards starts from where the machine went.
    rig.press(f.btJOG_YUP);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"G90F400G0X5.000Y0.000", "G90F400G0X5.000Y-5.000"}));
}

TEST(JogPanel, PressesDuringAContinuousJogAreRefused) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG0010->click();
    rig.afterLines(1, [&] { rig.press(f.btJOG_YDN); });
    rig.afterLines(2, [&] { rig.release(f.btJOG_XUP, Qt::RightButton); });
    rig.press(f.btJOG_XUP, Qt::RightButton);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"G90F400G0X1.000Y0.000", "G90F400G0X2.000Y0.000"}));
    EXPECT_EQ(f.btJOG_YDN->brushColor(), clWhite);
}

// A busy Z arrow is refused at once, without first waiting for the machine.
TEST(JogPanel, BusyZArrowIsRefusedWithoutAWait) {
    JogRig rig;
    TForm1& f = rig.f();
    f.rbJOG0100->click();
    rig.afterLines(1, [&] { rig.press(f.btJOG_ZDN); });
    rig.press(f.btJOG_ZDN);
    const QStringList raw = rig.raw();
    EXPECT_EQ(raw.mid(raw.indexOf("F100G91G0Z-10.00")), QStringList{"F100G91G0Z-10.00"});
    EXPECT_EQ(rig.serial.lines(), QStringList{"F100G91G0Z-10.00"});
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
// gone, the panel switched off, or STOP.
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
        {"port inactive", [](JogRig& r) { r.serial.close(); }, clWhite},
        {"panel off", [](JogRig& r) { r.f().CNC_JogDisable(); }, clForm},
        {"stop", [](JogRig& r) { r.f().JobStopped = true; }, clWhite},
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
