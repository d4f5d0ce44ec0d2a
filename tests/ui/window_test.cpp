// The window as laid out: caption, size, and the start state of the controls.
#include <gtest/gtest.h>

#include "support/rig.h"

using namespace qv;
using namespace qv::test;

TEST(Window, CaptionSizeAndStartState) {
    Rig rig;
    TForm1& f = rig.f();
    EXPECT_EQ(f.windowTitle().toStdString(), "QUORVANDEL v0.1     CNC-1610 PCB-DRILL CONTROLLER");
    EXPECT_EQ(f.size(), QSize(799, 600));
    EXPECT_EQ(f.pnSTATUS1->caption().toStdString(), "No File Loaded");
    EXPECT_EQ(f.pnSTATUS1->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clRed);
    EXPECT_EQ(f.pnSTATUS2->caption().toStdString(), "CNC NOT CONNECTED");
    EXPECT_FALSE(f.pnSTATUS2->frameColor().has_value());
    EXPECT_EQ(f.pnRUN->color(), clGreen);
    EXPECT_EQ(f.pnPAUSE->color(), clOrange);
    EXPECT_EQ(f.pnSTOP->color(), clRed);
    EXPECT_EQ(f.btRunJob->text().toStdString(), "RUN");
    EXPECT_FALSE(f.liNEXTDRILL->isEnabled());
    EXPECT_TRUE(f.cbAutoCorrect->isChecked());
    EXPECT_TRUE(f.cbBeep->isChecked());
    EXPECT_TRUE(f.rbJOGG0001->isChecked());
    EXPECT_EQ(f.Platine->size(), QSize(508, 355));
    EXPECT_EQ(f.Timer1->interval(), 2000);
}
