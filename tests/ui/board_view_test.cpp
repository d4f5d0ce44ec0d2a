// The board view in the window: the board as loaded, the hover ring, leaving
// the view, and the operator's clicks on the board. Which marker a hole's
// flags call for and where the ring goes are tested on the pure functions
// (board_drawing_test.cpp, board_geometry_test.cpp).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "marker_check.h"
#include "support/rig.h"
#include "ui/board_geometry.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drills 1..4 at the pixels (52, 327), (64, 327), (100, 303), (52, 303) for scale 12.
const char* const kFourHoles = "X10.16Y5.08\nX12.7Y5.08\nX20.32Y10.16\nX10.16Y10.16\n";
const QPoint kPixel[5] = {{}, {52, 327}, {64, 327}, {100, 303}, {52, 303}};

struct BoardFixture : ::testing::Test {
    Rig rig;
    TForm1& f = rig.f();
    const QImage& img() { return f.Platine->image(); }
    void load(const char* text) {
        writeFile(rig.path("b.drl"), text);
        f.LoadFile(rig.path("b.drl"));
    }
};

}  // namespace

TEST_F(BoardFixture, OriginDrillIsCentredOnPixel4_351) {
    load("X0Y0\n");
    expectMarker(img(), 4, 351, kCrossBoxPicture, clWhite, clOlive);
}

// The hover ring's wiring: where it goes is hoverDrillAt's (its table is in
// the board geometry's tests); here the ring shows, moves and stays one ring.
TEST_F(BoardFixture, TieGoesToTheLowerNumberAndTheRingMoves) {
    load("X2.54Y5.08\nX1.27Y5.08\n");  // drill 1 at (16, 327), drill 2 left of it at (10, 327)
    f.PlatineMouseMove(13, 327);       // 3 pixels from both
    EXPECT_EQ(f.HoverDrill, 1);
    f.PlatineMouseMove(9, 327);  // the ring moves to drill 2
    EXPECT_EQ(f.HoverDrill, 2);
    f.PlatineMouseMove(300, 100);  // empty board: the ring stays
    EXPECT_EQ(f.HoverDrill, 2);
    // Exactly one ring, at drill 2: taking it off gives the plain board.
    QImage unringed = img();
    drawHoverRing(unringed, 10, 327, 12);
    f.ClearBoard();
    f.ShowDrillpoints();
    EXPECT_EQ(unringed, img());
}

TEST_F(BoardFixture, LeavingRemovesTheRingAndMarksTheNextDrill) {
    load(kFourHoles);
    f.NextDrill = 3;
    f.PlatineMouseMove(52, 327);
    ASSERT_EQ(f.HoverDrill, 1);
    f.PlatineMouseLeave();
    EXPECT_EQ(f.HoverDrill, 0);
    expectMarker(img(), 52, 327, kCrossPicture, clYellow, clOlive);  // no ring left
    expectMarker(img(), 100, 303, kCrossBoxPicture, clRed, clOlive);
}

TEST_F(BoardFixture, LeavingAfterAFinishedJobMarksNoHole) {
    load(kFourHoles);
    for (int k = 1; k <= 4; ++k) f.DrillFlags[k] = dfDrilled;
    f.ClearBoard();
    f.ShowDrillpoints();
    const QImage before = img();
    f.NextDrill = f.DrillCount + 1;
    f.DrillPoints[5] = {20.32L, 5.08L};  // whatever an earlier file left there
    f.PlatineMouseMove(100, 303);
    f.PlatineMouseLeave();
    EXPECT_EQ(img(), before);
    f.PlatineMouseUp(Qt::LeftButton);  // no hover drill: nothing
    EXPECT_EQ(img(), before);
}

TEST_F(BoardFixture, MouseDoesNothingWithoutDrills) {
    const QImage before = img();
    f.PlatineMouseMove(4, 351);
    f.PlatineMouseDown(Qt::LeftButton);
    f.PlatineMouseUp(Qt::LeftButton);
    f.PlatineMouseLeave();
    EXPECT_EQ(f.HoverDrill, 0);
    EXPECT_EQ(img(), before);
}

namespace {

struct BoardClicks : BoardFixture {
    void SetUp() override {
        // Shown first: the first activation runs the start-up sequence,
        // which empties the drill table.
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QByteArray text;
        // Twelve holes in a row, 12 pixels apart: drill k at (4 + 12k, 327).
        for (int k = 1; k <= 12; ++k)
            text += "X" + QByteArray::number(2.54 * k, 'f', 2) + "Y5.08\n";
        load(text.constData());
    }
    static QPoint at(int k) { return QPoint(4 + 12 * k, 327); }
};

}  // namespace

TEST_F(BoardClicks, LeftClickChoosesTheNextDrill) {
    QTest::mouseMove(f.Platine, at(7));
    ASSERT_EQ(f.HoverDrill, 7);
    QTest::mouseClick(f.Platine, Qt::LeftButton, {}, at(7));
    EXPECT_EQ(f.NextDrill, 7);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 6);
    EXPECT_EQ(f.liNEXTDRILL->topIndex(), 6);
    EXPECT_EQ(f.lbXPosition->text().toStdString(), "X:  17.780");
    EXPECT_EQ(f.lbYPosition->text().toStdString(), "Y:   5.080");
    EXPECT_EQ(f.lbXPosition->palette().color(QPalette::WindowText), toQColor(clYellow));
    // After the release: the board by flags, the ring, and the red mark on top.
    QImage want = oliveImage();
    for (int k = 1; k <= 12; ++k) drawMarker(want, mkCross, clYellow, at(k).x(), at(k).y());
    drawHoverRing(want, at(7).x(), at(7).y(), 12);
    drawMarker(want, mkCrossBox, clRed, at(7).x(), at(7).y());
    EXPECT_EQ(img(), want);
}

TEST_F(BoardClicks, RightClickTogglesIgnoreAndDrawsNoRedMark) {
    f.NextDrill = 2;
    QTest::mouseMove(f.Platine, at(5));
    QTest::mouseClick(f.Platine, Qt::RightButton, {}, at(5));
    EXPECT_EQ(f.DrillFlags[5], dfIgnored);
    EXPECT_EQ(f.NextDrill, 2);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), -1);
    expectMarker(img(), at(2).x(), at(2).y(), kCrossPicture, clYellow, clOlive);
    QImage plain = img();
    drawHoverRing(plain, at(5).x(), at(5).y(), 12);
    expectMarker(plain, at(5).x(), at(5).y(), kCrossBoxPicture, clBlack, clOlive);
    QTest::mouseClick(f.Platine, Qt::RightButton, {}, at(5));  // and back
    EXPECT_EQ(f.DrillFlags[5], 0);
    plain = img();
    drawHoverRing(plain, at(5).x(), at(5).y(), 12);
    expectMarker(plain, at(5).x(), at(5).y(), kCrossPicture, clYellow, clOlive);
}

namespace {

// The board by the flags of the twelve holes, all still to drill.
QImage plainBoard() {
    QImage want = oliveImage();
    for (int k = 1; k <= 12; ++k) drawMarker(want, mkCross, clYellow, 4 + 12 * k, 327);
    return want;
}

}  // namespace

// A repaint (the view uncovered, a repaint the program asks for) shows the
// board as it was: the red mark of the next drill and the ring stay. Had the
// repaint dropped the ring while HoverDrill stayed set, the next move would
// draw a second ring instead of taking the first away.
TEST_F(BoardClicks, RepaintKeepsTheRedMarkAndTheRing) {
    QTest::mouseMove(f.Platine, at(7));
    QTest::mouseClick(f.Platine, Qt::LeftButton, {}, at(7));
    QImage want = plainBoard();
    drawHoverRing(want, at(7).x(), at(7).y(), 12);
    drawMarker(want, mkCrossBox, clRed, at(7).x(), at(7).y());
    ASSERT_EQ(img(), want);
    // Pixels in which the view as painted differs from `want`.
    const auto shown = [&] {
        const QImage painted = f.Platine->grab().toImage();
        return painted.size() == want.size() ? differingPixels(painted, want) : -1;
    };

    f.PlatinePaint();
    f.Platine->requestRepaint();
    QCoreApplication::processEvents();
    f.Platine->repaint();
    EXPECT_EQ(img(), want);
    EXPECT_EQ(shown(), 0);

    QTest::mouseMove(f.Platine, at(8));
    ASSERT_EQ(f.HoverDrill, 8);
    want = plainBoard();
    drawMarker(want, mkCrossBox, clRed, at(7).x(), at(7).y());
    drawHoverRing(want, at(8).x(), at(8).y(), 12);
    EXPECT_EQ(img(), want);
}

// Two quick right clicks, as the window system delivers them (the second
// press comes as a double click), toggle ignore twice: the flags are as
// before. A quick pair of left clicks chooses the drill as one click does.
TEST_F(BoardClicks, QuickDoubleClicksActTwice) {
    const QPoint inWindow = f.Platine->mapTo(&f, at(5));
    QTest::mouseMove(f.windowHandle(), inWindow);
    ASSERT_EQ(f.HoverDrill, 5);
    QTest::mouseDClick(f.windowHandle(), Qt::RightButton, {}, inWindow);
    EXPECT_EQ(f.DrillFlags[5], 0);
    QTest::mouseClick(f.windowHandle(), Qt::RightButton, {}, inWindow);
    EXPECT_EQ(f.DrillFlags[5], dfIgnored);
    QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_EQ(f.NextDrill, 5);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 4);
}
