// Drill lines: which lines are holes, where they are split, how the
// coordinates convert.
#include <gtest/gtest.h>

#include "core/drill_line.h"

using namespace qv;

namespace {

struct LineCase {
    const char* line;
    bool drill;
    Real x;
    Real y;
};

const LineCase kLines[] = {
    {"X10.16Y5.08", true, 10.16L, 5.08L},
    {"X0Y0", true, 0, 0},
    {"X0.000Y0.000", true, 0, 0},
    {"X-5.5Y-2", true, -5.5L, -2},
    {"X+1.25Y+0.5", true, 1.25L, 0.5L},
    {"X1.5E1Y2e-1", true, 15, 0.2L},
    {"X010160Y005080", true, 10160, 5080},
    {"X12.5", true, 0, 0},          // no Y: the whole line is the Y text
    {"X12.5 Y3.2", true, 0, 3.2L},  // the blank ends the X text
    {"X1.5Y2.5 ", true, 1.5L, 0},   // a trailing blank spoils Y
    {"X 1.5Y2", true, 1.5L, 2},     // leading blanks of a number are skipped
    {"X1.5y2.5", true, 0, 0},       // a lower-case y is no separator
    {"X1.5Y2.5Y3", true, 1.5L, 0},  // split at the first Y only
    {"X1.2.3Y4", true, 0, 4},
    {"XY", true, 0, 0},
    {"X1E5000Y1", true, 0, 1},  // beyond the range: does not convert
    {"x1.0y2.0", false, 0, 0},
    {"T01X1.0Y2.0", false, 0, 0},
    {" X1.0Y2.0", false, 0, 0},
    {"M48", false, 0, 0},
    {"%", false, 0, 0},
    {";DRILL FILE X1Y1", false, 0, 0},
    {"", false, 0, 0},
};

}  // namespace

TEST(DrillLine, TableOfLines) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(isDrillLine(line), c.drill);
        if (!c.drill) continue;
        const TDrillPoint p = drillLinePoint(line);
        EXPECT_EQ(p.X, c.x);
        EXPECT_EQ(p.Y, c.y);
    }
}

TEST(DrillLine, SplitTexts) {
    const DrillLineTexts a = splitDrillLine("X12.5 Y3.2");
    EXPECT_EQ(a.x.toStdString(), "12.5 ");
    EXPECT_EQ(a.y.toStdString(), "3.2");
    const DrillLineTexts b = splitDrillLine("X12.5");
    EXPECT_TRUE(b.x.isEmpty());
    EXPECT_EQ(b.y.toStdString(), "X12.5");
}

TEST(DrillLine, SmallBoardLimitsAreStrict) {
    EXPECT_FALSE(beyondSmallBoard({100, 75}));
    EXPECT_TRUE(beyondSmallBoard({100.01L, 0}));
    EXPECT_TRUE(beyondSmallBoard({0, 75.01L}));
    EXPECT_FALSE(beyondSmallBoard({-500, -500}));
}
