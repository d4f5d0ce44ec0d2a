// The window's keys: Escape is STOP wherever the focus is, the arrow keys and
// Page Up / Page Down are the jog panel's arrows; each does exactly what the
// click it stands for does, in every state the program can be in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "job/job_rig.h"
#include "ui/jog_panel_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// A key as the keyboard delivers it to the control with the focus (or the
// window when none has it); `repeat` marks a held key's repetition.
void key(QWidget* to, int k, bool repeat = false, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods, QString(), repeat);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, QString(), repeat);
    QApplication::sendEvent(to, &release);
}

// What the operator sees after STOP: the two panels, RUN's caption and the
// lamp of the connection.
QStringList screen(TForm1& f) {
    return {f.pnSTATUS1->caption(), f.pnSTATUS2->caption(), f.btRunJob->text(),
            f.btCONNECT->text(), f.JobStopped ? "stopped" : "-",
            f.CNCConnected ? "connected" : "not connected"};
}

// A state the "may this start now" table tells apart, reached with a loaded
// board and the simulated machine, and the lines STOP brings there (after
// what the machine had received when STOP came).
struct StopState {
    const char* name;
    std::function<void(JobRig&)> prepare;  // before the operation starts
    std::function<bool(TForm1&)> now;      // the state holds now
    std::function<void(JobRig&)> start;    // the operation, run to its end
    QStringList stopBrings;
};

void runJob(JobRig& r) {
    r.run();
}
void connect(JobRig& r) {
    QTest::mouseClick(r.f().btCONNECT, Qt::LeftButton);
}

const QStringList kIdleReset{"[RESET]", "$X", "G21F200M5"};

const StopState kStates[] = {
    {"not connected", [](JobRig& r) { r.f().CNC_Connect(); /* closes */ },
     [](TForm1& f) { return !f.CNCConnected; }, nullptr, {}},
    {"connected, idle", nullptr, [](TForm1& f) { return f.CNCConnected; }, nullptr, kIdleReset},
    {"connecting", [](JobRig& r) { r.f().CNC_Connect(); },
     // Refused: the connection goes on with its own lines.
     [](TForm1& f) { return f.activities().running(Busy::Connecting); }, connect,
     {"$X", "G21F200M5"}},
    {"a job at its load-position prompt", nullptr,
     JobRig::showing("Click HERE when finished!"), runJob, kStopped},
    {"a job's move to a hole", nullptr, JobRig::showing("Moving... 2/3"), runJob,
     kStopped + QStringList{"M5", "G92X0Y0"}},
    {"a paused job",
     [](JobRig& r) { r.when(JobRig::showing("Moving... 1/3"), [&r] { r.f().btPAUSEClick(); }); },
     JobRig::showing("Job is PAUSED, click CONTINUE..."), runJob,
     kStopped + QStringList{"M5", "G92X0Y0"}},
    {"STOP's unwinding",
     [](JobRig& r) {
         r.when(JobRig::showing("Moving... 2/3"),
                [&r] { QTest::mouseClick(r.f().btSTOP, Qt::LeftButton); });
     },
     // Refused: the first STOP's bring-up and the job's unwinding go on.
     [](TForm1& f) { return f.activities().running(Busy::Stopping); }, runJob,
     {"[RESET]", "$X", "G21F200M5", "M5", "G92X0Y0"}},
    {"a stopped job not released",
     [](JobRig& r) {
         r.when(JobRig::showing("Moving... 2/3"),
                [&r] { QTest::mouseClick(r.f().btSTOP, Qt::LeftButton); });
         r.run();
     },
     [](TForm1& f) { return f.JobStopped; }, nullptr, kIdleReset},
    {"a 50 mm jog step", [](JobRig& r) { r.f().rbJOG1000->click(); },
     JobRig::xStepUnderWay,
     [](JobRig& r) { QTest::mouseClick(r.f().btJOG_XUP, Qt::LeftButton); }, kIdleReset},
    {"EXIT's wait", nullptr, [](TForm1& f) { return f.activities().running(Busy::Exit); },
     [](JobRig& r) {
         // The operator stays: the settings cannot be written (their file
         // is a folder) and he answers that he stays.
         QDir().mkdir(r.path("QUORVANDEL.SET"));
         r.dialogs.answerYes = false;
         QTest::mouseClick(r.f().btEXIT, Qt::LeftButton);
     },
     kIdleReset},
};

struct Outcome {
    QStringList lines;   // what the machine received from STOP on
    QStringList screen;  // what the window shows once all has returned
    bool reached = false;
};

Outcome stopIn(const StopState& state, const std::function<void(TForm1&)>& stop) {
    JobRig rig;
    TForm1& f = rig.f();
    if (state.prepare) state.prepare(rig);
    Outcome out;
    qsizetype from = 0;
    const auto act = [&] {
        out.reached = true;
        from = rig.lines().size();
        stop(f);
    };
    if (state.start) {
        rig.when([&](TForm1& f) { return !out.reached && state.now(f); }, act);
        state.start(rig);
    } else if (state.now(f)) {
        act();
    }
    out.lines = rig.lines().mid(from);
    out.screen = screen(f);
    return out;
}

}  // namespace

// Escape, wherever the focus is, against a click on STOP, in every state:
// the machine receives the same lines and the window ends up the same.
TEST(Keys, EscapeIsStopInEveryState) {
    const struct {
        const char* name;
        std::function<QWidget*(TForm1&)> control;
    } focus[] = {
        {"the window", [](TForm1& f) -> QWidget* { return &f; }},
        {"the log", [](TForm1& f) -> QWidget* { return f.Memo1; }},
        {"the drill list", [](TForm1& f) -> QWidget* { return f.liNEXTDRILL; }},
        {"RUN", [](TForm1& f) -> QWidget* { return f.btRunJob; }},
    };
    for (const StopState& state : kStates) {
        SCOPED_TRACE(state.name);
        const Outcome clicked =
            stopIn(state, [](TForm1& f) { QTest::mouseClick(f.btSTOP, Qt::LeftButton); });
        ASSERT_TRUE(clicked.reached) << "the state was never reached";
        EXPECT_EQ(clicked.lines, state.stopBrings);
        for (const auto& to : focus) {
            SCOPED_TRACE(to.name);
            const Outcome pressed = stopIn(state, [&](TForm1& f) {
                key(to.control(f), Qt::Key_Escape);
            });
            ASSERT_TRUE(pressed.reached);
            EXPECT_EQ(pressed.lines, clicked.lines);
            EXPECT_EQ(pressed.screen, clicked.screen);
        }
    }
}

namespace {

// What the machine, the log and the beeper had of one press, and the
// pressed arrow's colour while its step ran.
struct JogResult {
    QStringList lines;
    QStringList log;
    QList<QPair<int, int>> beeps;
    TColor duringMove = clNone;
};

struct JogKeyCase {
    int key;
    TShape* TForm1::*arrow;
    QStringList lines;  // with the 1.0 step
};

const JogKeyCase kJogKeys[] = {
    {Qt::Key_Left, &TForm1::btJOG_XDN, {"G90F400G0X-1.000Y0.000"}},
    {Qt::Key_Right, &TForm1::btJOG_XUP, {"G90F400G0X1.000Y0.000"}},
    {Qt::Key_Up, &TForm1::btJOG_YUP, {"G90F400G0X0.000Y-1.000"}},
    {Qt::Key_Down, &TForm1::btJOG_YDN, {"G90F400G0X0.000Y1.000"}},
    {Qt::Key_PageUp, &TForm1::btJOG_ZUP, {"F100G91G0Z+1.00"}},
    {Qt::Key_PageDown, &TForm1::btJOG_ZDN, {"F100G91G0Z-1.00"}},
};

// One press with the 1.0 step, after `before` (which may script what the
// operator does during the press).
JogResult jogPress(const JogKeyCase& c, const std::function<void(JogPanelRig&)>& press,
                   const std::function<void(JogPanelRig&)>& before = nullptr) {
    JogPanelRig rig;
    rig.f().rbJOG0010->click();
    if (before) before(rig);
    JogResult out;
    TShape* arrow = rig.f().*c.arrow;
    rig.afterLines(rig.serial.lines().size() + 1,
                   [&] { out.duringMove = arrow->brushColor(); });
    press(rig);
    out.lines = rig.serial.lines();
    out.log = rig.log();
    out.beeps = rig.tone.beeps;
    return out;
}

void clickOn(JogPanelRig& rig, TShape* TForm1::*arrow) {
    rig.press(rig.f().*arrow);
    rig.release(rig.f().*arrow);
}

}  // namespace

// Each key steps its arrow's way, exactly as a left click on the arrow: the
// same line, the same log, the arrow yellow while it moves, one beep.
TEST(Keys, EachJogKeyIsALeftClickOnItsArrow) {
    for (const JogKeyCase& c : kJogKeys) {
        SCOPED_TRACE(c.lines.first().toStdString());
        const JogResult clicked = jogPress(c, [&](JogPanelRig& r) { clickOn(r, c.arrow); });
        const JogResult pressed = jogPress(c, [&](JogPanelRig& r) { key(&r.f(), c.key); });
        EXPECT_EQ(pressed.lines, c.lines);
        EXPECT_EQ(pressed.lines, clicked.lines);
        EXPECT_EQ(pressed.log, clicked.log);
        EXPECT_EQ(pressed.beeps, clicked.beeps);
        EXPECT_EQ(pressed.duringMove, clYellow);
        EXPECT_EQ(pressed.duringMove, clicked.duringMove);
    }
}

// A key is refused or kept for later exactly where the click is: the panel
// off, the 50 mm step on Z, the arrow whose own step runs, and another arrow
// while a step runs (carried out once it has ended). A held key's repeats,
// also inside the step's wait, add nothing.
TEST(Keys, JogKeysAreRefusedAndKeptAsClicks) {
    const auto fiftyStepThen = [](TShape* TForm1::*arrow, int k) {
        return std::pair{
            // the click
            std::function<void(JogPanelRig&)>([arrow](JogPanelRig& r) {
                r.f().rbJOG1000->click();
                r.afterLines(1, [&r, arrow] { clickOn(r, arrow); });
                clickOn(r, &TForm1::btJOG_XUP);
            }),
            // the key
            std::function<void(JogPanelRig&)>([k](JogPanelRig& r) {
                r.f().rbJOG1000->click();
                r.afterLines(1, [&r, k] { key(&r.f(), k); });
                clickOn(r, &TForm1::btJOG_XUP);
            })};
    };
    struct Row {
        const char* name;
        std::pair<std::function<void(JogPanelRig&)>, std::function<void(JogPanelRig&)>> acts;
        QStringList lines;
    };
    const Row rows[] = {
        {"the panel off (not connected)",
         {[](JogPanelRig& r) {
              r.f().CNC_Connect();  // closes
              clickOn(r, &TForm1::btJOG_YUP);
          },
          [](JogPanelRig& r) {
              r.f().CNC_Connect();
              key(&r.f(), Qt::Key_Up);
          }},
         {}},
        {"Z with the 50 mm step",
         {[](JogPanelRig& r) {
              r.f().rbJOG1000->click();
              clickOn(r, &TForm1::btJOG_ZDN);
          },
          [](JogPanelRig& r) {
              r.f().rbJOG1000->click();
              key(&r.f(), Qt::Key_PageDown);
          }},
         {}},
        {"the arrow whose step runs",
         fiftyStepThen(&TForm1::btJOG_XUP, Qt::Key_Right),
         {"G90F400G0X50.000Y0.000"}},
        {"another arrow while a step runs",
         fiftyStepThen(&TForm1::btJOG_YUP, Qt::Key_Up),
         {"G90F400G0X50.000Y0.000", "G90F400G0X50.000Y-50.000"}},
        {"Z while a step runs",
         fiftyStepThen(&TForm1::btJOG_ZUP, Qt::Key_PageUp),
         {"G90F400G0X50.000Y0.000"}},  // 50 mm: no Z step, kept or not
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const JogKeyCase any = kJogKeys[0];
        const JogResult clicked = jogPress(any, row.acts.first);
        const JogResult pressed = jogPress(any, row.acts.second);
        EXPECT_EQ(clicked.lines, row.lines);
        EXPECT_EQ(pressed.lines, clicked.lines);
        EXPECT_EQ(pressed.log, clicked.log);
    }
}

TEST(Keys, AHeldKeyMakesOneStep) {
    for (const JogKeyCase& c : kJogKeys) {
        SCOPED_TRACE(c.lines.first().toStdString());
        const JogResult held = jogPress(c, [&](JogPanelRig& r) {
            // Repeats while the step runs and after it.
            r.afterLines(1, [&r, &c] {
                for (int i = 0; i < 3; ++i) key(&r.f(), c.key, true);
            });
            key(&r.f(), c.key);
            for (int i = 0; i < 3; ++i) key(&r.f(), c.key, true);
        });
        EXPECT_EQ(held.lines, c.lines);
    }
}

// A control with the focus that moves its own selection or view with a key
// keeps that key: the drill list, the log. Buttons use no such key, and the
// step choice is not changed by the arrows: the key jogs there.
TEST(Keys, AControlThatUsesTheKeyKeepsIt) {
    JogPanelRig rig({}, JogPanelRig::Window::Shown);
    TForm1& f = rig.f();
    writeFile(rig.path("board.drl"), kThreeHoles);
    f.LoadFile(rig.path("board.drl"));
    f.rbJOG0010->click();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const struct {
        const char* name;
        QWidget* focus;
        int key;
        QStringList lines;
    } cases[] = {
        {"the drill list", f.liNEXTDRILL, Qt::Key_Down, {}},
        {"the drill list", f.liNEXTDRILL, Qt::Key_PageUp, {}},
        {"the log", f.Memo1, Qt::Key_Left, {}},
        {"the log", f.Memo1, Qt::Key_PageDown, {}},
        {"a step button", f.rbJOG0010, Qt::Key_Down, {"G90F400G0X0.000Y1.000"}},
        {"EXIT", f.btEXIT, Qt::Key_Left, {"G90F400G0X-1.000Y1.000"}},
    };
    const int listRow = f.liNEXTDRILL->currentRow();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.key));
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        const qsizetype before = rig.serial.lines().size();
        key(QApplication::focusWidget(), c.key);
        EXPECT_EQ(rig.serial.lines().mid(before), c.lines);
    }
    EXPECT_NE(f.liNEXTDRILL->currentRow(), listRow) << "the list did not move with its key";
    EXPECT_TRUE(f.rbJOG0010->isChecked());
    EXPECT_EQ(f.JogStep, 1.0L);
}
