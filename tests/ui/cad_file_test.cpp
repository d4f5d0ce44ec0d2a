// Drill files of other CAD programs opened with FILE on the window: the size
// of the next job chosen, and the size choice as the board's sizes call for
// it. How the library reads them, and what the operator is asked, is tested
// on the loader (tests/board).
#include <gtest/gtest.h>

#include <QTest>

#include "core/drill_sizes.h"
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

// The outline a hole of another drill size shows.
const char* const kOutlinePicture[5] = {"CCCCC", "C...C", "C...C", "C...C", "CCCCC"};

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

// A plain file without tool sizes has no sizes: no choice, the log as tall
// as ever. A file of one size shows it, with nothing to choose.
TEST_F(CadFile, SizeChoiceAsTheBoardsSizesCallForIt) {
    const struct {
        const char* name;
        QByteArray file;
        bool shown;
        QStringList items;
        int logHeight;
    } cases[] = {
        {"plain", "M48\r\n%\r\nX10.16Y5.08\r\n", false, {}, 288},
        // Decimal millimetres as KiCad writes them, read by the plain reader;
        // the sizes of its tools as the library reads them.
        {"decimal with tools", "M48\nMETRIC\nT1C0.800\n%\nT1\nX10.16Y5.08\nX12.7Y5.08\nM30\n",
         true, {QString::fromUtf8("Ø0.80 mm: 2 holes")}, 262},
        {"one size", "M48\nMETRIC,TZ,000.000\nT1C0.800\n%\nT1\nX2540Y2540\nX5080Y5080\nM30\n",
         true, {QString::fromUtf8("Ø0.80 mm: 2 holes")}, 262},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(kEagle);
        load(c.file);
        ASSERT_EQ(f.DrillCount, c.name == std::string("plain") ? 1 : 2);
        EXPECT_EQ(f.cbDrillSize->isHidden(), !c.shown);
        EXPECT_EQ(f.lbDrillSize->isHidden(), !c.shown);
        EXPECT_FALSE(f.cbDrillSize->isEnabled());
        if (c.shown) {
            EXPECT_EQ(comboItems(f), c.items);
        }
        EXPECT_EQ(f.Memo1->height(), c.logHeight);
        EXPECT_EQ(f.JobDrillSize, 0);
        EXPECT_EQ(f.DrillSizes[1], c.shown ? Real(0.8) : Real(0));
    }
}
