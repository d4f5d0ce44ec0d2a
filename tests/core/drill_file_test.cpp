// FILE's board on the window: the table, the list, the status panels, the
// log and the board view as the loader gives them (what the loader reads, and
// when it asks, is tested in tests/board without a window, and so is what a
// new board clears of the shared state and what it replaces there).
#include <gtest/gtest.h>

#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

QStringList listEntries(const TForm1& f) {
    QStringList out;
    for (int i = 0; i < f.liNEXTDRILL->count(); ++i) out << f.liNEXTDRILL->item(i)->text();
    return out;
}

}  // namespace

TEST(DrillFile, LoadFillsTableListPanelsAndLog) {
    Rig rig;
    TForm1& f = rig.f();
    const QString path = rig.path("board.drl");
    writeFile(path,
              "M48\r\n;comment\r\nT01C0.800\r\n%\r\nT01\r\nX10.16Y5.08\r\nX0Y0\r\n"
              "X-5.5Y-2\r\n\r\nM30\r\n");
    f.HoverDrill = 3;
    f.NextDrill = 9;
    f.LoadFile(path);

    EXPECT_EQ(f.LogLines(),
              (QStringList{"File: BOARD.DRL", "3 Drills found", "PCB-Graphics: 120dpi"}));
    ASSERT_EQ(f.DrillCount, 3);
    EXPECT_EQ(f.DrillPoints[1].X, 10.16L);
    EXPECT_EQ(f.DrillPoints[1].Y, 5.08L);
    EXPECT_EQ(f.DrillPoints[3].X, -5.5L);
    EXPECT_EQ(f.DrillPoints[3].Y, -2.0L);
    EXPECT_EQ(f.DrillFlags[1], 0);
    EXPECT_EQ(f.DrillFlags[2], dfOrigin);
    EXPECT_EQ(f.DrillFlags[3], 0);
    EXPECT_EQ(listEntries(f), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(f.liNEXTDRILL->isEnabled());
    EXPECT_EQ(f.NextDrill, 1);
    EXPECT_EQ(f.HoverDrill, 0);
    EXPECT_EQ(f.GraphScale, 12);
    EXPECT_EQ(f.DrillFileName, path);
    EXPECT_EQ(f.pnSTATUS1->caption(), "BOARD.DRL");
    EXPECT_EQ(f.pnSTATUS1->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clBlue);
    EXPECT_EQ(f.pnSTATUS2->caption().toStdString(), "CNC NOT CONNECTED!");
    EXPECT_EQ(f.pnSTATUS2->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS2->frameColor(), clWhite);
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clRed);
    EXPECT_TRUE(f.lbLOGO->text().isEmpty());
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
}

TEST(DrillFile, MissingFileKeepsNameAndStatusButClearsTheRest) {
    Rig rig;
    TForm1& f = rig.f();
    writeFile(rig.path("good.drl"), "X10.16Y5.08\nX20Y20\n");
    f.LoadFile(rig.path("good.drl"));
    f.NextDrill = 2;
    f.GraphScale = 8;
    f.lbSizeerr->setText("SizeError: 1.0");
    f.shSizeWarning->setBrushColor(clRed);
    f.shSizeWarning->setPenColor(clRed);
    f.LoadFile(rig.path("missing.drl"));

    EXPECT_EQ(rig.dialogs.messages, QStringList{"No such file or directory"});
    EXPECT_EQ(f.DrillFileName, rig.path("good.drl"));
    EXPECT_EQ(f.pnSTATUS1->caption(), "GOOD.DRL");
    EXPECT_EQ(f.pnSTATUS2->caption().toStdString(), "CNC NOT CONNECTED!");
    EXPECT_EQ(f.DrillCount, 0);
    EXPECT_EQ(f.NextDrill, 1);  // with the emptied table
    EXPECT_EQ(f.HoverDrill, 0);
    EXPECT_EQ(f.GraphScale, 12);
    EXPECT_TRUE(f.LogLines().isEmpty());
    EXPECT_EQ(f.liNEXTDRILL->count(), 0);
    EXPECT_TRUE(f.lbSizeerr->text().isEmpty());
    EXPECT_EQ(f.shSizeWarning->brushColor(), clSilver);
    EXPECT_EQ(f.shSizeWarning->penColor(), clSilver);
    // The board is olive all over: the old holes are gone.
    QImage olive(f.Platine->image().size(), QImage::Format_RGB32);
    olive.fill(QColor::fromRgb(toRgb(clOlive)));
    EXPECT_EQ(f.Platine->image(), olive);
}

TEST(DrillFile, ConnectedStatusNamesThePort) {
    Rig rig;
    TForm1& f = rig.f();
    f.CNCConnected = true;
    f.LazSerial1.setDevice("COM3");
    writeFile(rig.path("b.drl"), "X1Y1\n");
    f.LoadFile(rig.path("b.drl"));
    EXPECT_EQ(f.pnSTATUS2->caption().toStdString(), "Connected to COM3:");
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clBlue);
    EXPECT_EQ(f.pnSTATUS2->color(), clWhite);
}


