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



namespace {

// What the operator sees of the window: enough to tell any change.
struct WindowLook {
    QImage board;
    QStringList log, list;
    int row;
    QString x, y, status1, status2, title, fileName;
    QColor xColour, yColour;
    TColor status1Colour;
    int count, nextDrill, hoverDrill;
    bool operator==(const WindowLook&) const = default;
};

WindowLook lookOf(const TForm1& f) {
    return {f.Platine->image(),
            f.LogLines(),
            listEntries(f),
            f.liNEXTDRILL->currentRow(),
            f.lbXPosition->text(),
            f.lbYPosition->text(),
            f.pnSTATUS1->caption(),
            f.pnSTATUS2->caption(),
            f.windowTitle(),
            f.DrillFileName,
            f.lbXPosition->palette().color(QPalette::WindowText),
            f.lbYPosition->palette().color(QPalette::WindowText),
            f.pnSTATUS1->color(),
            f.DrillCount,
            f.NextDrill,
            f.HoverDrill};
}

const QByteArray kFiveHoles =
    "X2.54Y2.54\r\nX5.08Y5.08\r\nX7.62Y5.08\r\nX10.16Y7.62\r\nX12.7Y5.08\r\n";

// Inch, zeros and digits left for the reader to guess: the operator is asked.
QByteArray guessedFile() {
    QByteArray text = "M48\nM72\nT1C0.0320\nT2C0.0400\n%\nT1\n";
    for (int i = 1; i <= 4; ++i)
        text += "X" + QByteArray::number(1000 * i) + "Y1000\nX" + QByteArray::number(1000 * i) +
                "Y2000\n";
    return text + "T2\nX10000Y5000\nM30\n";
}

// More holes than the table holds: the operator is offered one drill size.
QByteArray beyondTheTable() {
    QByteArray text = "M48\nMETRIC,TZ,000.000\nT1C0.800\nT2C1.000\n%\nT1\n";
    for (int i = 0; i < 1501; ++i) {
        if (i == 1500) text += "T2\n";
        text += "X" + QByteArray::number(2540 * (i % 60)) + "Y" +
                QByteArray::number(2540 * (i / 60)) + "\n";
    }
    return text;
}

}  // namespace

// A question cancelled during a load (the reading, the one drill size)
// leaves the board before on the window as the operator left it: its
// picture with the marks, the list and its selection, the labels, the log,
// the status. The next board that loads starts from clean labels and a
// picture without the old board's marks.
TEST(DrillFile, CancelledQuestionLeavesTheWindowAsItWas) {
    const struct {
        const char* name;
        QByteArray file;
        int questions, choices;
    } cases[] = {
        {"guessed reading", guessedFile(), 0, 1},
        {"one drill size", beyondTheTable(), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TForm1& f = rig.f();
        writeFile(rig.path("five.drl"), kFiveHoles);
        f.LoadFile(rig.path("five.drl"));
        f.liNEXTDRILL->selectAndScrollToTop(3);  // hole 4: its place in the labels
        f.liNEXTDRILLClick();                    // and its red mark on the board
        f.PlatineMouseMove(28, 327);             // the ring round hole 2
        ASSERT_EQ(f.HoverDrill, 2);
        f.ShowStatus1(clLime, clBlack, "Job finished!");
        const WindowLook before = lookOf(f);
        ASSERT_EQ(before.x, "X:  10.160");

        writeFile(rig.path("other.drl"), c.file);
        f.LoadFile(rig.path("other.drl"));
        EXPECT_EQ(rig.dialogs.questions.size(), c.questions);
        EXPECT_EQ(rig.dialogs.choices.size(), c.choices);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_TRUE(lookOf(f) == before);
        EXPECT_EQ(lookOf(f).log, before.log);
        EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");

        // A board that loads: the labels of no hole, and the picture of
        // the new board alone, as a fresh window draws it.
        writeFile(rig.path("two.drl"), "X1Y1\nX20Y10\n");
        f.LoadFile(rig.path("two.drl"));
        EXPECT_EQ(f.lbXPosition->text(), "X:----.---");
        EXPECT_EQ(f.lbYPosition->text(), "Y:----.---");
        EXPECT_EQ(f.lbXPosition->palette().color(QPalette::WindowText), toQColor(clGray));
        EXPECT_EQ(f.lbYPosition->palette().color(QPalette::WindowText), toQColor(clGray));
        Rig fresh;
        writeFile(fresh.path("two.drl"), "X1Y1\nX20Y10\n");
        fresh.f().LoadFile(fresh.path("two.drl"));
        EXPECT_TRUE(f.Platine->image() == fresh.f().Platine->image());
        EXPECT_EQ(f.HoverDrill, 0);
    }
}
