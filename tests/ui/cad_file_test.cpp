// Drill files of other CAD programs opened with FILE: read by the drill-file
// library, asked about where the format was guessed, cut to one drill size
// where the table is too small, and the size of the next job chosen.
#include <gtest/gtest.h>

#include <QTest>

#include "core/drill_sizes.h"
#include "core/text.h"
#include "board/cad_reading.h"
#include "marker_check.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// Eagle 9: millimetres with three decimals and the leading zeros left out.
// Holes 1 and 2 of 0.8 mm, hole 3 of 3.2 mm, at the pixels (16, 339),
// (28, 327) and (64, 327) of the small board.
const QByteArray kEagle =
    "M48\n;GenerationSoftware,Autodesk,EAGLE,9.6.2*%\nFMAT,2\nICI,OFF\nMETRIC,TZ,000.000\n"
    "T1C0.800\nT2C3.200\n%\nG90\nM71\nT1\nX2540Y2540\nX5080Y5080\nT2\nX12700Y5080\nM30\n";
const QPoint kEaglePixel[4] = {{}, {16, 339}, {28, 327}, {64, 327}};

// The same three holes in inches, 2:4, leading zeros left out.
const QByteArray kInch = "M48\nINCH,TZ\n;FILE_FORMAT=2:4\nT1C0.0315\nT2C0.1260\n%\nT1\n"
                         "X1000Y1000\nX2000Y2000\nT2\nX5000Y2000\nM30\n";

// The outline a hole of another drill size shows.
const char* const kOutlinePicture[5] = {"CCCCC", "C...C", "C...C", "C...C", "CCCCC"};

QString mm(Real v) {
    return formatFixed(v, 3);
}

QStringList comboItems(const TForm1& f) {
    QStringList out;
    for (int i = 0; i < f.cbDrillSize->count(); ++i) out << f.cbDrillSize->itemText(i);
    return out;
}

struct CadFile : ::testing::Test {
    Rig rig;
    TForm1& f = rig.f();
    QString load(const QByteArray& bytes, const QString& name = "board.drl") {
        writeFile(rig.path(name), bytes);
        f.LoadFile(rig.path(name));
        return rig.path(name);
    }
    // The operator picks entry `index` of the size choice.
    void chooseSize(int index) {
        f.cbDrillSize->setCurrentIndex(index);
        emit f.cbDrillSize->activated(index);
    }
};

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
    const DrillTable& points = all.points;
    const DrillSizeTable& sizes = all.sizes;
    const DrillFlagTable& flags = all.flags;
    const char* const want[5][3] = {{"2.540", "2.540", "0.800"},
                                    {"5.080", "5.080", "0.800"},
                                    {"12.700", "5.080", "3.200"},
                                    {"0.000", "0.000", "3.200"},
                                    {"203.200", "1.000", "3.200"}};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(mm(points[std::size_t(k)].X), want[k - 1][0]);
        EXPECT_EQ(mm(points[std::size_t(k)].Y), want[k - 1][1]);
        EXPECT_EQ(mm(sizes[std::size_t(k)]), want[k - 1][2]);
        EXPECT_EQ(flags[std::size_t(k)], k == 4 ? dfOrigin : 0);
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
TEST_F(CadFile, DeclaredFormatsLoadInPlaceAndTheLogSaysHow) {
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
        load(c.bytes, c.name);
        ASSERT_EQ(f.DrillCount, 3);
        for (int k = 1; k <= 3; ++k) {
            const QPoint want = kEaglePixel[k];
            expectMarker(f.Platine->image(), want.x(), want.y(), kCrossPicture, clYellow, clOlive);
        }
        EXPECT_EQ(mm(f.DrillPoints[3].X), "12.700");
        EXPECT_EQ(mm(f.DrillPoints[3].Y), "5.080");
        const QStringList log = f.LogLines();
        EXPECT_EQ(log.first(), "File: " + upperAscii(c.name));
        EXPECT_TRUE(log.contains(c.units)) << log.join('\n').toStdString();
        EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"3 Drills found", "PCB-Graphics: 120dpi"}));
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_EQ(f.NextDrill, 1);
    }
}

// A file that does not say how its numbers are written: the operator is
// shown the reading with its board and the runner-up, and nothing is loaded
// unless he says "Use it".
TEST_F(CadFile, GuessedFormatIsUsedOnlyWhenTheOperatorSaysSo) {
    const QString good = load("X1.0Y1.0\n", "good.drl");
    QFile mixtape(QStringLiteral(QV_TEST_DATA "/prep/mixtape.txt"));
    ASSERT_TRUE(mixtape.open(QIODevice::ReadOnly));
    const QByteArray guessed = mixtape.readAll();

    rig.dialogs.answerYes = false;
    load(guessed, "mixtape.txt");
    ASSERT_EQ(rig.dialogs.questions.size(), 1);
    const QStringList q = rig.dialogs.questions.first();
    EXPECT_EQ(q.mid(1), (QStringList{"Use it", "Cancel"}));
    EXPECT_TRUE(q[0].contains("\n\nRead as inch, ")) << q[0].toStdString();
    EXPECT_TRUE(q[0].contains(" mm\nor else as ")) << q[0].toStdString();
    // As a file that failed to open: nothing loaded, the last name stays.
    EXPECT_EQ(f.DrillCount, 0);
    EXPECT_EQ(f.liNEXTDRILL->count(), 0);
    EXPECT_TRUE(f.LogLines().isEmpty());
    EXPECT_EQ(f.DrillFileName, good);
    EXPECT_EQ(f.pnSTATUS1->caption(), "GOOD.DRL");

    rig.dialogs.answerYes = true;
    load(guessed, "mixtape.txt");
    EXPECT_EQ(f.DrillCount, 85);
    EXPECT_EQ(f.DrillFileName, rig.path("mixtape.txt"));
    EXPECT_TRUE(f.LogLines().filter("Reading confirmed: inch, ").size() == 1)
        << f.LogLines().join('\n').toStdString();
}

// Nothing usable in the file: the operator is told why, and nothing is loaded.
TEST_F(CadFile, RefusedFileSaysWhy) {
    load("M48\nINCH,TZ\nT1C0.032\n%\nM30\n", "none.drl");
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    EXPECT_TRUE(rig.dialogs.messages[0].startsWith("NONE.DRL: no holes found in the file"))
        << rig.dialogs.messages[0].toStdString();
    EXPECT_TRUE(rig.dialogs.questions.isEmpty());
    EXPECT_EQ(f.DrillCount, 0);
    EXPECT_TRUE(f.LogLines().isEmpty());
}

// More holes than the table holds: the sizes whose holes fit are offered,
// and the one chosen is loaded whole; cancel loads nothing.
TEST_F(CadFile, BeyondTheTableOneDrillSizeIsOffered) {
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
    rig.dialogs.choice = -1;
    load(text, "big.drl");
    ASSERT_EQ(rig.dialogs.choices.size(), 1);
    EXPECT_EQ(rig.dialogs.choices[0],
              (QStringList{"BIG.DRL has 1601 holes, more than the 1500 the drill table holds.\n"
                           "Load the holes of one drill size:",
                           "Cancel", QString::fromUtf8("Ø0.80 mm: 1400 holes"),
                           QString::fromUtf8("Ø1.00 mm: 200 holes"),
                           QString::fromUtf8("Ø1.20 mm: 1 hole")}));
    EXPECT_EQ(f.DrillCount, 0);

    rig.dialogs.choice = 1;
    load(text, "big.drl");
    ASSERT_EQ(f.DrillCount, 200);
    EXPECT_EQ(mm(f.DrillPoints[1].X), mm(2.54L * (1400 % 60)));
    EXPECT_EQ(mm(f.DrillPoints[1].Y), mm(2.54L * (1400 / 60)));
    EXPECT_EQ(mm(f.DrillSizes[200]), "1.000");
    EXPECT_TRUE(f.LogLines().contains(QString::fromUtf8("Only the holes of Ø1.00 loaded: 200 of 1601")));
    EXPECT_TRUE(f.cbDrillSize->isHidden() == false);
    EXPECT_FALSE(f.cbDrillSize->isEnabled());  // one size: nothing to choose
}

// The size of the next job: the holes of the others flagged and drawn as an
// outline, the next hole the first of the size still to drill, and what was
// drilled stays drilled.
TEST_F(CadFile, ChosenDrillSizeLeavesTheOthersOutOfTheJob) {
    load(kEagle);
    EXPECT_FALSE(f.cbDrillSize->isHidden());
    EXPECT_EQ(f.Memo1->height(), 262);
    EXPECT_EQ(comboItems(f), (QStringList{"all sizes: 3 holes", QString::fromUtf8("Ø0.80 mm: 2 holes"),
                                          QString::fromUtf8("Ø3.20 mm: 1 hole")}));

    chooseSize(2);
    EXPECT_EQ(f.JobDrillSize, Real(3.2));
    EXPECT_EQ(f.DrillFlags[1], dfOtherSize);
    EXPECT_EQ(f.DrillFlags[2], dfOtherSize);
    EXPECT_EQ(f.DrillFlags[3], 0);
    EXPECT_EQ(f.NextDrill, 3);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 2);
    const QImage& img = f.Platine->image();
    expectMarker(img, 16, 339, kOutlinePicture, clGray, clOlive);
    expectMarker(img, 28, 327, kOutlinePicture, clGray, clOlive);
    expectMarker(img, 64, 327, kCrossBoxPicture, clRed, clOlive);  // the next hole
    EXPECT_TRUE(f.LogLines().contains(QString::fromUtf8("Drill size: Ø3.20 mm: 1 hole")));

    // The pointer over hole 1: its size beside its position, pale.
    f.PlatineMouseMove(kEaglePixel[1].x(), kEaglePixel[1].y());
    ASSERT_EQ(f.HoverDrill, 1);
    EXPECT_EQ(f.lbDrillSize->text(), QString::fromUtf8("Ø0.80"));
    EXPECT_EQ(f.lbDrillSize->palette().color(QPalette::WindowText), toQColor(clWhite));

    f.DrillFlags[3] |= dfDrilled;  // the 3.2 mm bit has done its hole
    chooseSize(1);
    EXPECT_EQ(f.DrillFlags[1], 0);
    EXPECT_EQ(f.DrillFlags[3], dfDrilled | dfOtherSize);
    EXPECT_EQ(f.NextDrill, 1);
    f.ClearBoard();
    f.ShowDrillpoints();
    expectMarker(f.Platine->image(), 64, 327, kCrossBoxPicture, clLime, clOlive);
}

// A plain file has no sizes: no choice, the log as tall as ever.
TEST_F(CadFile, PlainFileShowsNoSizeChoice) {
    load(kEagle);
    load("M48\r\nT01C0.8\r\n%\r\nT01\r\nX10.16Y5.08\r\n");
    EXPECT_TRUE(f.cbDrillSize->isHidden());
    EXPECT_TRUE(f.lbDrillSize->isHidden());
    EXPECT_EQ(f.Memo1->height(), 288);
    EXPECT_EQ(f.JobDrillSize, 0);
    EXPECT_EQ(f.DrillSizes[1], 0);
}
