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
