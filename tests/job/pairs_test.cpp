// Two things at once. Every wait of the program runs the window's events, so
// every click can arrive inside every operation that waits for the machine.
// For each such operation and each thing the operator can do, in one table
// (the presses on the jog panel inside the panel's own operations run on its
// engine alone, in tests/machine/jog_pairs_test.cpp):
// the press is carried out or visibly refused, after STOP the machine hears
// nothing but STOP's own lines, nothing is left busy once everything has
// returned, and the next ordinary jog step works from where the machine is.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "job_rig.h"

using namespace qv;
using namespace qv::test;

namespace {


// An operation that waits, and how the operator starts it.
struct Waiting {
    const char* name;
    std::function<void(JobRig&)> prepare;     // before it starts
    std::function<bool(JobRig&)> inWait;      // the program is inside its wait now
    std::function<void(JobRig&)> start;       // runs it to its end
    std::function<void(JobRig&)> afterwards;  // at every step once the action is done
    // An operation of the jog panel's engine: its rows with the presses on
    // the panel run without the window (tests/machine/jog_pairs_test.cpp).
    bool jogPanel = false;
};

// A thing the operator does, through the real widgets.
struct Action {
    const char* name;
    std::function<void(JobRig&)> act;
    // The jog-panel shape it presses, if any, and the line it must bring.
    TShape* TForm1::*shape = nullptr;
    qv::Operation kind = qv::Operation::JogXY;
    const char* brings = nullptr;  // a pattern of the line the machine must receive
    bool jogPanel = false;         // a press (or release) on the jog panel
};

void press(TShape* s, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(s, b, {}, QPoint(s->width() / 2, s->height() / 2));
}
void release(TShape* s, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(s, b, {}, QPoint(s->width() / 2, s->height() / 2));
}
// A click as the window system delivers it: the release comes in the events
// the press's own handler runs while it waits for the machine.
void click(TShape* s, Qt::MouseButton b) {
    QMetaObject::invokeMethod(s, [s, b] { release(s, b); }, Qt::QueuedConnection);
    press(s, b);
}
bool moveCount(JobRig& r, int n) {
    return r.lines().filter("G90F400G0X").size() >= n;
}

const Waiting kOperations[] = {
    {"connect", [](JobRig& r) { r.f().CNC_Connect(); },  // disconnects first
     [](JobRig& r) { return r.f().activities().running(Busy::Connecting); },
     [](JobRig& r) { QTest::mouseClick(r.f().btCONNECT, Qt::LeftButton); }, nullptr},
    {"load-position prompt", nullptr,
     [](JobRig& r) {
         return r.f().pnSTATUS1->caption() == "Adjust Machine to Load-Position!";
     },
     [](JobRig& r) { r.run(); }, nullptr},
    {"the move to a hole", nullptr, [](JobRig& r) { return JobRig::showing("Moving... 2/3")(r.f()); },
     [](JobRig& r) { r.run(); }, nullptr},
    {"a plunge", nullptr, [](JobRig& r) { return r.lines().count(kPlunge) == 2; },
     [](JobRig& r) { r.run(); }, nullptr},
    {"the pause wait",
     [](JobRig& r) {
         r.when(JobRig::showing("Moving... 1/3"), [&r] { r.f().btPAUSEClick(); });
     },
     [](JobRig& r) { return JobRig::showing("Job is PAUSED, click CONTINUE...")(r.f()); },
     [](JobRig& r) { r.run(); }, nullptr},
    {"a 50 mm step", [](JobRig& r) { r.f().rbJOG1000->click(); },
     [](JobRig& r) { return JobRig::xStepUnderWay(r.f()); },
     [](JobRig& r) { QTest::mouseClick(r.f().btJOG_XUP, Qt::LeftButton); }, nullptr, true},
    {"a continuous jog", [](JobRig& r) { r.f().rbJOG0010->click(); },
     [](JobRig& r) { return moveCount(r, 2); },
     [](JobRig& r) { press(r.f().btJOG_XUP, Qt::RightButton); },
     [](JobRig& r) {
         if (r.f().JogContinuous && moveCount(r, 4)) release(r.f().btJOG_XUP, Qt::RightButton);
     },
     true},
    {"a Z step", [](JobRig& r) { r.f().rbJOG0100->click(); },
     [](JobRig& r) { return r.f().btJOG_ZDN->brushColor() == clYellow; },
     [](JobRig& r) { press(r.f().btJOG_ZDN); }, nullptr, true},
    {"the spindle switch's wait",
     [](JobRig& r) {
         r.f().rbJOG0100->click();
         press(r.f().btJOG_ZDN);  // returns with the machine still moving
     },
     [](JobRig& r) { return r.f().pnRUN->color() == clYellow; },
     [](JobRig& r) { press(r.f().btJOGDrillMotor); }, nullptr, true},
    {"STOP's unwinding",
     [](JobRig& r) {
         r.when(JobRig::showing("Moving... 2/3"),
                [&r] { QTest::mouseClick(r.f().btSTOP, Qt::LeftButton); });
     },
     [](JobRig& r) { return r.f().pnSTATUS1->caption() == "<<<<< USER BREAK! >>>>>"; },
     [](JobRig& r) { r.run(); }, nullptr},
};

const Action kActions[] = {
    {"STOP", [](JobRig& r) { QTest::mouseClick(r.f().btSTOP, Qt::LeftButton); }},
    {"RUN", [](JobRig& r) { QTest::mouseClick(r.f().btRunJob, Qt::LeftButton); }},
    {"PAUSE", [](JobRig& r) { QTest::mouseClick(r.f().btPAUSE, Qt::LeftButton); }},
    {"left click on an arrow",
     [](JobRig& r) {
         click(r.f().btJOG_YUP, Qt::LeftButton);
     },
     &TForm1::btJOG_YUP, qv::Operation::JogXY, "G90F400G0X", true},
    // The arrow the 50 mm step and the continuous jog run on: yellow there.
    {"left click on X+",
     [](JobRig& r) {
         click(r.f().btJOG_XUP, Qt::LeftButton);
     },
     &TForm1::btJOG_XUP, qv::Operation::JogXY, "G90F400G0X", true},
    {"middle click on an arrow",
     [](JobRig& r) {
         click(r.f().btJOG_YDN, Qt::MiddleButton);
     },
     &TForm1::btJOG_YDN, qv::Operation::JogXY, "G90F400G0X", true},
    {"quick right click on an arrow",
     [](JobRig& r) {
         click(r.f().btJOG_XDN, Qt::RightButton);
     },
     &TForm1::btJOG_XDN, qv::Operation::JogXY, "G90F400G0X", true},
    {"a release on an arrow", [](JobRig& r) { release(r.f().btJOG_XUP, Qt::RightButton); },
     nullptr, qv::Operation::JogXY, nullptr, true},
    {"Z up", [](JobRig& r) { press(r.f().btJOG_ZUP); }, &TForm1::btJOG_ZUP, qv::Operation::JogZ,
     "G91G0Z\\+", true},
    {"spindle", [](JobRig& r) { press(r.f().btJOGDrillMotor); }, &TForm1::btJOGDrillMotor,
     qv::Operation::Spindle, "M4|M5", true},
    {"a step button", [](JobRig& r) { r.f().rbJOGG0001->click(); }},
    {"FILE",
     [](JobRig& r) {
         r.dialogs.nextFile = r.path("board.drl");
         QTest::mouseClick(r.f().btFILE, Qt::LeftButton);
     }},
    {"CONNECT or CLOSE", [](JobRig& r) { QTest::mouseClick(r.f().btCONNECT, Qt::LeftButton); }},
    {"the port list", [](JobRig& r) { r.f().liCOMPORTClick(); }},
    {"the drill list",
     [](JobRig& r) {
         r.f().liNEXTDRILL->setCurrentRow(2);
         r.f().liNEXTDRILLClick();
     }},
    {"the board", [](JobRig& r) { r.f().PlatineMouseDown(Qt::RightButton); }},
    {"the confirmation",
     [](JobRig& r) { QTest::mouseClick(r.f().pnSTATUS2, Qt::LeftButton); }},
};

// What STOP itself sends, and what a job stopped under it still says to
// the machine while it unwinds (no motion, no spindle).
const QStringList kStopsOwn{"[RESET]", "$X", "G21F200M5", "M5", "G92X0Y0"};

}  // namespace

TEST(TwoThingsAtOnce, EveryActionInsideEveryWait) {
    int rows = 0;
    for (const Waiting& op : kOperations) {
        for (const Action& action : kActions) {
            // The jog panel's presses inside its own operations: the window
            // adds nothing there but the shapes' colours.
            if (op.jogPanel && action.jogPanel) continue;
            SCOPED_TRACE(std::string(op.name) + " x " + action.name);
            ++rows;
            JobRig rig;
            TForm1& f = rig.f();
            if (op.prepare) op.prepare(rig);
            bool acted = false;
            bool continuing = false;
            qsizetype linesAtAct = 0;
            bool mustBring = false;
            bool mustRefuse = false;
            rig.when(
                [&](TForm1&) { return !acted && op.inWait(rig); },
                [&] {
                    acted = true;
                    linesAtAct = rig.lines().size();
                    if (action.shape) {
                        TShape* s = f.*action.shape;
                        // A press on a shape that looks ready must be carried out
                        // (the 50 mm step is no Z step: Z arrows take none). An
                        // arrow is ready white; the spindle button also yellow
                        // (spindle on). A yellow arrow runs its own step and
                        // refuses the press: no second step.
                        const bool spindle = action.kind == qv::Operation::Spindle;
                        mustBring = (spindle ? s->brushColor() != clForm
                                             : s->brushColor() == clWhite) &&
                                    !(action.kind == qv::Operation::JogZ && f.JogStep > 10);
                        mustRefuse = !spindle && s->brushColor() == clYellow;
                    }
                    action.act(rig);
                });
            rig.everyStep = [&] {
                if (!acted) return;
                if (op.afterwards) op.afterwards(rig);
                // A prompt whose text the pause request took over is still confirmed.
                if (f.JobRunning && !f.UserConfirmed && f.pnSTATUS2->frameColor() == clYellow &&
                    f.pnSTATUS2->caption() == "CNC STOPPS WITH NEXT DRILL")
                    f.pnSTATUS2Click();
                // A job the row paused goes on once it waits.
                // The operator waits for what he started on the jog panel first.
                bool jogging = f.pnRUN->color() == clYellow;
                for (TShape* a : {f.btJOG_XUP, f.btJOG_XDN, f.btJOG_YUP, f.btJOG_YDN, f.btJOG_ZUP,
                                  f.btJOG_ZDN})
                    jogging = jogging || a->brushColor() == clYellow;
                if (f.JobRunning && f.JobPaused && !continuing && !jogging &&
                    f.pnSTATUS2->caption() == "Job is PAUSED, click CONTINUE...") {
                    continuing = true;
                    f.btPAUSEClick();
                    continuing = false;
                }
            };
            op.start(rig);
            ASSERT_TRUE(acted) << "the wait was never reached";
            const QStringList after = rig.lines().mid(linesAtAct);

            if (QString(action.name) == "STOP") {
                for (const QString& line : after)
                    EXPECT_TRUE(kStopsOwn.contains(line))
                        << "after STOP: " << line.toStdString() << " in "
                        << after.join(" ").toStdString();
            }
            if (mustBring) {
                EXPECT_FALSE(after.filter(QRegularExpression(action.brings)).isEmpty())
                    << "pressed, never carried out: " << after.join(" ").toStdString();
            }
            // A refused press adds no line (a continuous jog still streams
            // its own moves after it).
            if (mustRefuse && !op.afterwards) {
                EXPECT_TRUE(after.filter(QRegularExpression(action.brings)).isEmpty())
                    << "pressed on a busy arrow, carried out: " << after.join(" ").toStdString();
            }

            // Nothing is left busy.
            EXPECT_FALSE(f.JobBusy());
            EXPECT_FALSE(f.activities().running(Busy::Connecting));
            EXPECT_FALSE(f.JogContinuous);

            // The next ordinary step works, from where the machine is.
            if (!f.CNCConnected) QTest::mouseClick(f.btCONNECT, Qt::LeftButton);
            if (f.JobStopped) rig.run();  // RELEASE
            ASSERT_FALSE(f.JobStopped);
            ASSERT_TRUE(f.CNCConnected);
            ASSERT_NE(f.btJOG_XUP->brushColor(), clForm) << "the panel stays off";
            f.rbJOG0010->click();
            f.GetMachinePos();
            const qsizetype before = rig.lines().size();
            click(f.btJOG_XUP, Qt::LeftButton);
            const QStringList step = rig.lines().mid(before);
            ASSERT_EQ(step.size(), 1) << step.join(" ").toStdString();
            EXPECT_TRUE(step[0].startsWith("G90F400G0X")) << step[0].toStdString();
            EXPECT_FALSE(f.JobBusy());
        }
    }
    // With the 28 rows of the jog panel's engine, the 170 of the table.
    EXPECT_EQ(rows, 142);
}

// Between STOP and RELEASE the machine is the operator's: a held right button
// streams moves there as anywhere else, and the stop stays to be released.
TEST(TwoThingsAtOnce, ContinuousJogBetweenStopAndRelease) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.when(JobRig::showing("Moving... 2/3"), [&] { rig.click(f.btSTOP); });
    rig.run();
    ASSERT_TRUE(f.JobStopped);
    ASSERT_EQ(f.btRunJob->text(), "RELEASE");
    f.rbJOG0010->click();
    const qsizetype before = rig.lines().size();
    rig.everyStep = [&] {
        if (f.JogContinuous && rig.lines().mid(before).size() >= 3)
            release(f.btJOG_XUP, Qt::RightButton);
    };
    press(f.btJOG_XUP, Qt::RightButton);
    const QStringList moves = rig.lines().mid(before);
    ASSERT_GE(moves.size(), 3);
    for (const QString& m : moves) EXPECT_TRUE(m.startsWith("G90F400G0X")) << m.toStdString();
    EXPECT_TRUE(f.JobStopped);
    EXPECT_FALSE(f.JogContinuous);
}

// RUN pressed while a long jog step still moves: the job's reset stops the
// step, and at the job's prompts the arrows work as in any other job.
TEST(TwoThingsAtOnce, RunDuringAJogStepLeavesThePanelToTheJob) {
    JobRig rig;
    TForm1& f = rig.f();
    f.rbJOG1000->click();
    rig.when(
        JobRig::xStepUnderWay,
        [&] { rig.click(f.btRunJob); });
    qsizetype atPrompt = -1;
    rig.when(
        [](TForm1& f) {
            return f.pnSTATUS1->caption() == "Adjust Machine to Load-Position!" &&
                   f.pnSTATUS2->frameColor() == clYellow;
        },
        [&] {
            atPrompt = rig.lines().size();
            f.rbJOG0010->click();
            click(f.btJOG_YUP, Qt::LeftButton);
        });
    // The operator confirms the load position only once his step is done.
    rig.holdConfirm = [&](TForm1& f) {
        return atPrompt < 0 || f.btJOG_YUP->brushColor() == clYellow || f.pnRUN->color() == clYellow;
    };
    QTest::mouseClick(f.btJOG_XUP, Qt::LeftButton);
    ASSERT_GE(atPrompt, 0);
    const QStringList atLoadPrompt = rig.lines().mid(atPrompt);
    ASSERT_FALSE(atLoadPrompt.isEmpty());
    EXPECT_TRUE(atLoadPrompt[0].startsWith("G90F400G0X")) << atLoadPrompt[0].toStdString();
    EXPECT_TRUE(atLoadPrompt[0].endsWith("Y-1.000")) << atLoadPrompt[0].toStdString();
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
    EXPECT_FALSE(f.JobBusy());
}
