// The job engine walking the drilling order (tests/support/job_engine_rig.h).
#include <gtest/gtest.h>

#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

const QStringList kStartJob{"G91F200G1Z+2.00", "G92X0Y0Z0", "M3S750"};

}  // namespace

// The seam between the drilling order and the drilling loop: the window puts
// the holes' order in State::DrillSequence and NextDrill on its first hole;
// JobEngine::drillAll walks it.
TEST(JobEngine, DrillsTheHolesInTheSequencesOrder) {
    JobEngineRig rig;
    rig.s.DrillSequence = {3, 1, 2};
    rig.s.NextDrill = 3;
    rig.job.run();
    EXPECT_EQ(rig.lines(), kStartJob + hole(kMove3) + hole(kMove1) + hole(kMove2) +
                               QStringList{"M5"} + kReturn);
    // The holes keep their numbers in the log and the record.
    EXPECT_EQ(rig.recorded, (QStringList{"start", "drilled 3", "drilled 1", "drilled 2",
                                         "end, not confirmed 0"}));
    EXPECT_EQ(rig.logLines.filter("Drill Nr.: "),
              (QStringList{"Drill Nr.: 3 from 3", "Drill Nr.: 1 from 3", "Drill Nr.: 2 from 3"}));
    EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(rig.upper, "Job finished!");
}
