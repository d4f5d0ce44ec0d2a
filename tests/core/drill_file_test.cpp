// Loading a drill file: the table, the list, the status panels and the log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

QByteArray holes(int count) {
    QByteArray out("M48\r\nT01C0.8\r\n%\r\nT01\r\n");
    for (int i = 1; i <= count; ++i) out += "X" + QByteArray::number(i) + "Y0.5\r\n";
    return out + "M30\r\n";
}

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

TEST(DrillFile, EveryLineEndEndsALine) {
    const char* const files[] = {"X1Y2\r\nX3Y4\r\nX5Y6\r\n", "X1Y2\nX3Y4\nX5Y6\n",
                                 "X1Y2\rX3Y4\rX5Y6", "X1Y2\r\nX3Y4\rX5Y6\n"};
    for (const char* bytes : files) {
        SCOPED_TRACE(QByteArray(bytes).toHex().toStdString());
        Rig rig;
        TForm1& f = rig.f();
        writeFile(rig.path("b.drl"), bytes);
        f.LoadFile(rig.path("b.drl"));
        ASSERT_EQ(f.DrillCount, 3);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(f.DrillPoints[k].X, 2 * k - 1);
            EXPECT_EQ(f.DrillPoints[k].Y, 2 * k);
        }
    }
}

TEST(DrillFile, ScaleLimitsOfTheSmallBoard) {
    const struct {
        const char* file;
        int scale;
        const char* logLine;
    } cases[] = {
        {"X100.0Y75.0\n", 12, "PCB-Graphics: 120dpi"},
        {"X100.01Y1\n", 8, "PCB-Graphics: 80dpi"},
        {"X1Y75.01\n", 8, "PCB-Graphics: 80dpi"},
        {"X200Y1\nX1Y1\n", 8, "PCB-Graphics: 80dpi"},  // one large hole decides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Rig rig;
        TForm1& f = rig.f();
        writeFile(rig.path("b.drl"), c.file);
        f.LoadFile(rig.path("b.drl"));
        EXPECT_EQ(f.GraphScale, c.scale);
        EXPECT_EQ(f.LogLines().value(2).toStdString(), c.logLine);
    }
}

TEST(DrillFile, SecondSmallerLoadReplacesEverything) {
    Rig rig;
    TForm1& f = rig.f();
    writeFile(rig.path("big.drl"), "X150Y1\nX0Y0\nX3Y3\nX4Y4\n");
    writeFile(rig.path("small.drl"), "X1Y1\nX0Y0\n");
    f.LoadFile(rig.path("big.drl"));
    for (int k = 1; k <= 4; ++k) f.DrillFlags[k] = dfDrilled | dfIgnored | dfDouble | dfRefPoint;
    f.NextDrill = 5;
    f.HoverDrill = 2;
    f.LoadFile(rig.path("small.drl"));
    EXPECT_EQ(f.DrillCount, 2);
    EXPECT_EQ(listEntries(f), (QStringList{"1", "2"}));
    EXPECT_EQ(f.DrillFlags[1], 0);
    EXPECT_EQ(f.DrillFlags[2], dfOrigin);
    EXPECT_EQ(f.NextDrill, 1);
    EXPECT_EQ(f.HoverDrill, 0);
    EXPECT_EQ(f.GraphScale, 12);
    EXPECT_EQ(f.LogLines().size(), 3);
}

TEST(DrillFile, NoDrillLines) {
    Rig rig;
    TForm1& f = rig.f();
    writeFile(rig.path("empty.drl"), "M48\r\n%\r\nM30\r\n");
    f.LoadFile(rig.path("empty.drl"));
    EXPECT_EQ(f.LogLines().value(1).toStdString(), "0 Drills found");
    EXPECT_EQ(f.liNEXTDRILL->count(), 0);
    EXPECT_TRUE(f.liNEXTDRILL->isEnabled());
    EXPECT_EQ(f.NextDrill, 1);
}

TEST(DrillFile, TableLimitStopsTheReadAndTellsTheOperator) {
    for (const int lines : {1500, 1501, 1600}) {
        SCOPED_TRACE(lines);
        Rig rig;
        TForm1& f = rig.f();
        writeFile(rig.path("many.drl"), holes(lines));
        f.LoadFile(rig.path("many.drl"));
        EXPECT_EQ(f.DrillCount, 1500);
        EXPECT_EQ(f.NextDrill, 1);
        EXPECT_EQ(f.liNEXTDRILL->count(), 1500);
        EXPECT_EQ(f.DrillPoints[1500].X, 1500);
        QStringList log{"File: MANY.DRL", "1500 Drills found", "PCB-Graphics: 80dpi"};
        if (lines > 1500) {
            log << "Only the first 1500 holes were loaded.";
            EXPECT_EQ(rig.dialogs.messages, QStringList{"Only the first 1500 holes were loaded."});
        } else {
            EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        }
        EXPECT_EQ(f.LogLines(), log);
    }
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

TEST(DrillFile, ReadErrorKeepsTheInvariantsAndIsReported) {
    Rig rig;
    TForm1& f = rig.f();
    // Reading a process's own memory from offset 0 fails with an I/O error
    // after the open succeeded.
    f.LoadFile(QStringLiteral("/proc/self/mem"));
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    const QString msg = rig.dialogs.messages.first();
    EXPECT_TRUE(msg.startsWith("Read error in MEM: ")) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(" - 0 holes loaded.")) << msg.toStdString();
    const QStringList log = f.LogLines();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[1].toStdString(), "0 Drills found");
    EXPECT_EQ(log[3], msg);
    EXPECT_EQ(f.NextDrill, 1);
    EXPECT_TRUE(f.liNEXTDRILL->isEnabled());
}

TEST(DrillFile, ShownNameIsTheUpperCasedLastPart) {
    Rig rig;
    TForm1& f = rig.f();
    const QString name = QStringLiteral("D:\\Jobs\\Rev2\\Main board.DRL");
    writeFile(rig.path(name), "X1Y1\n");  // a plain file name here, backslashes and all
    f.LoadFile(name);
    EXPECT_EQ(f.pnSTATUS1->caption().toStdString(), "MAIN BOARD.DRL");
    EXPECT_EQ(f.LogLines().value(0).toStdString(), "File: MAIN BOARD.DRL");
    EXPECT_EQ(f.DrillFileName, name);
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

// What is not a regular file is no drill file: a FIFO blocked the program for
// good, /dev/zero filled its memory. Each is refused at once in the message
// box, the table stays empty, and what the last good load showed stays.
TEST(DrillFile, NotARegularFileIsRefusedAtOnce) {
    Rig rig;
    TForm1& f = rig.f();
    const QByteArray fifo = QFile::encodeName(rig.path("fifo.drl"));
    const QByteArray heldFifo = QFile::encodeName(rig.path("held.drl"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(heldFifo.constData(), 0600), 0);
    const int writer = ::open(heldFifo.constData(), O_RDWR);  // a writer that stays
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "X1Y1\n", 5), 5);
    ASSERT_TRUE(QFile::link("/dev/zero", rig.path("zero.drl")));
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir("folder.drl"));
    writeFile(rig.path("good.drl"), "X10.16Y5.08\nX20Y20\n");
    ASSERT_TRUE(QFile::link(rig.path("good.drl"), rig.path("link.drl")));

    for (const QString& path : {rig.path("fifo.drl"), rig.path("held.drl"), QString("/dev/zero"),
                                rig.path("zero.drl"), rig.path("folder.drl")}) {
        SCOPED_TRACE(path.toStdString());
        rig.dialogs.messages.clear();
        f.LoadFile(rig.path("link.drl"));  // a link to a drill file is one
        ASSERT_EQ(f.DrillCount, 2);
        f.NextDrill = 3;
        f.LoadFile(path);
        EXPECT_EQ(rig.dialogs.messages, QStringList{"Not a regular file"});
        EXPECT_EQ(f.DrillCount, 0);
        EXPECT_EQ(f.NextDrill, 1);
        EXPECT_EQ(f.liNEXTDRILL->count(), 0);
        EXPECT_TRUE(f.LogLines().isEmpty());
        EXPECT_EQ(f.DrillFileName, rig.path("link.drl"));
    }
    ::close(writer);
}

// A line too long to be a hole is passed over like any other line that is
// not one: a long comment from a drawing program, or a line that begins like
// a hole but runs on, which is not cut into a hole either. The holes around
// it are all loaded, without a message.
TEST(DrillFile, OverlongLineIsPassedOver) {
    const struct {
        const char* name;
        QByteArray overlong;
    } cases[] = {
        {"comment", ";" + QByteArray(69999, 'c')},
        {"zeros", QByteArray(100000, '0')},
        {"hole-like", "X3.5Y3" + QByteArray(70000, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TForm1& f = rig.f();
        writeFile(rig.path("long.drl"), "M48\r\nX1Y1\r\n" + c.overlong + "\r\nX2Y2\r\nM30\r\n");
        f.LoadFile(rig.path("long.drl"));
        EXPECT_EQ(f.DrillCount, 2);
        EXPECT_EQ(f.DrillPoints[1].X, 1);
        EXPECT_EQ(f.DrillPoints[2].X, 2);
        EXPECT_EQ(f.DrillPoints[2].Y, 2);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_EQ(f.LogLines().value(1).toStdString(), "2 Drills found");
    }
}
