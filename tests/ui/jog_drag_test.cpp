// A continuous jog ended by dragging the pointer off the arrow, with the mouse
// events going through the window, as the window system delivers them: there
// Qt grabs the mouse for the pressed widget, sends it the moves even outside
// it and no leave event before the release.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>

#include "jog_rig.h"

using namespace qv;
using namespace qv::test;

TEST(JogDrag, DraggingOffTheArrowEndsTheContinuousJog) {
    JogRig rig({}, JogRig::Window::Shown);
    TForm1& f = rig.f();
    ASSERT_TRUE(f.CNCConnected);
    f.rbJOG0010->click();
    TShape* arrow = f.btJOG_XUP;
    ASSERT_EQ(arrow->brushColor(), clWhite);
    const QPoint inside(2, arrow->height() / 2);
    const QPoint outside(arrow->width() + 20, arrow->height() / 2);
    ASSERT_TRUE(f.rect().contains(arrow->mapTo(&f, outside)));  // still over the window

    bool onAfterMoveInside = false;
    TColor afterDrag = clNone;
    rig.afterLines(3, [&] {
        QTest::mouseMove(arrow, inside);
        onAfterMoveInside = f.JogContinuous;
        QTest::mouseMove(arrow, outside);
        afterDrag = arrow->brushColor();
    });
    rig.press(arrow, Qt::RightButton);  // the jog runs inside the press
    const QStringList moves{"G90F400G0X1.000Y0.000", "G90F400G0X2.000Y0.000",
                            "G90F400G0X3.000Y0.000"};
    EXPECT_EQ(rig.serial.lines(), moves);
    EXPECT_TRUE(onAfterMoveInside);
    EXPECT_EQ(afterDrag, clWhite);
    EXPECT_FALSE(f.JogContinuous);
    EXPECT_EQ(arrow->brushColor(), clWhite);

    // Dragged back over the arrow and released there: nothing more moves.
    QTest::mouseMove(arrow, inside);
    QTest::mouseRelease(arrow, Qt::RightButton, {}, inside);
    EXPECT_EQ(rig.serial.lines(), moves);
    EXPECT_EQ(arrow->brushColor(), clWhite);
}
