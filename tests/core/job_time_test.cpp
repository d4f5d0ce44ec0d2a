// The job's time worked out from the settings, GRBL's motion and the
// command channel's waits, with numbers worked out by hand for small boards.
#include <gtest/gtest.h>

#include "core/job_time.h"

using namespace qv;

TEST(JobTime, MotionFromRestToRest) {
    const struct {
        double mm, rate, accel, ms;
    } cases[] = {
        // 500 mm/min is 8.33 mm/s, reached after 3.47 mm at 10 mm/s²: 2 mm
        // never reaches it (up 1 mm, down 1 mm: 2 x 0.447 s).
        {2, 500, 10, 894.427},
        // 10 mm: 1.2 s at the rate plus 0.833 s lost to the ramps.
        {10, 500, 10, 2033.333},
        // 5 mm at 100 mm/min: 3 s plus 0.167 s.
        {5, 100, 10, 3166.667},
        {0, 500, 10, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(trapezoidMs(c.mm, c.rate, c.accel), c.ms, 0.001) << c.mm;
}

// 100 ms for each line's "ok", then status queries 100 ms apart until one
// sent after the motion ended.
TEST(JobTime, TheProtocolsWaits) {
    const struct {
        int lines;
        double motionMs, ms;
    } cases[] = {
        {1, 0, 200},   {1, 100, 200}, {1, 150, 300}, {1, 250, 400},
        {1, 3166.667, 3300}, {2, 150, 300}, {2, 350, 500},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(linesAndWaitMs(c.lines, c.motionMs), c.ms) << c.lines << " " << c.motionMs;
}

// The default settings: plunge 5 mm at F100 (3,300 ms with its waits),
// retract at F200 (1,833 ms: 2,000), the idle-speed word (100 ms).
TEST(JobTime, OneHoleAtTheDefaultSettings) {
    const JobTimeModel model{Settings{}};
    // 10 mm in X: 2,033 ms, 2,200 with the waits.
    EXPECT_DOUBLE_EQ(model.holeMs({0, 0}, {10, 0}), 2200 + 3300 + 2000 + 100);
    // A diagonal runs each axis at its own top rate: no longer than its
    // longer leg alone.
    EXPECT_NEAR(model.rapidMs({0, 0}, {10, 10}), 2033.333, 0.001);
    EXPECT_NEAR(model.rapidMs({3, 4}, {13, 14}), model.rapidMs({0, 0}, {10, 0}), 1e-9);
    // The same hole again: no move, its "ok" and one query.
    EXPECT_DOUBLE_EQ(model.holeMs({10, 0}, {10, 0}), 200 + 3300 + 2000 + 100);
    // M5, the 8 mm lift at F200 (2,733 ms: 2,900), back 10 mm in X behind a
    // Y line that does not move (2,033 ms after two lines: 2,200), G92.
    EXPECT_DOUBLE_EQ(model.endMs({10, 0}, {0, 0}), 100 + 2900 + 2200 + 100);
    DrillTable points{};
    points[1] = {10, 0};
    EXPECT_DOUBLE_EQ(jobTimeMs(model, points, {1}, {0, 0}), 100 + 7600 + 5300);
    // Started: the spindle is on already.
    EXPECT_DOUBLE_EQ(jobTimeMs(model, points, {1}, {0, 0}, {0, 0}, true), 7600 + 5300);
}

// Other feeds and strokes; a feed above the machine's top rate runs at it.
TEST(JobTime, TheSettingsFeedsAndStrokes) {
    Settings s;
    s.ZDrillDepth = "1.00";
    s.ZDNspeed = "F1000";
    s.ZUPspeed = "F250";
    s.ZDrillIdle = "2.00";
    const JobTimeModel model{s};
    // Plunge 1 mm at 500 mm/min: 632 ms (800 with the waits); retract at
    // 250 mm/min: 4.17 mm/s is not reached in 1 mm either: 632 ms too.
    EXPECT_DOUBLE_EQ(model.holeMs({0, 0}, {0, 0}), 200 + 800 + 800 + 100);
    // Lift 2 mm at 250 mm/min: 894 ms (1,000); nothing to drive back.
    EXPECT_DOUBLE_EQ(model.endMs({0, 0}, {0, 0}), 100 + 1000 + 300 + 100);
    // A faster machine, Z at 1,000 mm/min and 100 mm/s²: the plunge ends at
    // 200 ms, just as a query goes out, which is taken to see it still
    // moving (400); the retract at 250 mm/min takes 282 ms (400).
    const JobTimeModel fast{s, MachineMotion{2000, 1000, 100, 100}};
    EXPECT_DOUBLE_EQ(fast.holeMs({0, 0}, {0, 0}), 200 + 400 + 400 + 100);
}

// The job takes the holes still to drill, in the sequence's order or the
// file's, and passes over the rest.
TEST(JobTime, HolesStillToDrill) {
    DrillFlagTable flags{};
    flags[2] = dfDrilled;
    flags[3] = dfIgnored;
    flags[4] = dfOtherSize;
    flags[5] = dfDouble;
    flags[6] = dfOrigin | dfRefPoint;
    const struct {
        std::vector<std::int32_t> sequence;
        std::vector<std::int32_t> holes;
    } cases[] = {
        {{}, {1, 6, 7}},
        {{7, 6, 5, 4, 3, 2, 1}, {7, 6, 1}},
        // A number outside the board is no hole.
        {{0, 8, 6}, {6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holesStillToDrill(c.sequence, flags, 7), c.holes);
        EXPECT_EQ(firstHoleInOrder(c.sequence, flags, 7), c.holes.front());
    }
    flags[1] = flags[6] = flags[7] = dfDrilled;
    EXPECT_EQ(firstHoleInOrder({}, flags, 7), 8);
}

// What the holes took against the model's times; a hole with a pause or a
// prompt in it tells nothing of the pace.
TEST(JobTime, MeasuredHolesCorrectTheModel) {
    HoleTiming t;
    EXPECT_DOUBLE_EQ(t.factor(), 1.0);
    t.add(1000, 1100);
    t.add(1000, 900);
    EXPECT_DOUBLE_EQ(t.factor(), 1.0);
    t.add(1000, 3001);  // more than twice and a second: paused
    EXPECT_DOUBLE_EQ(t.factor(), 1.0);
    t.add(1000, 3000);
    t.add(1000, 2000);
    EXPECT_DOUBLE_EQ(t.factor(), 7000.0 / 4000.0);
    t.clear();
    EXPECT_DOUBLE_EQ(t.factor(), 1.0);
}

TEST(JobTime, Text) {
    const struct {
        double ms;
        bool running;
        const char* text;
    } cases[] = {
        {0, false, "about 0:00:00 for the job"},
        {1, true, "about 0:00:01 left"},
        {59001, false, "about 0:01:00 for the job"},
        {3723000, true, "about 1:02:03 left"},
    };
    for (const auto& c : cases) EXPECT_EQ(jobTimeText(c.ms, c.running), c.text) << c.ms;
}
