// Drill files of other CAD programs, read by the drill-file library through
// the loader: the holes in mm with their sizes, what the log says of the
// reading, the operator asked where the format was guessed, and one drill
// size offered where the table is too small.
#include <gtest/gtest.h>

#include "board/cad_reading.h"
#include "core/drill_sizes.h"
#include "core/text.h"
#include "loader_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// Eagle 9: millimetres with three decimals and the leading zeros left out.
// Holes 1 and 2 of 0.8 mm, hole 3 of 3.2 mm.
const QByteArray kEagle =
    "M48\n;GenerationSoftware,Autodesk,EAGLE,9.6.2*%\nFMAT,2\nICI,OFF\nMETRIC,TZ,000.000\n"
    "T1C0.800\nT2C3.200\n%\nG90\nM71\nT1\nX2540Y2540\nX5080Y5080\nT2\nX12700Y5080\nM30\n";

// The same three holes in inches, 2:4, leading zeros left out.
const QByteArray kInch =
    "M48\nINCH,TZ\n;FILE_FORMAT=2:4\nT1C0.0315\nT2C0.1260\n%\nT1\n"
    "X1000Y1000\nX2000Y2000\nT2\nX5000Y2000\nM30\n";

QString mm(Real v) {
    return formatFixed(v, 3);
}

}  // namespace

// The conversion alone: the library's holes in the file's order, with their
// sizes; the origin flagged; one size only when asked.
TEST(CadTable, HolesSizesAndFlagsFromTheLibrary) {
    QByteArray text = kEagle;
    text.replace("M30\n", "X0Y0\nX203200Y1000\nM30\n");
    const prep::DrillLoad load = prep::loadDrillText(text.toStdString(), "EAGLE.DRL");
    ASSERT_EQ(load.verdict, prep::LoadVerdict::Ready);
    LoadedBoard all;
    all.flags.fill(-1);
    fillDrillTable(load, std::nullopt, all);
    ASSERT_EQ(all.count, 5);
    EXPECT_EQ(all.graphScale, 8);  // 203.2 mm lies beyond the small board
    const char* const want[5][3] = {{"2.540", "2.540", "0.800"},
                                    {"5.080", "5.080", "0.800"},
                                    {"12.700", "5.080", "3.200"},
                                    {"0.000", "0.000", "3.200"},
                                    {"203.200", "1.000", "3.200"}};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(mm(all.points[std::size_t(k)].X), want[k - 1][0]);
        EXPECT_EQ(mm(all.points[std::size_t(k)].Y), want[k - 1][1]);
        EXPECT_EQ(mm(all.sizes[std::size_t(k)]), want[k - 1][2]);
        EXPECT_EQ(all.flags[std::size_t(k)], k == 4 ? dfOrigin : 0);
    }

    LoadedBoard big;
    fillDrillTable(load, Real(3.2), big);
    ASSERT_EQ(big.count, 3);
    EXPECT_EQ(mm(big.points[1].X), "12.700");
    EXPECT_EQ(mm(big.points[3].X), "203.200");
    EXPECT_EQ(big.flags[2], dfOrigin);

    const std::vector<DrillSizeGroup> groups = cadSizeGroups(load);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].holes, 2);
    EXPECT_EQ(groups[1].holes, 3);
}

// Eagle's and an inch file's holes land where they lie, in mm; the log says
// how the file was read; nobody is asked, since the files say it all.
TEST(CadReading, DeclaredFormatsLoadInPlaceAndTheLogSaysHow) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString units;
    } cases[] = {
        {"eagle.drl", kEagle, "Units: mm, from header line 5: METRIC,TZ,000.000"},
        {"inch.drl", kInch, "Units: inch, from header line 2: INCH,TZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        const BoardLoad load = rig.load(c.bytes, c.name);
        EXPECT_TRUE(load.loaded);
        ASSERT_EQ(rig.shown.size(), 1u);
        const LoadedBoard& b = rig.board();
        ASSERT_EQ(b.count, 3);
        const char* const want[4][3] = {{},
                                        {"2.540", "2.540", "0.800"},
                                        {"5.080", "5.080", "0.800"},
                                        {"12.700", "5.080", "3.200"}};
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(mm(b.points[k].X), want[k][0]) << k;
            EXPECT_EQ(mm(b.points[k].Y), want[k][1]) << k;
            EXPECT_EQ(mm(b.sizes[k]), want[k][2]) << k;
        }
        EXPECT_EQ(b.graphScale, 12);
        EXPECT_EQ(b.log.first(), "File: " + upperAscii(c.name));
        EXPECT_TRUE(b.log.contains(c.units)) << b.log.join('\n').toStdString();
        EXPECT_EQ(b.log.mid(b.log.size() - 2),
                  (QStringList{"3 Drills found", "PCB-Graphics: 120dpi"}));
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_NE(load.record, nullptr);
    }
}

// Inch stated, the digits not, and a drill of 25.4 mm: no reading gives a
// plausible board, so none is taken unasked.
const QByteArray kNoPlausibleReading =
    "M48\nINCH\nT1C1.0\n%\nT1\nX1000Y1000\nX3000Y1000\nX3000Y3000\nX1000Y3000\n"
    "X2000Y2000\nX2000Y1000\nX1000Y2000\nM30\n";

QByteArray mixtape() {
    QFile f(QStringLiteral(QV_TEST_DATA "/prep/mixtape.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file that does not say how its numbers are written, read by a guess
// (mixtape: the inch digits and zeros) or by no reading that fits well
// enough to take unasked: before anything is shown the operator chooses
// among the readings weighed, likeliest first, each with its board; Cancel
// (the box's default) loads nothing. The holes are those of the reading
// chosen, and the log says who chose it.
TEST(CadReading, ReadingIsChosenAmongThoseWeighed) {
    const QString mixtapeWhy =
        "MIXTAPE.TXT does not say how its numbers are written.\n\n"
        "The readings weighed, likeliest first: choose the one that gives the board's size.";
    const QString refusedWhy =
        "NONE.DRL does not say how its numbers are written, and no reading fits well enough to "
        "take it unasked.\n\n"
        "The readings weighed, likeliest first: choose the one that gives the board's size.";
    const struct {
        const char* name;
        QByteArray bytes;
        QString fileName;
        QString why;
        QStringList firstOffers;
        int offers;
        int pick;  // -1: Cancel
        int count;
        const char* firstHole[2];
        QStringList log;  // lines the log holds
    } cases[] = {
        {"guessed, cancelled", mixtape(), "mixtape.txt", mixtapeWhy, {}, 6, -1, 0, {}, {}},
        {"guessed, the likeliest", mixtape(), "mixtape.txt", mixtapeWhy,
         {"inch, 2:4, leading zeros left out: board 90.9 x 35.7 mm, holes 0.50 to 2.00 mm",
          "inch, 2:5, leading zeros left out: board 9.1 x 3.6 mm, holes 0.50 to 2.00 mm"},
         6, 0, 85, {"17.788", "6.812"},
         {"Zeros: leading zeros left out, guessed from the holes",
          "Reading confirmed: inch, 2:4, leading zeros left out"}},
        {"guessed, another", mixtape(), "mixtape.txt", mixtapeWhy, {}, 6, 1, 85, {"1.779", "0.681"},  // a tenth as far out
         {"Digits: 2:5, chosen by the operator",
          "Reading confirmed: inch, 2:5, leading zeros left out"}},
        {"none plausible, cancelled", kNoPlausibleReading, "none.drl", refusedWhy, {}, 4, -1, 0,
         {}, {}},
        {"none plausible, chosen", kNoPlausibleReading, "none.drl", refusedWhy,
         {"inch, 1:3, all zeros written: board 50.8 x 50.8 mm, holes 25.40 mm",
          "inch, 0:4, all zeros written: board 5.1 x 5.1 mm, holes 25.40 mm"},
         4, 0, 7, {"25.400", "25.400"},
         {"Units: inch, from header line 2: INCH", "Digits: 1:3, guessed from the holes",
          "Reading confirmed: inch, 1:3, all zeros written"}},
        {"none plausible, another", kNoPlausibleReading, "none.drl", refusedWhy, {}, 4, 1, 7,
         {"2.540", "2.540"},
         {"Units: inch, from header line 2: INCH", "Digits: 0:4, chosen by the operator",
          "Reading confirmed: inch, 0:4, all zeros written"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        rig.dialogs.choice = c.pick;
        const BoardLoad load = rig.load(c.bytes, c.fileName);
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        ASSERT_EQ(rig.dialogs.choices.size(), 1);
        const QStringList box = rig.dialogs.choices.first();
        EXPECT_EQ(box.value(0), c.why);
        EXPECT_EQ(box.value(1), "Cancel");
        EXPECT_EQ(box.size() - 2, c.offers) << box.join('\n').toStdString();
        for (int i = 0; i < c.firstOffers.size(); ++i) EXPECT_EQ(box.value(2 + i), c.firstOffers[i]);
        EXPECT_EQ(load.loaded, c.pick >= 0);
        EXPECT_EQ(load.cancelled, c.pick < 0);
        if (c.pick < 0) {
            EXPECT_TRUE(rig.shown.empty());
            EXPECT_EQ(load.record, nullptr);
            continue;
        }
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_EQ(rig.boxesBeforeShow, std::vector<int>{1});
        const LoadedBoard& b = rig.board();
        ASSERT_EQ(b.count, c.count);
        EXPECT_EQ(mm(b.points[1].X), c.firstHole[0]);
        EXPECT_EQ(mm(b.points[1].Y), c.firstHole[1]);
        for (const QString& line : c.log)
            EXPECT_TRUE(b.log.contains(line)) << line.toStdString() << "\n"
                                              << b.log.join('\n').toStdString();
    }
}

// Decimal numbers in a file that states no units, which the library reads
// (a G85 slot): millimetres, unasked; inch only where the file says inch.
TEST(CadReading, DecimalNumbersAreInchOnlyWhereTheFileSaysSo) {
    const struct {
        const char* name;
        QByteArray bytes;
        QString units;
        const char* secondX;  // mm
    } cases[] = {
        {"no units", "M48\nT1C0.8\n%\nT1\nX10.16Y5.08\nX12.5Y3.2G85X14.0Y3.2\nM30\n",
         "Units: mm, assumed: the numbers carry decimal points and no line states inch", "12.500"},
        {"INCH", "M48\nINCH\nT1C0.032\n%\nT1\nX1.0Y0.5\nX1.5Y0.5G85X2.0Y0.5\nM30\n",
         "Units: inch, from header line 2: INCH", "38.100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        const BoardLoad load = rig.load(c.bytes, "slot.drl");
        EXPECT_TRUE(load.loaded);
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        ASSERT_EQ(rig.shown.size(), 1u);
        ASSERT_EQ(rig.board().count, 3);  // a hole, the slot's two ends
        EXPECT_EQ(mm(rig.board().points[2].X), c.secondX);
        EXPECT_TRUE(rig.board().log.contains(c.units)) << rig.board().log.join('\n').toStdString();
    }
}

// Nothing usable in the file: the operator is told why, and nothing is loaded.
TEST(CadReading, RefusedFileSaysWhy) {
    LoaderRig rig;
    const BoardLoad load = rig.load("M48\nINCH,TZ\nT1C0.032\n%\nM30\n", "none.drl");
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    EXPECT_TRUE(rig.dialogs.messages[0].startsWith("NONE.DRL: no holes found in the file"))
        << rig.dialogs.messages[0].toStdString();
    EXPECT_TRUE(rig.dialogs.questions.isEmpty());
    EXPECT_FALSE(load.loaded);
    EXPECT_FALSE(load.cancelled);  // told why: the window shows no board
    EXPECT_TRUE(rig.shown.empty());
}

// More holes than the table holds: the sizes whose holes fit are offered,
// and the one chosen is loaded whole, a board of its own to the job record;
// cancel loads nothing.
TEST(CadReading, BeyondTheTableOneDrillSizeIsOffered) {
    QByteArray text = "M48\nMETRIC,TZ,000.000\nT1C0.800\nT2C1.000\nT3C1.200\n%\nT1\n";
    const auto grid = [&text](int from, int n) {
        for (int i = from; i < from + n; ++i)
            text += "X" + QByteArray::number(2540 * (i % 60)) + "Y" +
                    QByteArray::number(2540 * (i / 60)) + "\n";
    };
    grid(0, 1400);
    text += "T2\n";
    grid(1400, 200);
    text += "T3\n";
    grid(1600, 1);
    LoaderRig rig;
    rig.dialogs.choice = -1;
    BoardLoad load = rig.load(text, "big.drl");
    ASSERT_EQ(rig.dialogs.choices.size(), 1);
    EXPECT_EQ(rig.dialogs.choices[0],
              (QStringList{"BIG.DRL has 1601 holes, more than the 1500 the drill table holds.\n"
                           "Load the holes of one drill size:",
                           "Cancel", QString::fromUtf8("Ø0.80 mm: 1400 holes"),
                           QString::fromUtf8("Ø1.00 mm: 200 holes"),
                           QString::fromUtf8("Ø1.20 mm: 1 hole")}));
    EXPECT_FALSE(load.loaded);
    EXPECT_TRUE(load.cancelled);
    EXPECT_TRUE(rig.shown.empty());

    rig.dialogs.choice = 1;
    load = rig.load(text, "big.drl");
    EXPECT_TRUE(load.loaded);
    ASSERT_EQ(rig.shown.size(), 1u);
    const LoadedBoard& b = rig.board();
    ASSERT_EQ(b.count, 200);
    EXPECT_EQ(mm(b.points[1].X), mm(2.54L * (1400 % 60)));
    EXPECT_EQ(mm(b.points[1].Y), mm(2.54L * (1400 / 60)));
    EXPECT_EQ(mm(b.sizes[200]), "1.000");
    EXPECT_TRUE(b.log.contains(QString::fromUtf8("Only the holes of Ø1.00 loaded: 200 of 1601")));
    EXPECT_EQ(b.recordSize, "1.00");
    ASSERT_NE(load.record, nullptr);
    EXPECT_TRUE(load.record->path().endsWith("-1.00.JOB")) << load.record->path().toStdString();
}

// No size has few enough holes: the operator is told to split the file.
TEST(CadReading, BeyondTheTableWithNoSizeThatFits) {
    QByteArray text = "M48\nMETRIC,TZ,000.000\nT1C0.800\n%\nT1\n";
    for (int i = 0; i < 1501; ++i)
        text += "X" + QByteArray::number(2540 * (i % 60)) + "Y" +
                QByteArray::number(2540 * (i / 60)) + "\n";
    LoaderRig rig;
    const BoardLoad load = rig.load(text, "big.drl");
    EXPECT_EQ(rig.dialogs.messages,
              QStringList{"BIG.DRL has 1501 holes, more than the 1500 the drill table holds.\n"
                          "No drill size has 1500 holes or fewer: split the file with "
                          "quorvandel-prep --per-tool."});
    EXPECT_TRUE(rig.dialogs.choices.isEmpty());
    EXPECT_FALSE(load.loaded);
    EXPECT_FALSE(load.cancelled);
    EXPECT_TRUE(rig.shown.empty());
}
