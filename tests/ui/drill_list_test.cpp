// The drill list: label texts and colours, choosing the next drill, ignoring
// drills with the right button and the blank key.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <utility>

#include "marker_check.h"
#include "support/rig.h"
#include "ui/drill_label.h"

using namespace qv;
using namespace qv::test;

TEST(DrillLabel, TextIsRightAlignedInEightCharacters) {
    const struct {
        Real value;
        const char* text;
    } cases[] = {
        {12.3456L, "X:  12.346"}, {1234.5L, "X:1234.500"},   {0, "X:   0.000"},
        {-4, "X:  -4.000"},       {-1234.5L, "X:-1234.500"}, {12345.6789L, "X:12345.679"},
    };
    for (const auto& c : cases) EXPECT_EQ(positionLabelText("X:", c.value).toStdString(), c.text);
}

TEST(DrillLabel, ColourByFlags) {
    EXPECT_EQ(positionLabelColor(0), clYellow);
    EXPECT_EQ(positionLabelColor(dfOrigin | dfRefPoint | dfDouble), clYellow);
    EXPECT_EQ(positionLabelColor(dfDrilled), clGreen);
    EXPECT_EQ(positionLabelColor(dfIgnored), clGray);
    EXPECT_EQ(positionLabelColor(dfIgnored | dfDrilled), clGray);
}

TEST(DrillLabel, DrillNumberOfAnEntry) {
    EXPECT_EQ(drillNumberFromText("7", 10), 7);
    EXPECT_EQ(drillNumberFromText("10", 10), 10);
    for (const char* bad : {"", "0", "11", "-1", " 7", "7a", "abc", "99999999999"})
        EXPECT_FALSE(drillNumberFromText(bad, 10).has_value()) << bad;
    EXPECT_FALSE(drillNumberFromText("1501", 2000).has_value());  // past the table
}

namespace {

// Drill k at X = 2.54 k, Y = 5.08: pixel (4 + 12 k, 327).
struct DrillList : ::testing::Test {
    Rig rig;
    TForm1& f = rig.f();
    void SetUp() override {
        // Shown first: the first activation runs the start-up sequence,
        // which empties the drill table.
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QByteArray text;
        for (int k = 1; k <= 8; ++k) text += "X" + QByteArray::number(2.54 * k, 'f', 2) + "Y5.08\n";
        text += "X1234.5Y-7.25\n";  // drill 9
        writeFile(rig.path("b.drl"), text);
        f.LoadFile(rig.path("b.drl"));
        f.GraphScale = 12;  // keep the small scale for the pixel checks
        f.ClearBoard();
        f.ShowDrillpoints();
    }
    QPoint entry(int row) {
        return f.liNEXTDRILL->visualItemRect(f.liNEXTDRILL->item(row)).center();
    }
    void clickEntry(int row, Qt::MouseButton b) {
        f.liNEXTDRILL->scrollToItem(f.liNEXTDRILL->item(row));
        QTest::mouseClick(f.liNEXTDRILL->viewport(), b, {}, entry(row));
    }
    QColor labelColour() { return f.lbXPosition->palette().color(QPalette::WindowText); }
    const QImage& img() { return f.Platine->image(); }
    static QPoint at(int k) { return QPoint(4 + 12 * k, 327); }
};

}  // namespace

TEST_F(DrillList, LeftClickChoosesAndMarksTheDrill) {
    clickEntry(2, Qt::LeftButton);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 2);
    EXPECT_EQ(f.NextDrill, 3);
    EXPECT_EQ(f.lbXPosition->text().toStdString(), "X:   7.620");
    EXPECT_EQ(f.lbYPosition->text().toStdString(), "Y:   5.080");
    EXPECT_EQ(labelColour(), toQColor(clYellow));
    expectMarker(img(), at(3).x(), at(3).y(), kCrossBoxPicture, clRed, clOlive);
    expectMarker(img(), at(2).x(), at(2).y(), kCrossPicture, clYellow, clOlive);
}

TEST_F(DrillList, SelectionShowsCoordinatesAndStateColour) {
    f.DrillFlags[9] = dfDrilled;
    f.liNEXTDRILL->selectAndScrollToTop(8);
    EXPECT_EQ(f.lbXPosition->text().toStdString(), "X:1234.500");
    EXPECT_EQ(f.lbYPosition->text().toStdString(), "Y:  -7.250");
    EXPECT_EQ(labelColour(), toQColor(clGreen));
    EXPECT_EQ(f.lbYPosition->palette().color(QPalette::WindowText), toQColor(clGreen));
    f.DrillFlags[1] = dfDrilled | dfIgnored;
    f.liNEXTDRILL->selectAndScrollToTop(0);
    EXPECT_EQ(labelColour(), toQColor(clGray));
}

TEST_F(DrillList, RightClickActsOnTheSelectedEntry) {
    f.liNEXTDRILL->selectAndScrollToTop(1);  // drill 2
    f.NextDrill = 5;
    clickEntry(3, Qt::RightButton);
    EXPECT_EQ(f.DrillFlags[2], dfIgnored);
    EXPECT_EQ(f.DrillFlags[4], 0);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 1);
    EXPECT_EQ(f.NextDrill, 5);
    expectMarker(img(), at(2).x(), at(2).y(), kCrossBoxPicture, clBlack, clOlive);
    clickEntry(3, Qt::RightButton);
    EXPECT_EQ(f.DrillFlags[2], 0);
    // The yellow cross is drawn over the black marker without clearing: the
    // black square outline stays until the board is next cleared.
    const char* const crossOverBlack[5] = {"KKCKK", "K.C.K", "CCKCC", "K.C.K", "KKCKK"};
    expectMarker(img(), at(2).x(), at(2).y(), crossOverBlack, clYellow, clOlive);
}

TEST_F(DrillList, BlankTogglesIgnoreOfTheSelectedDrill) {
    f.liNEXTDRILL->selectAndScrollToTop(4);  // drill 5
    f.liNEXTDRILL->setFocus();
    f.DrillFlags[5] = dfDrilled;
    QTest::keyClick(f.liNEXTDRILL, Qt::Key_Space);
    EXPECT_EQ(f.DrillFlags[5], dfDrilled | dfIgnored);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 4);
    expectMarker(img(), at(5).x(), at(5).y(), kCrossBoxPicture, clBlack, clOlive);
    QTest::keyClick(f.liNEXTDRILL, Qt::Key_Space);
    EXPECT_EQ(f.DrillFlags[5], dfDrilled);
    QTest::keyClick(f.liNEXTDRILL, Qt::Key_A);
    EXPECT_EQ(f.DrillFlags[5], dfDrilled);
}

TEST_F(DrillList, NothingSelectedDoesNothing) {
    const QImage before = img();
    f.NextDrill = 4;
    f.liNEXTDRILLMouseDown(Qt::RightButton);
    f.liNEXTDRILLKeyPress(QLatin1Char(' '));
    f.liNEXTDRILLClick();
    f.liNEXTDRILLSelectionChange();
    EXPECT_EQ(f.NextDrill, 4);
    EXPECT_EQ(img(), before);
    EXPECT_EQ(f.lbXPosition->text().toStdString(), "X:----.---");
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(f.DrillFlags[k], 0);
}

namespace {

// A quick pair of clicks as Qt hands it to a widget: the second press comes
// as a double click.
void sendDoubleClick(QWidget* w, Qt::MouseButton b, QPoint pos) {
    const QPointF local(pos), global(w->mapToGlobal(pos));
    for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(b)},
                                        {QEvent::MouseButtonRelease, Qt::MouseButtons()},
                                        {QEvent::MouseButtonDblClick, Qt::MouseButtons(b)},
                                        {QEvent::MouseButtonRelease, Qt::MouseButtons()}}) {
        QMouseEvent e(type, local, global, b, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

}  // namespace

// Two quick right clicks toggle ignore twice, the flags end as they were,
// whether the window system delivers them or they come straight to the list.
// A quick pair of left clicks chooses the entry as one click does.
TEST_F(DrillList, QuickDoubleClicksActTwice) {
    clickEntry(1, Qt::LeftButton);  // drill 2 is chosen and selected
    ASSERT_EQ(f.NextDrill, 2);
    const QPoint inWindow = f.liNEXTDRILL->viewport()->mapTo(&f, entry(1));
    QTest::mouseDClick(f.windowHandle(), Qt::RightButton, {}, inWindow);
    EXPECT_EQ(f.DrillFlags[2], 0);
    QTest::mouseClick(f.windowHandle(), Qt::RightButton, {}, inWindow);
    EXPECT_EQ(f.DrillFlags[2], dfIgnored);
    sendDoubleClick(f.liNEXTDRILL->viewport(), Qt::RightButton, entry(1));
    EXPECT_EQ(f.DrillFlags[2], dfIgnored);
    expectMarker(img(), at(2).x(), at(2).y(), kCrossBoxPicture, clBlack, clOlive);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 1);

    f.liNEXTDRILL->scrollToItem(f.liNEXTDRILL->item(2));
    sendDoubleClick(f.liNEXTDRILL->viewport(), Qt::LeftButton, entry(2));
    EXPECT_EQ(f.NextDrill, 3);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 2);
    expectMarker(img(), at(3).x(), at(3).y(), kCrossBoxPicture, clRed, clOlive);
    f.liNEXTDRILL->scrollToItem(f.liNEXTDRILL->item(3));
    QTest::mouseDClick(f.windowHandle(), Qt::LeftButton, {},
                       f.liNEXTDRILL->viewport()->mapTo(&f, entry(3)));
    EXPECT_EQ(f.NextDrill, 4);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 3);
}
