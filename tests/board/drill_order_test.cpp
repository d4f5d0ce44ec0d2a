// The shortest drilling order, size by size: every hole once, the sizes
// smallest first, each size's tour from the origin, and the travel of both
// orders as the log says it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "board/drill_order.h"
#include "core/drill_sizes.h"

using namespace qv;

namespace {

struct Board {
    DrillTable points{};
    DrillSizeTable sizes{};
    int count = 0;
    void add(Real x, Real y, Real size) {
        ++count;
        points[std::size_t(count)] = {x, y};
        sizes[std::size_t(count)] = size;
    }
};

// The drill's way from the origin through `holes`, worked out here again.
double travel(const Board& b, const std::vector<std::int32_t>& holes) {
    double mm = 0, x = 0, y = 0;
    for (const std::int32_t i : holes) {
        const double nx = double(b.points[std::size_t(i)].X), ny = double(b.points[std::size_t(i)].Y);
        mm += std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
    }
    return mm;
}

}  // namespace

// Holes 1-3 of 1.0 mm lie in a row the file writes from its far end; holes 4
// and 5 of 0.8 mm the file writes far one first. The 0.8 mm holes come first
// (the smaller bit), each size from the origin, nearest first.
TEST(DrillOrder, SizeBySizeSmallestFirstEachFromTheOrigin) {
    Board b;
    b.add(30, 0, 1.0L);
    b.add(10, 0, 1.0L);
    b.add(20, 0, 1.0L);
    b.add(5, 5, 0.8L);
    b.add(1, 1, 0.8L);
    const DrillOrder order = shortestDrillOrder(b.points, b.sizes, b.count);
    EXPECT_EQ(order.sequence, (std::vector<std::int32_t>{5, 4, 2, 3, 1}));
    // File's order: 0.8 mm 7.07 + 5.66, 1.0 mm 30 + 20 + 10; shortest:
    // 0.8 mm 1.41 + 5.66, 1.0 mm 10 + 10 + 10.
    EXPECT_NEAR(order.fileOrderMm, 72.728, 0.001);
    EXPECT_NEAR(order.shortestMm, 37.071, 0.001);
    EXPECT_EQ(travelLogText(order.fileOrderMm, order.shortestMm),
              "Travel 73 mm in the file's order, 37 mm shortest");
}

// A plain file gives no sizes: one tour through every hole. Holes whose size
// the file does not give, beside those it gives, are a size of their own,
// drilled last.
TEST(DrillOrder, HolesWithoutASizeAreOneGroupDrilledLast) {
    Board plain;
    plain.add(3, 0, 0);
    plain.add(1, 0, 0);
    plain.add(2, 0, 0);
    EXPECT_EQ(shortestDrillOrder(plain.points, plain.sizes, plain.count).sequence,
              (std::vector<std::int32_t>{2, 3, 1}));

    Board mixed;
    mixed.add(1, 0, 0);       // no size given
    mixed.add(2, 0, 0.6L);
    mixed.add(1, 1, 0.4L);
    mixed.add(5, 0, 0.6L);
    mixed.add(3, 0, 0.6L);
    EXPECT_EQ(shortestDrillOrder(mixed.points, mixed.sizes, mixed.count).sequence,
              (std::vector<std::int32_t>{3, 2, 5, 4, 1}));
}

// A random board of three sizes: every hole once, the sizes in their blocks
// smallest first, the travel said the travel driven, and much shorter than
// the file's.
TEST(DrillOrder, RandomBoardEveryHoleOnceInSizeBlocks) {
    Board b;
    std::mt19937 random(31);
    std::uniform_real_distribution<double> at(0, 100);
    const Real sizes[] = {1.0L, 0.6L, 0.8L};
    for (int i = 0; i < 600; ++i) b.add(Real(at(random)), Real(at(random)), sizes[i % 3]);
    const DrillOrder order = shortestDrillOrder(b.points, b.sizes, b.count);

    ASSERT_EQ(order.sequence.size(), std::size_t(b.count));
    EXPECT_EQ(std::set<std::int32_t>(order.sequence.begin(), order.sequence.end()).size(),
              std::size_t(b.count));
    std::vector<Real> sizesInOrder;
    for (const std::int32_t i : order.sequence)
        if (sizesInOrder.empty() || sizesInOrder.back() != b.sizes[std::size_t(i)])
            sizesInOrder.push_back(b.sizes[std::size_t(i)]);
    EXPECT_EQ(sizesInOrder, (std::vector<Real>{0.6L, 0.8L, 1.0L}));

    // Each size's block from the origin, as the job drills it.
    double shortest = 0, file = 0;
    for (const Real size : {0.6L, 0.8L, 1.0L}) {
        std::vector<std::int32_t> block, inFile;
        for (const std::int32_t i : order.sequence)
            if (b.sizes[std::size_t(i)] == size) block.push_back(i);
        for (int i = 1; i <= b.count; ++i)
            if (b.sizes[std::size_t(i)] == size) inFile.push_back(i);
        shortest += travel(b, block);
        file += travel(b, inFile);
    }
    EXPECT_NEAR(order.shortestMm, shortest, 1e-6);
    EXPECT_NEAR(order.fileOrderMm, file, 1e-6);
    // 200 random holes of a size in 100 x 100 mm: about 10 m in the file's
    // order, a good tour about a tenth of it.
    EXPECT_LT(order.shortestMm, order.fileOrderMm / 5);
}

TEST(DrillOrder, TravelLogSetsTheThousandsApart) {
    const struct {
        double file, shortest;
        const char* text;
    } cases[] = {
        {41724.4, 3374.49, "Travel 41,724 mm in the file's order, 3,374 mm shortest"},
        {999.5, 0, "Travel 1,000 mm in the file's order, 0 mm shortest"},
        {1234567.2, 999.4, "Travel 1,234,567 mm in the file's order, 999 mm shortest"},
        {100000, 12, "Travel 100,000 mm in the file's order, 12 mm shortest"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(travelLogText(c.file, c.shortest), c.text) << c.file;
}
