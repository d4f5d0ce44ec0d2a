// A continuous jog ended by dragging the pointer off the arrow, with the mouse
// events going through the window, as the window system delivers them: there
// Qt grabs the mouse for the pressed widget, sends it the moves even outside
// it and no leave event before the release. The events go to the window
// (QWindow), not to the widget: only that path runs Qt's grab.
#include <gtest/gtest.h>

#include "jog_panel_rig.h"

using namespace qv;
using namespace qv::test;

TEST(JogDrag, DraggingOffTheArrowEndsTheContinuousJog) {
    JogPanelRig rig({}, JogPanelRig::Window::Shown);
    TForm1& f = rig.f();
    ASSERT_TRUE(f.CNCConnected);
    f.rbJOG0010->click();
    TShape* arrow = f.btJOG_XUP;
    ASSERT_EQ(arrow->brushColor(), clWhite);
    const QPoint inside(2, arrow->height() / 2);
    const QPoint outside(arrow->width() + 20, arrow->height() / 2);
    ASSERT_TRUE(f.rect().contains(arrow->mapTo(&f, outside)));  // still over the window
    QWindow* window = f.windowHandle();
    ASSERT_NE(window, nullptr);
    const auto at = [&](QPoint p) { return arrow->mapTo(&f, p); };

    bool onAfterMoveInside = false;
    TColor afterDrag = clNone;
    rig.afterLines(3, [&] {
        QTest::mouseMove(window, at(inside));
        onAfterMoveInside = f.JogContinuous;
        QTest::mouseMove(window, at(outside));
        afterDrag = arrow->brushColor();
    });
    QTest::mousePress(window, Qt::RightButton, {}, at(inside));  // the jog runs inside the press
    const QStringList moves{"G90F400G0X1.000Y0.000", "G90F400G0X2.000Y0.000",
                            "G90F400G0X3.000Y0.000"};
    EXPECT_EQ(rig.serial.lines(), moves);
    EXPECT_TRUE(onAfterMoveInside);
    EXPECT_EQ(afterDrag, clWhite);
    EXPECT_FALSE(f.JogContinuous);
    EXPECT_EQ(arrow->brushColor(), clWhite);

    // Dragged back over the arrow and released there: nothing more moves.
    QTest::mouseMove(window, at(inside));
    QTest::mouseRelease(window, Qt::RightButton, {}, at(inside));
    EXPECT_EQ(rig.serial.lines(), moves);
    EXPECT_EQ(arrow->brushColor(), clWhite);
}
