// How far a board is, from its flags: the holes the loop passes over, those
// drilled, and the numbers at a job's end, which add up to the board.
#include <gtest/gtest.h>

#include "core/board_progress.h"

using namespace qv;

TEST(BoardProgress, FlagsGiveTheHolesSetAsideDrilledAndStillToDrill) {
    const struct {
        const char* name;
        std::vector<std::int32_t> flags;  // holes 1..n
        std::set<int> aside;
        int drilled;
        int still;
    } cases[] = {
        {"nothing done", {0, dfOrigin, 0}, {}, 0, 3},
        {"ignored and double", {dfIgnored, dfDouble, 0, dfDrilled}, {1, 2}, 1, 1},
        // A hole drilled stays drilled whatever else it is.
        {"drilled before it was ignored",
         {dfDrilled | dfIgnored, dfDrilled | dfDouble, dfOtherSize},
         {},
         2,
         1},
        {"no holes", {}, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrillFlagTable flags{};
        const int count = int(c.flags.size());
        for (int k = 1; k <= count; ++k) flags[std::size_t(k)] = c.flags[std::size_t(k - 1)];
        flags[std::size_t(count + 1)] = dfDrilled | dfIgnored;  // beyond the count: not counted
        EXPECT_EQ(holesSetAside(flags, count), c.aside);
        EXPECT_EQ(drilledCount(flags, count), c.drilled);
        const JobEnd end = jobEndOf(flags, count, 1, 75);
        EXPECT_EQ(end.drilled, c.drilled);
        EXPECT_EQ(end.ignored, int(c.aside.size()));
        EXPECT_EQ(end.stillToDrill, c.still);
        EXPECT_EQ(end.notConfirmed, 1);
        EXPECT_EQ(end.seconds, 75);
    }
}
