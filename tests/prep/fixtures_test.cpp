// Drill files written by real CAD programs (tests/data/prep): how many holes,
// where the board lies, a few holes checked one by one, and every hole of the
// written file read back by the controller's own reader.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "prep/excellon.h"
#include "prep/plan.h"
#include "prep_support.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::prep;
using namespace qv::prep::test;

namespace {

struct Pinned {
    int index;
    double x, y;
};

struct Fixture {
    const char* file;
    const char* cad;
    const char* format;
    bool guessed;
    std::size_t holes;
    Extent extent;
    std::vector<Pinned> pinned;
};

// Hole positions as a second, separate reading of these files gives them;
// that reading also found every hole inside the board outline of the same
// boards' Gerber files.
const std::vector<Fixture> kFixtures = {
    {"arduino-uno.drd",
     "",
     "inch, 2:4, leading zeros left out",
     false,
     169,
     {false, 24.00300, 27.17800, 88.69680, 75.43800},
     {{0, 42.95140, 27.45740}, {84, 61.46800, 37.21100}, {168, 36.70300, 75.43800}}},
    {"BusPirate-v3.6a-SSOP.drd",
     "",
     "inch, 2:4, leading zeros left out",
     true,
     107,
     {false, 12.14120, 12.68730, 70.14210, 47.68596},
     {{0, 19.14144, 12.68730}, {53, 43.64228, 46.18736}, {106, 15.14094, 44.68622}}},
    {"clockblock.drl",
     "KiCad",
     "inch, 2:4, leading zeros left out",
     false,
     206,
     {false, 2.66700, 17.14500, 102.23500, 89.53500},
     {{0, 4.06400, 55.37200}, {103, 45.72000, 44.45000}, {205, 60.32500, 31.11500}}},
    {"mchck.drl",
     "",
     "mm, decimal numbers",
     false,
     73,
     {false, 40.63000, -58.54700, 73.66000, -43.05300},
     {{0, 41.70000, -51.70000}, {36, 43.18000, -43.05300}, {72, 64.50000, -51.70000}}},
    {"core.TXT",
     "",
     "inch, 2:4, leading zeros left out",
     true,
     92,
     {false, 4.07162, 1.28270, 22.20722, 34.93770},
     {{0, 4.42722, 2.93370}, {46, 12.07262, 21.50110}, {91, 22.20722, 32.39770}}},
    {"pic18f14k50.txt",
     "Altium",
     "inch, 2:4, trailing zeros left out",
     false,
     40,
     {false, 55.90032, 71.00062, 87.39886, 82.45094},
     {{0, 80.89900, 71.30034}, {20, 87.39886, 79.26070}, {39, 57.39892, 78.99908}}},
    {"mixtape.txt",
     "",
     "inch, 2:4, leading zeros left out",
     true,
     85,
     {false, 7.11962, 4.17068, 97.98812, 39.83228},
     {{0, 17.78762, 6.81228}, {42, 91.32062, 27.38628}, {84, 35.08502, 35.21710}}},
};

}  // namespace

TEST(PrepFixtures, HolesOfRealCadFiles) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        const DrillReading r = readDrillFile(readText(dataFile(f.file)));
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.cad, f.cad);
        EXPECT_EQ(formatName(r.format), f.format);
        EXPECT_EQ(r.guessed, f.guessed);
        ASSERT_EQ(r.holes.size(), f.holes);
        const Extent e = extentOf(r.holes);
        EXPECT_NEAR(e.minX, f.extent.minX, 1e-9);
        EXPECT_NEAR(e.minY, f.extent.minY, 1e-9);
        EXPECT_NEAR(e.maxX, f.extent.maxX, 1e-9);
        EXPECT_NEAR(e.maxY, f.extent.maxY, 1e-9);
        for (const Pinned& p : f.pinned) {
            EXPECT_NEAR(r.holes[p.index].x, p.x, 1e-9) << "hole " << p.index;
            EXPECT_NEAR(r.holes[p.index].y, p.y, 1e-9) << "hole " << p.index;
        }
    }
}

TEST(PrepFixtures, TheControllerReadsEveryWrittenHoleWhereTheCadPutIt) {
    QTemporaryDir dir;
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        const std::string out = dir.filePath("out.drl").toStdString();
        const PrepRun r = run({dataFile(f.file), "-o", out});
        ASSERT_EQ(r.status, 0) << r.err;
        const DrillReading reading = readDrillFile(readText(dataFile(f.file)));
        const std::vector<TDrillPoint> loaded = controllerHoles(out);
        // Same place, same tool, once: the real files hold no such repeats.
        ASSERT_EQ(loaded.size(), reading.holes.size());
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            // Three decimals of a mm, as written, nothing else.
            EXPECT_EQ(loaded[i].X, std::llround(reading.holes[i].x * 1000) / 1000.0L) << i;
            EXPECT_EQ(loaded[i].Y, std::llround(reading.holes[i].y * 1000) / 1000.0L) << i;
            EXPECT_LE(std::fabs(double(loaded[i].X) - reading.holes[i].x), 0.0005 + 1e-9);
            EXPECT_LE(std::fabs(double(loaded[i].Y) - reading.holes[i].y), 0.0005 + 1e-9);
        }
    }
}

TEST(PrepFixtures, TheControllerWindowLoadsAWrittenFile) {
    qv::test::Rig rig;
    const std::string out = rig.path("uno.drl").toStdString();
    ASSERT_EQ(run({dataFile("arduino-uno.drd"), "-o", out, "--origin", "lower-left"}).status, 0);
    TForm1& f = rig.f();
    f.LoadFile(QString::fromStdString(out));
    EXPECT_EQ(f.LogLines(),
              (QStringList{"File: UNO.DRL", "169 Drills found", "PCB-Graphics: 120dpi"}));
    // The first hole of the file, 42.9514 / 27.4574 mm, moved by the lower-left
    // corner at 24.003 / 27.178 mm.
    EXPECT_EQ(f.DrillPoints[1].X, 18.948L);
    EXPECT_EQ(f.DrillPoints[1].Y, 0.279L);
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
}
