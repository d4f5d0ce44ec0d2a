// The job engine on its own, without a window (tests/support/job_engine_rig.h).
#include <gtest/gtest.h>

#include <functional>

#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

using EngineRig = JobEngineRig;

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
    EXPECT_EQ(rig.upper, "Job finished!");
    // Every move ramps up and down at the machine's 10 mm/s².
    EXPECT_EQ(rig.lower, "Time used= 00:00:33");
    EXPECT_EQ(rig.holes, (QStringList{"moving 1", "drilled 1", "moving 2", "drilled 2",
                                      "moving 3", "drilled 3"}));
    EXPECT_EQ(rig.runLamp, RunLamp::Ready);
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
    int pausedSteps = 0;
    rig.during = [&] {
        if (rig.lines().size() == 7 && !rig.s.JobPaused && pausedSteps == 0) rig.s.JobPaused = true;
        if (rig.s.JobPaused && ++pausedSteps == 120) rig.s.JobPaused = false;
    };
    rig.job.run();
    EXPECT_EQ(rig.lines(), kStartJob + hole(kMove1) + QStringList{"M5"} + hole(kMove2) +
                               hole(kMove3) + QStringList{"M5"} + kReturn);
    EXPECT_EQ(rig.pauseBlinks, 2);  // every 50 steps of the paused wait
    EXPECT_EQ(rig.pauseLamp, PauseLamp::Paused);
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

// STOP at the prompt that asks whether the spindle turns: the machine is
// reset, the panels keep STOP's words (not "Running Job"), and no hole is
// moved to; the way back sends nothing but the work zero.
TEST(JobEngine, StopAtTheSpindlePromptKeepsTheUserBreakShown) {
    EngineRig rig;
    rig.connect();
    rig.confirmPrompts = false;
    rig.when([&] { return rig.lower == "Click HERE when finished!"; },
             [&] { rig.s.UserConfirmed = true; });
    rig.when([&] { return rig.prompts.size() == 2 && !rig.s.UserConfirmed; },
             [&] { rig.s.UserConfirmed = true; });
    rig.when([&] { return rig.lower == "Click HERE to confirm!"; },
             [&] { rig.job.stopByOperator(); });
    rig.run();
    EXPECT_EQ(rig.upper, "<<<<< USER BREAK! >>>>>");
    EXPECT_EQ(rig.lower, "<<<<< CNC STOPPED >>>>>");
    EXPECT_EQ(rig.lines(), (kInit + QStringList{"G91F200G1Z+2.00", "G92X0Y0Z0", "M3S750"} +
                            kStopped + QStringList{"G92X0Y0"}));
    EXPECT_TRUE(rig.awaitingRelease);
    EXPECT_EQ(rig.flags(), (QStringList{"0", "0", "0"}));
}
