// From holes to jobs: duplicates, jobs per drill size, the machine's travel,
// the controller's table size, and the short order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "prep/geometry.h"
#include "prep/plan.h"

using namespace qv::prep;

namespace {

// A negative diameter stands for a tool without a known size: it is stored as given, and `defined`
// turns false. Zero still counts as defined.
Tool tool(int number, double diameter) {
    Tool t;
    t.number = number;
    t.diameter = diameter;
    t.defined = diameter >= 0;
    return t;
}

// Fills in the tools and holes only and leaves every other field at its default, so makePlan is
// tested without a drill file being parsed.
DrillReading reading(std::vector<Tool> tools, std::vector<Hole> holes) {
    DrillReading r;
    r.tools = std::move(tools);
    r.holes = std::move(holes);
    return r;
}

// Keeps the places and their order and drops tool and line. The comparisons built on it are exact,
// so they pin both the sequence of the holes and their unrounded coordinates.
std::vector<std::pair<double, double>> at(const std::vector<Hole>& holes) {
    std::vector<std::pair<double, double>> out;
    for (const Hole& h : holes) out.push_back({h.x, h.y});
    return out;
}

}  // namespace

TEST(PrepPlan, DuplicatesOfOneToolAreDrilledOnce) {
    // The second and fourth holes repeat the first with the same tool, which makes the two
    // dropped. The fifth shares its place with the third but has another tool, so it stays and is
    // only warned of.
    const DrillReading r =
        reading({tool(1, 0.8), tool(2, 1.0)}, {{10, 10, 1},
                                               {10.0004, 10, 1},  // same thousandth
                                               {20, 10, 1},
                                               {10, 10, 1},
                                               {20, 10, 2}});
    const Plan p = makePlan(r, {});
    EXPECT_EQ(p.duplicatesDropped, 2);
    // Without perTool both tools share one job. The place must be exactly 10, not 10.0004: of
    // several duplicates the one listed first is kept.
    EXPECT_EQ(at(p.jobs.front().holes),
              (std::vector<std::pair<double, double>>{{10, 10}, {20, 10}, {20, 10}}));
    EXPECT_EQ(p.warnings,
              (std::vector<std::string>{
                  "2 duplicate holes (same place, same tool) dropped: each place is drilled once.",
                  "1 place has holes of two or more tools: kept, the larger bit decides."}));
}

// Tools are grouped by diameter, not by number: T1 and T4 are both 1.0 mm and share a job, whose
// holes keep the order of the reading. The unknown size is stored as a negative diameter, so
// sorting on the bare value would put it first instead of last.
TEST(PrepPlan, OneJobPerDrillSizeSmallestFirstUnknownLast) {
    const DrillReading r =
        reading({tool(1, 1.0), tool(2, 0.8), tool(3, -1), tool(4, 1.0), tool(5, 2.0)},
                {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 4}, {5, 1, 1}});
    PlanOptions o;
    o.perTool = true;
    const Plan p = makePlan(r, o);
    // An ASSERT, since the lines below index up to jobs[2].
    ASSERT_EQ(p.jobs.size(), 3u);  // T5 has no holes
    EXPECT_EQ(p.jobs[0].tools, std::vector<int>{2});
    EXPECT_EQ(p.jobs[1].tools, (std::vector<int>{1, 4}));
    EXPECT_EQ(at(p.jobs[1].holes),
              (std::vector<std::pair<double, double>>{{1, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(p.jobs[2].tools, std::vector<int>{3});
    EXPECT_LT(p.jobs[2].diameter, 0);
}

// Mirroring reflects each hole about the middle of the holes' extent, so the extent itself stays
// put. In X it runs from 10 to 30, so x becomes 40 - x: 10, 30 and 12 turn into 30, 10 and 28.
TEST(PrepPlan, MirrorKeepsTheBoardWhereItIs) {
    const DrillReading r = reading({tool(1, 1)}, {{10, 5, 1}, {30, 5, 1}, {12, 25, 1}});
    PlanOptions x;
    x.mirror = Mirror::X;
    EXPECT_EQ(at(makePlan(r, x).jobs[0].holes),
              (std::vector<std::pair<double, double>>{{30, 5}, {10, 5}, {28, 25}}));
    // Both steps together. Y runs from 5 to 25, so y becomes 30 - y; then the corner (10, 5) is
    // moved to zero. The third hole goes from (12, 25) to (12, 5) and ends at (2, 0). `done` lists
    // the steps in that order.
    PlanOptions y;
    y.mirror = Mirror::Y;
    y.originLowerLeft = true;
    const Plan p = makePlan(r, y);
    EXPECT_EQ(at(p.jobs[0].holes),
              (std::vector<std::pair<double, double>>{{0, 20}, {20, 20}, {2, 0}}));
    EXPECT_EQ(p.done, (std::vector<std::string>{
                          "Mirrored top to bottom (Y) within the holes' extent, Y 5.000 to 25.000 "
                          "mm, for drilling from the bottom side.",
                          "Origin moved to the lower-left corner of the holes (X 10.000, Y 5.000 "
                          "in the file): every hole shifted by X -10.000, Y -5.000 mm."}));
}

// The corner of the extent may be no hole; the hole nearest it is one the
// drill can be touched down on, and the holes left of or below it are said.
TEST(PrepPlan, OriginAtTheLowerLeftCornerOrOnTheHoleNearestIt) {
    const DrillReading r =
        reading({tool(1, 1)}, {{10, 20, 1, 7}, {5, 30, 1, 8}, {20, 5, 1, 9}});
    struct Case {
        bool onHole;
        std::vector<std::pair<double, double>> holes;
        std::string done;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {false,
         {{5, 15}, {0, 25}, {15, 0}},
         "Origin moved to the lower-left corner of the holes (X 5.000, Y 5.000 in the file): "
         "every hole shifted by X -5.000, Y -5.000 mm.",
         {}},
        {true,
         {{-10, 15}, {-15, 25}, {0, 0}},
         "Origin moved onto the hole nearest the lower-left corner (X 20.000, Y 5.000 in the "
         "file, line 9): every hole shifted by X -20.000, Y -5.000 mm.",
         {"2 holes lie outside the machine's travel of 160 x 100 mm from the origin (negative "
          "X or Y: left of or below the hole the origin is on); --origin lower-left puts the "
          "origin at the lower-left corner of the holes instead."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done);
        PlanOptions o;
        // Set in both cases: originOnHole only changes which point the lower-left origin lands on.
        // The travel is left at its default, the 160 x 100 mm named in the expected warning.
        o.originLowerLeft = true;
        o.originOnHole = c.onHole;
        const Plan p = makePlan(r, o);
        EXPECT_EQ(at(p.jobs[0].holes), c.holes);
        EXPECT_EQ(p.done, std::vector<std::string>{c.done});
        EXPECT_EQ(p.warnings, c.warnings);
    }
}

TEST(PrepPlan, HolesBeyondTheMachinesTravel) {
    struct Case {
        std::vector<Hole> holes;
        double w, h;
        const char* warning;  // empty: none
    };
    // The limits themselves are within reach: a hole at exactly (160, 100) gives no warning. The
    // ending of the warning depends on why holes are out: a negative coordinate brings the advice
    // on --origin, a span larger than the travel says that no origin can help, and otherwise only
    // the count is given. The last entry repeats the holes of the one before it with a travel that
    // holds them.
    const Case cases[] = {
        {{{0, 0, 1}, {160, 100, 1}}, 160, 100, ""},
        {{{-1, 0, 1}, {20, 10, 1}},
         160,
         100,
         "1 hole lies outside the machine's travel of 160 x 100 mm from the origin (negative X "
         "or Y); --origin lower-left puts the origin at the lower-left corner of the holes, "
         "--origin lower-left-hole on the hole nearest it."},
        {{{10, 10, 1}, {170, 10, 1}, {10, 101, 1}},
         160,
         100,
         "2 holes lie outside the machine's travel of 160 x 100 mm from the origin."},
        {{{0, 0, 1}, {170, 10, 1}},
         160,
         100,
         "1 hole lies outside the machine's travel of 160 x 100 mm from the origin; the holes "
         "span 170.0 x 10.0 mm, more than the machine can reach at all."},
        {{{0, 0, 1}, {170, 10, 1}}, 200, 50, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        PlanOptions o;
        o.travelWidth = c.w;
        o.travelHeight = c.h;
        const Plan p = makePlan(reading({tool(1, 1)}, c.holes), o);
        EXPECT_EQ(p.warnings,
                  *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

TEST(PrepPlan, MoreHolesThanTheControllerLoads) {
    // A grid of 50 holes to a row, 1 mm apart, with no place used twice: a dropped duplicate would
    // bring the count down to the limit of 1500 and silence the warning. T1 gets 1000 holes and T2
    // 501.
    std::vector<Hole> holes;
    for (int i = 0; i < 1501; ++i)
        holes.push_back({double(i % 50), double(i / 50), i < 1000 ? 1 : 2});
    const DrillReading r = reading({tool(1, 0.8), tool(2, 1.0)}, holes);
    PlanOptions o;
    // Far more than the 49 x 30 mm grid needs, so that the number of holes is all there is to warn
    // of.
    o.travelWidth = o.travelHeight = 1000;
    EXPECT_EQ(
        makePlan(r, o).warnings,
        std::vector<std::string>{"The board has 1501 holes, but the controller loads at "
                                 "most 1500 per file: --per-tool splits them by drill size."});
    // The limit holds for each job, not for the board: 1000 and 501 holes both fit.
    o.perTool = true;
    EXPECT_EQ(makePlan(r, o).warnings, std::vector<std::string>{});
}

TEST(PrepOrder, NoSingle2OptMoveShortensTheResult) {
    // With fewer than eleven points every point is every other's neighbour, so
    // the result must be a true 2-opt optimum: no stretch driven backwards helps.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so a failing round comes back on the next run.
    std::uniform_real_distribution<double> coord(0, 100);
    for (int round = 0; round < 50; ++round) {
        std::vector<Point> p(9);
        for (Point& q : p) q = {coord(rng), coord(rng)};
        const Point start{0, 0};
        std::vector<std::size_t> order = shortOrder(p, start);
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the order must read 0, 1, 2 and so on. A repeated or out-of-range index stops
        // the test here, before the order is used to look up points.
        for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], i);
        const double len = pathLength(p, order, start);
        // The improved order may equal the nearest-neighbour one but not be longer; 1e-9 allows
        // for rounding in the sums.
        EXPECT_LE(len, pathLength(p, nearestNeighbourOrder(p, start), start) + 1e-9);
        for (std::size_t i = 0; i < order.size(); ++i)
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                std::vector<std::size_t> o = order;
                // Reverses the stretch from i to j, both included, hence the + 1. With i = 0 the
                // leg from the start changes too, and with j at the last point the path ends
                // elsewhere.
                std::reverse(o.begin() + i, o.begin() + j + 1);
                EXPECT_GE(pathLength(p, o, start), len - 1e-9) << round << " " << i << " " << j;
            }
    }
}

// The nearest neighbour as it is defined: every step looks at every point
// left, and of points as near takes the one listed first.
std::vector<std::size_t> nearestByLookingAtAll(const std::vector<Point>& p, Point at) {
    std::vector<std::size_t> order;
    std::vector<bool> used(p.size());
    for (std::size_t step = 0; step < p.size(); ++step) {
        std::size_t best = p.size();
        // Any finite distance beats infinity, so each step finds a point as long as the
        // coordinates are finite. Otherwise `best` would stay at p.size(), outside `used`.
        double bestD = INFINITY;
        for (std::size_t j = 0; j < p.size(); ++j) {
            const double dx = p[j].x - at.x, dy = p[j].y - at.y;
            // Squared distances rank as the distances do. The strict < keeps the earlier of two
            // equally near points; with <= the later one would win and the orders compared below
            // would differ.
            if (!used[j] && dx * dx + dy * dy < bestD) {
                bestD = dx * dx + dy * dy;
                best = j;
            }
        }
        used[best] = true;
        order.push_back(best);
        at = p[best];
    }
    return order;
}

// Compares whole orders, not path lengths, so a tie settled differently fails even where the path
// is no longer.
TEST(PrepOrder, NearestNeighbourIsTheSameAsLookingAtEveryPoint) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-20, 180);
    std::uniform_int_distribution<int> pitch(0, 40);
    struct Case {
        const char* what;
        std::vector<Point> points;
        Point start;
    };
    std::vector<Case> cases;
    for (int round = 0; round < 10; ++round) {
        std::vector<Point> scattered(200 + 97 * round), pins(300);
        for (Point& q : scattered) q = {coord(rng), coord(rng)};
        // On a 2.54 mm pitch: many points equally near, where the first listed must win.
        for (Point& q : pins) q = {2.54 * pitch(rng), 2.54 * pitch(rng)};
        cases.push_back({"scattered", scattered, {0, 0}});
        cases.push_back({"pins on a pitch, from far outside", pins, {-500, 900}});
    }
    std::vector<Point> row;
    // Points i and i + 25 share a place, so the second copy lies at distance zero once the first
    // is reached. The start, 15.875, is halfway between places 12 (15.24) and 13 (16.51).
    for (int i = 0; i < 50; ++i) row.push_back({1.27 * (i % 25), 0});
    cases.push_back({"one row, every place twice", row, {15.875, 0}});
    cases.push_back({"one point", {{3, 4}}, {0, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nearestNeighbourOrder(c.points, c.start),
                  nearestByLookingAtAll(c.points, c.start));
    }
}

TEST(PrepOrder, ARowIsDrivenStraight) {
    // Nearest neighbour from the middle of a row runs to one end and back;
    // the improved order still starts there, but sweeps once.
    std::vector<Point> p;
    for (int i = 0; i < 10; ++i) p.push_back({double(i), 0});
    const Point start{4.4, 0};
    // From 4.4 the nearest point is 4, at 0.4. There 3 and 5 are equally near and 3 is listed
    // first, so the path runs down to 0 (4 mm), then jumps to 5 and goes on to 9 (9 mm): 13.4 in
    // all. The way back to the start is not counted.
    EXPECT_DOUBLE_EQ(pathLength(p, nearestNeighbourOrder(p, start), start), 0.4 + 4 + 9);
    EXPECT_DOUBLE_EQ(pathLength(p, shortOrder(p, start), start), 0.4 + 4 + 9);
    const std::vector<Point> ring = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {1, 1}, {9, 1}};
    // Whatever the start, every point once.
    std::vector<std::size_t> o = shortOrder(ring, {5, 5});
    // Comparing the whole sorted vector also catches a point left out.
    std::sort(o.begin(), o.end());
    EXPECT_EQ(o, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}
