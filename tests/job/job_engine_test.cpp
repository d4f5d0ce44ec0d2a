// The job engine on its own, without a window: the simulated controller
// behind the link, a host that records what the operator would see and
// confirms every prompt at once.
#include <gtest/gtest.h>

#include <functional>

#include "job/job_engine.h"
#include "job_rig.h"
#include "support/fakes.h"
#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

namespace {

struct RecordingPanel : PanelView {
    TColor background = clForm;
    TColor font = clBlack;
    TColor frame = clForm;
    QString caption;
    TColor color() const override { return background; }
    void setColor(TColor c) override { background = c; }
    void setFontColor(TColor c) override { font = c; }
    void setCaption(const QString& text) override { caption = text; }
    void setFrameColor(TColor c) override { frame = c; }
    void repaintNow() override {}
};

// Three holes loaded, the machine connected and a job running, as RUN leaves
// them before the job itself begins.
struct EngineRig : JobHost {
    SimSerial serial;
    VirtualClock clock;
    State s;
    RecordingPanel panel1, panel2, run, pause;
    QStringList logLines, prompts, marks;
    bool jogPanelOn = true;
    // The operator's acts, at every 10 ms step of the waits.
    std::function<void()> during;

    GrblLink link{serial,
                  {.wait = [this](int ms) { delay(ms); },
                   .connected = [this] { return s.CNCConnected; },
                   .stopped = [this] { return s.JobStopped; },
                   .alarmed =
                       [this](const QString& alarm) {
                           if (s.JobRunning && !s.JobStopped)
                               job.stopBecause(QStringLiteral("CNC ALARM: ") + alarm);
                       },
                   .restarted =
                       [this](const QString&) {
                           if (s.JobRunning && !s.JobStopped) job.stop(JobStop::Restarted);
                       }}};
    CommandChannel channel{link,
                           s,
                           {[this](const QString& line) { logLines << line; },
                            [this](bool waiting) { run.setColor(waiting ? clYellow : clLime); },
                            [this] { return s.JobStopped; }, [] {}}};
    JobEngine job{s, channel, clock, *this};

    explicit EngineRig(grblsim::Options options = {}) : serial(options) {
        clock.onSleep = [this](int ms) {
            serial.advance(ms);
            if (during) during();
        };
        serial.setDevice(QStringLiteral("ttyUSB0"));
        serial.open(nullptr);
        const TDrillPoint holes[] = {{10.16L, 5.08L}, {20, 5}, {30, 15}};
        for (int i = 0; i < 3; ++i) s.DrillPoints[i + 1] = holes[i];
        s.DrillCount = 3;
        s.NextDrill = 1;
        s.CNCConnected = true;
        s.JobRunning = true;
    }

    PanelView& status1() override { return panel1; }
    PanelView& status2() override { return panel2; }
    PanelView& runLamp() override { return run; }
    PanelView& pauseLamp() override { return pause; }
    void log(const QString& line) override { logLines << line; }
    void showPrompt(const QString& prompt) override {
        prompts << prompt;
        s.UserConfirmed = false;
    }
    void waitForConfirmation(const QString& prompt) override {
        showPrompt(prompt);
        s.UserConfirmed = true;
    }
    void markDrillPoint(int kind, TColor color, Real x, Real y) override {
        marks << QStringLiteral("%1 %2 %3,%4").arg(kind).arg(color).arg(double(x)).arg(double(y));
    }
    void showDrillpoints() override {}
    void clearBoard() override {}
    void showDrillInList(std::int32_t) override {}
    void showAlignment(Real, Real) override {}
    void enableJogPanel(bool on) override { jogPanelOn = on; }
    void processEvents() override {}
    void delay(int ms) override {
        for (int step = 0; step < ms; step += 10) clock.sleepMs(10);
    }
    void interruptOperations() override { link.interrupt(); }
    // What the board's record is told.
    QStringList recorded;
    void drillingStarts() override { recorded << "start"; }
    void holeDrilled(std::int32_t drill) override { recorded << "drilled " + QString::number(drill); }
    void drillingEnds(int notConfirmed) override {
        recorded << "end, not confirmed " + QString::number(notConfirmed);
    }

    QStringList lines() const { return serial.lines(); }
    QStringList flags() const {
        QStringList out;
        for (int i = 1; i <= s.DrillCount; ++i) out << QString::number(s.DrillFlags[i]);
        return out;
    }
};

const QStringList kStartJob{"G91F200G1Z+2.00", "G92X0Y0Z0", "M3S750"};

}  // namespace

// A whole job: the prompts in their order, every hole moved to, plunged and
// retracted once, the way back to the load position, and the screen's last word.
TEST(JobEngine, RunsAWholeJobWithoutAWindow) {
    EngineRig rig;
    rig.job.run();
    EXPECT_EQ(rig.lines(), kStartJob + hole(kMove1) + hole(kMove2) + hole(kMove3) +
                               QStringList{"M5"} + kReturn);
    EXPECT_EQ(rig.prompts, (QStringList{"Click HERE when finished!", "Click HERE when finished!",
                                        "Click HERE to confirm!"}));
    EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(rig.recorded, (QStringList{"start", "drilled 1", "drilled 2", "drilled 3",
                                         "end, not confirmed 0"}));
    EXPECT_EQ(rig.s.NextDrill, 4);
    EXPECT_EQ(rig.panel1.caption, "Job finished!");
    // Every move ramps up and down at the machine's 10 mm/s².
    EXPECT_EQ(rig.panel2.caption, "Time used= 00:00:33");
    // The red mark of the hole in progress goes on its nominal place.
    EXPECT_EQ(rig.marks, (QStringList{"2 255 10.16,5.08", "2 255 20,5", "2 255 30,15"}));
    EXPECT_EQ(rig.run.background, clGreen);
    EXPECT_TRUE(rig.jogPanelOn);
    EXPECT_TRUE(rig.logLines.contains("Drill Nr.: 2 from 3"));
    EXPECT_TRUE(rig.job.stopReason().isEmpty());
}

// What the machine does wrong decides what the job does next, read from the
// kind of answer: a refused plunge leaves the drill where it was (no retract,
// the job goes on); a controller that restarts mid-job stops it with its reason.
TEST(JobEngine, MachineFaultsDecideTheRestOfTheJob) {
    const struct {
        const char* name;
        grblsim::Options options;
        QStringList lines;
        QStringList flags;
        QStringList recorded;
        const char* reason;
        const char* lastLog;
    } cases[] = {
        {"plunge of hole 2 refused",
         [] {
             grblsim::Options o;
             o.errorOnLine = 9;
             return o;
         }(),
         kStartJob + hole(kMove1) + QStringList{kMove2, kPlunge, "S750"} + hole(kMove3) +
             QStringList{"M5"} + kReturn,
         {"1", "0", "1"},
         {"start", "drilled 1", "drilled 3", "end, not confirmed 1"},
         "",
         "G92X0Y0 ok"},
        {"restart on the move to hole 2",
         [] {
             grblsim::Options o;
             o.rebootOnLine = 8;
             return o;
         }(),
         kStartJob + hole(kMove1) + QStringList{kMove2, "M5", "G92X0Y0"},
         {"1", "0", "0"},
         {"start", "drilled 1", "end, not confirmed 1"},
         "CONTROLLER RESTARTED - JOB STOPPED",
         "G92X0Y0 ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig(c.options);
        rig.job.run();
        EXPECT_EQ(rig.lines(), c.lines);
        EXPECT_EQ(rig.flags(), c.flags);
        EXPECT_EQ(rig.recorded, c.recorded);
        EXPECT_EQ(rig.job.stopReason(), c.reason);
        EXPECT_EQ(rig.logLines.last(), c.lastLog);
    }
}

// PAUSE between two holes: the spindle stops, the PAUSE lamp blinks until
// CONTINUE, and the job goes on with the next hole (the window's CONTINUE
// sends the spindle's M3 itself; here the flag alone is cleared).
TEST(JobEngine, PausedJobWaitsAndBlinks) {
    EngineRig rig;
    int blinks = 0;
    TColor lastPause = rig.pause.background;
    int pausedSteps = 0;
    rig.during = [&] {
        if (rig.lines().size() == 7 && !rig.s.JobPaused && pausedSteps == 0) rig.s.JobPaused = true;
        if (rig.s.JobPaused && ++pausedSteps == 120) rig.s.JobPaused = false;
        if (rig.pause.background != lastPause) ++blinks, lastPause = rig.pause.background;
    };
    rig.job.run();
    EXPECT_EQ(rig.lines(), kStartJob + hole(kMove1) + QStringList{"M5"} + hole(kMove2) +
                               hole(kMove3) + QStringList{"M5"} + kReturn);
    EXPECT_EQ(blinks, 2);  // every 50 steps of the paused wait
    EXPECT_EQ(rig.pause.background, clYellow);
    EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "1"}));
}

// A board continued with hole 2 drilled before (after hole 1 was not
// confirmed): the loop passes over hole 2 without a move. The hole the job
// starts with is the operator's choice and is drilled even when drilled.
TEST(JobEngine, HolesDrilledBeforeArePassedOverUnlessChosen) {
    const struct {
        const char* name;
        int nextDrill;
        QStringList holes;
    } cases[] = {
        {"continued from hole 1", 1, hole(kMove1) + hole(kMove3)},
        {"hole 2 chosen to drill again", 2, hole(kMove2) + hole(kMove3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.s.DrillFlags[2] = dfDrilled;
        rig.s.NextDrill = c.nextDrill;
        rig.job.run();
        EXPECT_EQ(rig.lines(), kStartJob + c.holes + QStringList{"M5"} + kReturn);
        EXPECT_EQ(rig.flags(), (QStringList{c.nextDrill == 1 ? "1" : "0", "1", "1"}));
        EXPECT_EQ(rig.logLines.contains(" DRILLED BEFORE"), c.nextDrill == 1);
    }
}
