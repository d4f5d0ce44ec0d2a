// The arithmetic of the jog panel.
#include <gtest/gtest.h>

#include "support/rig.h"
#include "machine/jog.h"

using namespace qv;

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
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.y, c.y);
    }
}

TEST(JogHelpers, ContinuousStepIsAtMostOneMillimetre) {
    const struct {
        Real chosen, each;
    } cases[] = {{0.1L, 0.1L}, {1.0L, 1.0L}, {5.0L, 1.0L}, {10.0L, 1.0L}, {50.0L, 1.0L}};
    for (const auto& c : cases) EXPECT_EQ(continuousJogStep(c.chosen), c.each) << double(c.chosen);
}

// What a continuous jog still has to run, from differences of positions only:
// the machine's reports may be offset from the commanded work positions.
TEST(JogHelpers, DistanceLeftAlongTheArrow) {
    const struct {
        int dx, dy;
        JogTarget commandedFrom, commandedTo, machineFrom, machineNow;
        Real left;
    } cases[] = {
        {+1, 0, {0, 0}, {3, 0}, {10, 5}, {12.5L, 5}, 0.5L},   // offset work zero
        {-1, 0, {5, 1}, {3, 1}, {5, 1}, {4, 1}, 1},           // X to the left
        {0, -1, {0, 0}, {0, -2}, {7, -1}, {7, -2.5L}, 0.5L},  // Y to the back
        {0, +1, {0, 0}, {0, 0.2L}, {0, 0}, {0, 0.2L}, 0},     // all run
        {+1, 0, {0, 0}, {0, 0}, {1, 1}, {1, 1}, 0},           // nothing sent yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy << " left " << double(c.left));
        EXPECT_EQ(jogDistanceLeft(c.commandedFrom, c.commandedTo, c.machineFrom, c.machineNow, c.dx,
                                  c.dy),
                  c.left);
    }
}

// Room for the next move once at most one step is left, give or take the
// reports' rounding to 0.001 mm.
TEST(JogHelpers, RoomForTheNextStep) {
    const struct {
        Real left, step;
        bool room;
    } cases[] = {
        {0, 0.1L, true},      {0.1L, 0.1L, true}, {0.1009L, 0.1L, true}, {0.1011L, 0.1L, false},
        {0.15L, 0.1L, false}, {1.0L, 1.0L, true}, {1.5L, 1.0L, false},   {-0.2L, 1.0L, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jogHasRoom(c.left, c.step), c.room) << double(c.left) << " of " << double(c.step);
}

// What is left when the next move arrives: the report's distance less what
// the machine covers at the report's speed until then, never below nothing.
TEST(JogHelpers, LeftWhenTheMoveArrives) {
    const struct {
        Real left, speed;
        int lagMs;
        Real onArrival;
    } cases[] = {
        {1.5L, 5, 10, 1.45L},  // 0.05 mm in 10 ms at 5 mm/s
        {0.2L, 1, 20, 0.18L},  // 0.02 mm in 20 ms at 1 mm/s
        {1.0L, 0, 10, 1.0L},   // standing (or a report without a speed)
        {0.02L, 5, 10, 0},     // it will have run out by then
        {-0.1L, 5, 10, 0},     // ahead of what was commanded
    };
    for (const auto& c : cases)
        EXPECT_NEAR(double(jogLeftOnArrival(c.left, c.speed, c.lagMs)), double(c.onArrival), 1e-12)
            << double(c.left) << " at " << double(c.speed);
}

// How long to wait before asking again: until about one step is left, less
// the time the next report takes, in 10 ms steps, no more than 50 ms (the
// machine may speed up meanwhile); 40 ms for a machine that does not move.
TEST(JogHelpers, PaceUntilThereIsRoom) {
    const struct {
        Real left, step, speed;
        int ms;
    } cases[] = {
        {1.5L, 1, 10, 40},     // 50 ms until one step is left, less 10
        {1.28L, 1, 5, 40},     // 46 ms, down to whole 10 ms steps
        {1.02L, 1, 5, 10},     // at least one step of the wait
        {0.16L, 0.1L, 1, 50},  // 0.1 mm steps at 1 mm/s
        {1.5L, 1, 0, 40},      // held up or 0.9: asked again a little later
        {1.5L, 1, 5, 50},      // 90 ms: asked again sooner
    };
    for (const auto& c : cases)
        EXPECT_EQ(jogPaceMs(c.left, c.step, c.speed, 10), c.ms)
            << double(c.left) << " of " << double(c.step) << " at " << double(c.speed);
}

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
