// The arithmetic of the jog panel.
#include <gtest/gtest.h>

#include "support/rig.h"
#include "ui/jog.h"

using namespace qv;

// The start is (10, -20) in each case, and the target is start plus direction times step: dy -1
// with 0.5 gives -20.5, while x stays 10.
TEST(JogHelpers, TargetOfOneMove) {
    const struct {
        int dx, dy;
        Real step;
        Real x, y;
    } cases[] = {
        {-1, 0, 5, 5, -20},         // X to the left
        {+1, 0, 5, 15, -20},        // X to the right
        {0, -1, 0.5L, 10, -20.5L},  // Y to the back
        {0, +1, 50, 10, 30},        // Y to the front
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " by " << double(c.step));
        const JogTarget t = jogTarget(10, -20, c.dx, c.dy, c.step);
        // Exact comparison holds because whole numbers and 0.5 have exact binary forms; a 0.1 step
        // could bring in rounding.
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
    }
}

// The smaller of the chosen step and 1.0 is expected: 0.1 passes unchanged, 5.0 becomes 1.0.
TEST(JogHelpers, ContinuousStepIsAtMostOneMillimetre) {
    const struct {
        Real chosen, each;
    } cases[] = {{0.1L, 0.1L}, {1.0L, 1.0L}, {5.0L, 1.0L}, {10.0L, 1.0L}, {50.0L, 1.0L}};
    for (const auto& c : cases) EXPECT_EQ(continuousJogStep(c.chosen), c.each) << double(c.chosen);
}

// G91 makes the move relative, so the line carries the signed step, '+' written out, and no target
// position.
TEST(JogHelpers, ZLineHasTwoDecimals) {
    const struct {
        char direction;
        Real step;
        const char* line;
    } cases[] = {
        {'+', 0.1L, "F100G91G0Z+0.10"},
        {'-', 1.0L, "F100G91G0Z-1.00"},
        {'+', 5.0L, "F100G91G0Z+5.00"},
        {'-', 10.0L, "F100G91G0Z-10.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zJogCommand(c.direction, c.step), QString::fromLatin1(c.line));
}
