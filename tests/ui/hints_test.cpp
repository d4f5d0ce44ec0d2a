// The controls' tooltips, as the operator sees them when the pointer rests on
// a control, in the state the program is in; and EXIT refused with a word.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>

#include "job/job_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// The tooltip `w` shows when the pointer rests on it now.
QString hintOf(QWidget* w) {
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &e);
    QToolTip::hideText();
    return w->toolTip();
}

QStringList hints(TForm1& f) {
    return {hintOf(f.btRunJob), hintOf(f.btPAUSE), hintOf(f.btCONNECT), hintOf(f.btFILE),
            hintOf(f.btEXIT)};
}

}  // namespace

// Every control the operator can press says what it does.
TEST(Hints, EveryControlHasATooltip) {
    JobRig rig;
    TForm1& f = rig.f();
    int controls = 0;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QAbstractItemView*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<TShape*>(w);
        // The RUN panel's second PAUSE lies outside its panel, never seen.
        // The size list's drop-down is a window of its own.
        if (!control || w->window() != &f || w == f.btPAUSE1 || w == f.Shape1 || w == f.Shape2 ||
            w == f.shSizeWarning)
            continue;
        ++controls;
        EXPECT_FALSE(hintOf(w).isEmpty()) << w->metaObject()->className() << " "
                                          << w->objectName().toStdString() << " at "
                                          << w->x() << "," << w->y();
    }
    EXPECT_GE(controls, 20);
    EXPECT_EQ(hintOf(f.btSTOP),
              "Stop the machine at once: the job, a jog step, the spindle (key: Esc)");
    EXPECT_EQ(hintOf(f.cbBeep), "Beep when a jog step has ended");
}

// RUN, PAUSE, CONNECT, FILE and EXIT say what they do now, and why not.
TEST(Hints, ButtonsSayWhatTheyDoNow) {
    const QString run = "Start the job: drill the loaded board's holes";
    const QString noPause = "Pause a running job before its next hole";
    const QString close = "CLOSE: end the connection to the machine";
    const QString file = "Load a drill file (Excellon, or a CAD program's drill file)";
    const QString exit = "Save the settings and end the program";
    const QString busy = "A job is running: PAUSE or STOP it";
    const QString jobPort = "The job uses the port: stop the job first";
    const QString fileLater = "Load a drill file: stop the job first";
    const QString first = "Stop the job first";

    // Idle, connected, a board loaded.
    {
        JobRig rig;
        EXPECT_EQ(hints(rig.f()), (QStringList{run, noPause, close, file, exit}));
        rig.f().CNC_Connect();  // closes
        EXPECT_EQ(hints(rig.f()),
                  (QStringList{"Start the job: CONNECT to the machine first", noPause,
                               "Connect to the machine on the port chosen in the list", file,
                               exit}));
    }
    // In a job, paused, and stopped.
    JobRig rig;
    TForm1& f = rig.f();
    QStringList atPrompt, paused, stopped;
    rig.when(JobRig::showing("Click HERE when finished!"), [&] { atPrompt = hints(f); });
    rig.when(JobRig::showing("Moving... 1/3"), [&] { f.btPAUSEClick(); });
    rig.when(JobRig::showing("Job is PAUSED, click CONTINUE..."), [&] {
        paused = hints(f);
        QTest::mouseClick(f.btSTOP, Qt::LeftButton);
    });
    rig.run();
    stopped = hints(f);
    EXPECT_EQ(atPrompt, (QStringList{busy,
                                     "Pause the job before its next hole (the jog panel works "
                                     "meanwhile)",
                                     jobPort, fileLater, first}));
    EXPECT_EQ(paused, (QStringList{busy, "CONTINUE: the job goes on with the next hole", jobPort,
                                   fileLater, first}));
    EXPECT_EQ(stopped,
              (QStringList{"RELEASE: end the stopped job; RUN then starts the job anew", noPause,
                           close, file, exit}));
}

// EXIT and the desktop's close refused during a job say why in the log, once
// however often the operator tries; the next job's refusal is logged again.
TEST(Hints, RefusedExitIsLoggedOncePerJob) {
    JobRig rig;
    TForm1& f = rig.f();
    rig.confirmPrompts = false;
    const auto tryToLeave = [&] {
        for (int i = 0; i < 3; ++i) QTest::mouseClick(f.btEXIT, Qt::LeftButton);
        for (int i = 0; i < 2; ++i) f.close();
        rig.click(f.btSTOP);
    };
    rig.when(JobRig::showing("Click HERE when finished!"), tryToLeave);
    const qsizetype from = f.LogLines().size();
    rig.run();
    ASSERT_TRUE(f.JobStopped);
    EXPECT_EQ(rig.logSince(from).filter("EXIT refused"),
              QStringList{"EXIT refused: Stop the job first"});
    rig.run();  // RELEASE
    rig.when(JobRig::showing("Click HERE when finished!"), tryToLeave);
    rig.run();
    EXPECT_EQ(rig.logSince(from).filter("EXIT refused"),
              (QStringList{"EXIT refused: Stop the job first", "EXIT refused: Stop the job first"}));
    EXPECT_FALSE(f.activities().running(Busy::Closing)) << "the program ended during a job";
}
