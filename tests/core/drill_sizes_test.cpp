// Which reader a drill file is for, and the rules of one drill size at a time.
#include <gtest/gtest.h>

#include "core/drill_file_kind.h"
#include "core/drill_sizes.h"

using namespace qv;

namespace {

// Files the plain reader reads right, and files it would misread.
TEST(DrillFileKind, PlainMillimetresOrForTheLibrary) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool plain;
    } cases[] = {
        {"bare integers", "X1Y1\nX200Y1\n", true},
        {"METRIC alone", "M48\r\nMETRIC\r\n%\r\nT01\r\nX10.16Y5.08\r\nM30\r\n", true},
        {"KiCad decimal",
         "M48\n; FORMAT={-:-/ absolute / metric / decimal}\nMETRIC\nT1C0.800\n%\nT1\n"
         "X132.08Y-78.74\n",
         true},
        {"a point anywhere", "X1600Y0.5\nX3000Y1\n", true},
        {"coordinates in a comment", ";X25679Y9449\nX1Y1\n", true},
        {"quorvandel-prep's own file",
         "M48\n; Format found: inch, 2:4, leading zeros left out\nMETRIC\nT1C0.610\n%\nG90\nG05\n"
         "T1\nX18.948Y0.279\nT0\nM30\n",
         true},
        {"an over-long line, passed over", "X1Y1\nX3.5Y3" + QByteArray(70000, '0') + "\nX2Y2\n",
         true},
        {"INCH", "M48\nINCH\nX1.0Y2.0\n", false},
        {"M72", "M72\nX1.0Y2.0\n", false},
        {"METRIC,TZ with points", "M48\nMETRIC,TZ\nX0Y0\nX2.54Y5.08\n", true},
        {"METRIC,TZ,000.000", "M48\nMETRIC,TZ,000.000\nX0Y0\nX12700Y25400\n", false},
        {"digit format comment", ";FILE_FORMAT=2:4\nX1Y1\n", false},
        {"Mentor format comment", "; Format  : 3.3 / Absolute / MM / Leading\nX1Y1\n", false},
        {"Mentor in inches", "; Format  : 2.4 / Absolute / INCH / Leading\nX1.0Y1.0\n", false},
        {"KiCad inch", ";FORMAT={2:4/ absolute / inch / keep zeros}\nX1.0Y1.0\n", false},
        {"Allegro hole size", ";T01 Holesize 1. = 12.000000 Tolerance = +0.0/-0.0 MILS\nX1Y1\n",
         false},
        // Decimal numbers and no inch: millimetres, its odd lines read as
        // the library reads them.
        {"X alone", "X1.5Y2.0\nX3.5\n", true},
        {"Y alone", "X1.5Y2.0\nY3.0\n", true},
        {"a trailing blank", "X1.5Y2.0 \nX3.5Y2.0\n", true},
        {"a blank between", "X10.16Y5.08\nX12.5 Y3.2\n", true},
        {"a tool word in front", "T01X1.0Y2.0\nX3.5Y2.0\n", true},
        {"a leading blank", " X1.0Y2.0\nX3.5Y2.0\n", true},
        {"a number with two points", "X1.2.3Y4.0\nX3.5Y2.0\n", true},
        {"an odd line among whole numbers", "X1Y2\nX3 Y4\n", false},
        {"an odd line under INCH", "INCH\nX1.5Y2.0\nX3.5\n", false},
        {"a feed word besides", "X1.5Y2.0\nX3.5Y2.0F100\n", false},
        {"G85 slot", "X1.0Y2.0G85X3.0Y2.0\n", false},
        {"routed", "G00X1.0Y2.0\nM15\n", false},
        {"integers beyond a metre", "X25679Y9449\nX100Y100\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readsAsPlainMillimetres(c.bytes), c.plain);
    }
}

// Holes 1..5 of 0.8, 1.0, 0.8, no size, 0.6 mm.
struct Sizes : ::testing::Test {
    DrillSizeTable sizes{};
    DrillFlagTable flags{};
    void SetUp() override {
        const Real d[] = {0.8L, 1.0L, 0.8L, 0, 0.6L};
        for (int i = 0; i < 5; ++i) sizes[std::size_t(i + 1)] = d[i];
    }
    std::vector<int> otherSize() const {
        std::vector<int> out;
        for (int i = 1; i <= 5; ++i)
            if (flags[std::size_t(i)] & dfOtherSize) out.push_back(i);
        return out;
    }
};

TEST_F(Sizes, GroupsSmallestFirstWithoutASizeLast) {
    const std::vector<DrillSizeGroup> g = drillSizeGroups(sizes, 5);
    ASSERT_EQ(g.size(), 4u);
    const Real want[] = {0.6L, 0.8L, 1.0L, 0};
    const int holes[] = {1, 2, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g[i].diameter, want[i]) << i;
        EXPECT_EQ(g[i].holes, holes[i]) << i;
    }
    EXPECT_EQ(jobSizeOf(g[1]), 0.8L);
    EXPECT_EQ(jobSizeOf(g[3]), NoDrillSizeGiven);
    EXPECT_EQ(drillSizeChoiceText(g[1]), QString::fromUtf8("Ø0.80 mm: 2 holes"));
    EXPECT_EQ(drillSizeChoiceText(g[3]), "no size given: 1 hole");
    EXPECT_EQ(allSizesChoiceText(5), "all sizes: 5 holes");
    EXPECT_EQ(drillSizeText(1.0L), QString::fromUtf8("Ø1.00"));
    EXPECT_EQ(drillSizeText(0), QString::fromUtf8("Ø?"));
    // A plain file: every size 0, one group.
    EXPECT_EQ(drillSizeGroups(DrillSizeTable{}, 5).size(), 1u);
}

// The job's size flags the others, keeps every other bit, and the next job
// starts at the first hole of its size still to drill.
TEST_F(Sizes, ChosenSizeFlagsTheOthersAndFindsTheFirstHoleToDrill) {
    const struct {
        Real size;
        std::vector<int> other;
        int first;
    } cases[] = {
        {0, {}, 2},  // every size: hole 1 is drilled
        {0.8L, {2, 4, 5}, 3},
        {1.0L, {1, 3, 4, 5}, 2},
        {NoDrillSizeGiven, {1, 2, 3, 5}, 4},
        {0.6L, {1, 2, 3, 4}, 6},  // hole 5 is excluded: nothing left (count + 1)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(double(c.size));
        flags.fill(0);
        flags[1] = dfDrilled | dfOtherSize;
        flags[5] = dfIgnored | dfOrigin;
        applyJobDrillSize(c.size, sizes, flags, 5);
        EXPECT_EQ(otherSize(), c.other);
        EXPECT_EQ(flags[1] & ~dfOtherSize, dfDrilled);
        EXPECT_EQ(flags[5] & ~dfOtherSize, dfIgnored | dfOrigin);
        EXPECT_EQ(firstHoleToDrill(flags, 5), c.first);
    }
}

// The choice above the drill list: every size with "all sizes" first when
// there are several, the entry of the job's size, and nothing to choose or
// show where the file gives no sizes.
TEST_F(Sizes, SizeChoiceAsTheTableGivesSizes) {
    DrillSizeTable one{};
    one[1] = one[2] = 0.8L;
    const struct {
        const char* name;
        const DrillSizeTable& table;
        int count;
        Real jobSize;
        QStringList entries;
        std::vector<Real> sizes;
        int current;
        bool choosable, shown;
    } cases[] = {
        {"several, every size", sizes, 5, 0,
         {"all sizes: 5 holes", QString::fromUtf8("Ø0.60 mm: 1 hole"),
          QString::fromUtf8("Ø0.80 mm: 2 holes"), QString::fromUtf8("Ø1.00 mm: 1 hole"),
          "no size given: 1 hole"},
         {0, 0.6L, 0.8L, 1.0L, NoDrillSizeGiven}, 0, true, true},
        {"several, the holes without a size", sizes, 5, NoDrillSizeGiven,
         {"all sizes: 5 holes", QString::fromUtf8("Ø0.60 mm: 1 hole"),
          QString::fromUtf8("Ø0.80 mm: 2 holes"), QString::fromUtf8("Ø1.00 mm: 1 hole"),
          "no size given: 1 hole"},
         {0, 0.6L, 0.8L, 1.0L, NoDrillSizeGiven}, 4, true, true},
        {"one size", one, 2, 0, {QString::fromUtf8("Ø0.80 mm: 2 holes")}, {0}, 0, false, true},
        {"plain file", DrillSizeTable{}, 3, 0, {"no size given: 3 holes"}, {0}, 0, false, false},
        {"no holes", DrillSizeTable{}, 0, 0, {}, {}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrillSizeChoice choice = drillSizeChoice(c.table, c.count, c.jobSize);
        EXPECT_EQ(choice.entries, c.entries);
        EXPECT_EQ(choice.sizes, c.sizes);
        EXPECT_EQ(choice.current, c.current);
        EXPECT_EQ(choice.choosable, c.choosable);
        EXPECT_EQ(choice.shown, c.shown);
    }
}

}  // namespace


// The sizes a job of every size still needs bits for, in the order it
// changes them, each with its holes left: drilled, ignored holes and the
// first of a double are none.
TEST_F(Sizes, SizesStillToDrillInTheirOrder) {
    const struct {
        const char* name;
        std::vector<std::pair<int, std::int32_t>> flagged;
        std::vector<std::pair<Real, int>> left;
    } cases[] = {
        {"nothing drilled", {}, {{0.6L, 1}, {0.8L, 2}, {1.0L, 1}, {0, 1}}},
        {"one 0.8 drilled, one double", {{1, dfDrilled}, {3, dfDouble}}, {{0.6L, 1}, {1.0L, 1}, {0, 1}}},
        {"0.6 ignored, the rest drilled but the hole without size",
         {{5, dfIgnored}, {1, dfDrilled}, {3, dfDrilled}, {2, dfDrilled}},
         {{0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flags.fill(0);
        for (const auto& [hole, flag] : c.flagged) flags[std::size_t(hole)] = flag;
        std::vector<std::pair<Real, int>> got;
        for (const DrillSizeGroup& g : sizesToDrill(sizes, flags, 5)) got.push_back({g.diameter, g.holes});
        EXPECT_EQ(got, c.left);
    }
}
