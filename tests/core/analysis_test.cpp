// The analyses of the drill plan: double holes and the second reference point,
// on the job engine (tests/support/job_engine_rig.h) and through the window.
#include <gtest/gtest.h>

#include <vector>

#include "core/plan_analysis.h"
#include "support/job_engine_rig.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drill numbers start at 1, so slot 0 is left alone. Only the slots filled here get their flags
// cleared; whatever an earlier, longer list left beyond them stays, and DrillCount alone marks the
// end.
void load(State& s, const std::vector<TDrillPoint>& drills) {
    s.DrillCount = std::int32_t(drills.size());
    for (std::size_t i = 0; i < drills.size(); ++i) {
        s.DrillPoints[i + 1] = drills[i];
        s.DrillFlags[i + 1] = 0;
    }
}

// Drops the unused slot 0, so element 0 of the result is drill 1 and the list compares directly
// with a case's expected flags.
std::vector<std::int32_t> flags(const State& s) {
    return {s.DrillFlags.begin() + 1, s.DrillFlags.begin() + 1 + s.DrillCount};
}

}  // namespace

TEST(FindDoubleDrills, FlagsTheEarlierOfEqualPairsAndLogsThePairCount) {
    struct Case {
        const char* name;
        std::vector<TDrillPoint> drills;
        std::vector<std::int32_t> before;  // flags before the run; empty = none set
        std::vector<std::int32_t> flags;
        QStringList log;
    };
    // The log counts pairs, not flagged drills. With drills 1, 3 and 5 at one position the pairs
    // are 1-3, 1-5 and 3-5, so it says 3, while only 1 and 3 are flagged because 5 has no equal
    // after it. Without a pair nothing is logged.
    const Case cases[] = {
        {"drills 2 and 4 equal",
         {{1, 1}, {10.5L, 20.25L}, {3, 3}, {10.5L, 20.25L}, {5, 5}},
         {},
         {0, dfDouble, 0, 0, 0},
         {"Number of Double-Drills: 1"}},
        {"three at one position",
         {{7, 8}, {1, 1}, {7, 8}, {2, 2}, {7, 8}},
         {},
         {dfDouble, 0, dfDouble, 0, 0},
         {"Number of Double-Drills: 3"}},
        {"X differs in the third decimal", {{10.001L, 5}, {10.002L, 5}}, {}, {0, 0}, {}},
        {"same X, other Y", {{10, 5}, {10, 6}}, {}, {0, 0}, {}},
        // An excluded drill takes part like any other, and its flags are kept.
        {"other flags kept",
         {{0, 0}, {0, 0}},
         {dfOrigin | dfIgnored, dfOrigin},
         {dfOrigin | dfIgnored | dfDouble, dfOrigin},
         {"Number of Double-Drills: 1"}},
        {"one drill", {{0, 0}}, {}, {0}, {}},
    };
    // The flags set before the run must go in after load(), which zeroes them.
    for (const Case& c : cases) {
        JobEngineRig rig;
        load(rig.s, c.drills);
        for (std::size_t i = 0; i < c.before.size(); ++i) rig.s.DrillFlags[i + 1] = c.before[i];
        // A second run for the same table marks the same drills and logs again.
        rig.job.findDoubleDrills();
        EXPECT_EQ(flags(rig.s), c.flags) << c.name;
        EXPECT_EQ(rig.logLines, c.log) << c.name;
        rig.job.findDoubleDrills();
        EXPECT_EQ(flags(rig.s), c.flags) << c.name;
        EXPECT_EQ(rig.logLines, c.log + c.log) << c.name;
    }
}

TEST(FindDoubleDrills, DrillsBeyondTheCountAreNotCompared) {
    State s;
    load(s, {{1, 1}, {2, 2}, {1, 1}});
    // The count passed is 2 although three drills are loaded. Drill 3 equals drill 1, so a
    // comparison running past the count would return 1 and flag drill 1.
    EXPECT_EQ(markDoubleDrills(s.DrillPoints, 2, s.DrillFlags), 0);
    EXPECT_EQ(s.DrillFlags[1], 0);
}

TEST(FindRef2Point, ChoosesTheFarthestDrill) {
    struct Case {
        const char* name;
        std::vector<TDrillPoint> drills;
        bool result;
        Real refX, refY;  // RefPointX/Y afterwards (start: -1, -1)
        int flagged;      // drill carrying dfRefPoint, 0 = none
    };
    // The distance from the origin must exceed 10 mm: (6, 8) lies at exactly 10 and fails, yet its
    // coordinates are still written, without a flag. A single drill fails even at 141 mm and
    // leaves the start values. In the tie both drills lie at about 53.85 mm.
    const Case cases[] = {
        {"ties: lowest number", {{0, 0}, {50, 20}, {20, 50}}, true, 50, 20, 2},
        {"exactly 10 mm", {{3, 4}, {6, 8}}, false, 6, 8, 0},
        {"just over 10 mm", {{3, 4}, {6, 8.001L}}, true, 6, 8.001L, 2},
        {"single drill far away", {{100, 100}}, false, -1, -1, 0},
        {"left of the origin is farther", {{-60, 0}, {50, 0}}, true, -60, 0, 1},
        {"all at the origin", {{0, 0}, {0, 0}, {0, 0}}, false, -1, -1, 0},
    };
    // One rig serves all cases, so each depends on load() clearing the previous dfRefPoint and on
    // the reset to -1, which shows whether the search wrote a point.
    JobEngineRig rig;
    State& s = rig.s;
    for (const Case& c : cases) {
        load(s, c.drills);
        s.RefPointX = -1;
        s.RefPointY = -1;
        EXPECT_EQ(rig.job.findRef2Point(), c.result) << c.name;
        EXPECT_EQ(s.RefPointX, c.refX) << c.name;
        EXPECT_EQ(s.RefPointY, c.refY) << c.name;
        for (int i = 1; i <= s.DrillCount; ++i)
            EXPECT_EQ(s.DrillFlags[i], i == c.flagged ? dfRefPoint : 0) << c.name << " drill " << i;
    }
}

// The window's member reaches the job engine on the window's own state.
TEST(FindRef2Point, MemberWritesTheWindowsState) {
    Rig rig;
    TForm1& f = rig.f();
    load(f, {{5, 5}, {-80, 30}, {40, 40}});
    // Set after load(), which would clear it. Drill 2 is farthest, about 85.4 mm against 56.6 for
    // drill 3, and being ignored neither rules it out nor loses its flag.
    f.DrillFlags[2] = dfIgnored;
    EXPECT_TRUE(f.FindRef2Point());
    EXPECT_EQ(f.RefPointX, -80);
    EXPECT_EQ(f.RefPointY, 30);
    EXPECT_EQ(f.DrillFlags[2], dfIgnored | dfRefPoint);
    EXPECT_TRUE(f.LogLines().isEmpty());
}
