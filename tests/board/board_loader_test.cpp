// Loading a board as FILE does, without a window: the plain reader's table
// and log, what is refused or read short and what the operator is told, and
// the board's job record with the question whether to continue it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "core/drill_line.h"
#include "core/text.h"
#include "loader_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

QByteArray holes(int count) {
    QByteArray out("M48\r\nT01C0.8\r\n%\r\nT01\r\n");
    for (int i = 1; i <= count; ++i) out += "X" + QByteArray::number(i) + "Y0.5\r\n";
    return out + "M30\r\n";
}

}  // namespace

TEST(BoardLoader, PlainFileGivesTableAndLog) {
    LoaderRig rig;
    const BoardLoad load = rig.load(
        "M48\r\n;comment\r\nT01C0.800\r\n%\r\nT01\r\nX10.16Y5.08\r\nX0Y0\r\nX-5.5Y-"
        "2\r\n\r\nM30\r\n");
    EXPECT_TRUE(load.loaded);
    ASSERT_EQ(rig.shown.size(), 1u);
    const LoadedBoard& b = rig.board();
    EXPECT_EQ(b.log, (QStringList{"File: BOARD.DRL", "3 Drills found", "PCB-Graphics: 120dpi"}));
    ASSERT_EQ(b.count, 3);
    EXPECT_EQ(b.points[1].X, 10.16L);
    EXPECT_EQ(b.points[1].Y, 5.08L);
    EXPECT_EQ(b.points[3].X, -5.5L);
    EXPECT_EQ(b.points[3].Y, -2.0L);
    EXPECT_EQ(b.flags[1], 0);
    EXPECT_EQ(b.flags[2], dfOrigin);
    EXPECT_EQ(b.flags[3], 0);
    // The tool's size, from the library's reading of the same holes.
    EXPECT_EQ(formatFixed(b.sizes[1], 3), "0.800");
    EXPECT_EQ(formatFixed(b.sizes[3], 3), "0.800");
    EXPECT_EQ(b.graphScale, 12);
    EXPECT_EQ(b.fileName, rig.path("board.drl"));
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(rig.dialogs.questions.isEmpty());
    // A record of a board with holes, nothing to continue.
    ASSERT_NE(load.record, nullptr);
    EXPECT_FALSE(load.continued);
    EXPECT_TRUE(load.log.isEmpty());
}

TEST(BoardLoader, EveryLineEndEndsALine) {
    const char* const files[] = {"X1Y2\r\nX3Y4\r\nX5Y6\r\n", "X1Y2\nX3Y4\nX5Y6\n",
                                 "X1Y2\rX3Y4\rX5Y6", "X1Y2\r\nX3Y4\rX5Y6\n"};
    for (const char* bytes : files) {
        SCOPED_TRACE(QByteArray(bytes).toHex().toStdString());
        LoaderRig rig;
        rig.load(bytes);
        ASSERT_EQ(rig.shown.size(), 1u);
        ASSERT_EQ(rig.board().count, 3);
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(rig.board().points[k].X, 2 * k - 1);
            EXPECT_EQ(rig.board().points[k].Y, 2 * k);
        }
    }
}

TEST(BoardLoader, ScaleLimitsOfTheSmallBoard) {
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
        LoaderRig rig;
        rig.load(c.file);
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_EQ(rig.board().graphScale, c.scale);
        EXPECT_EQ(rig.board().log.value(2).toStdString(), c.logLine);
    }
}

TEST(BoardLoader, NoDrillLines) {
    LoaderRig rig;
    const BoardLoad load = rig.load("M48\r\n%\r\nM30\r\n", "empty.drl");
    EXPECT_TRUE(load.loaded);
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.board().count, 0);
    EXPECT_EQ(rig.board().log,
              (QStringList{"File: EMPTY.DRL", "0 Drills found", "PCB-Graphics: 120dpi"}));
    EXPECT_EQ(load.record, nullptr);  // no holes, no record
    EXPECT_TRUE(QDir(rig.dir.path()).entryList({"*.JOB"}).isEmpty());
}

// The table holds MaxDrills holes: a further hole line ends the read, the
// holes read are shown, and then the operator is told; no record is kept
// of a board read only in part.
TEST(BoardLoader, TableLimitStopsTheReadAndTellsTheOperator) {
    for (const int lines : {1500, 1501, 1600}) {
        SCOPED_TRACE(lines);
        LoaderRig rig;
        const BoardLoad load = rig.load(holes(lines), "many.drl");
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_EQ(rig.board().count, 1500);
        EXPECT_EQ(rig.board().points[1500].X, 1500);
        QStringList log{"File: MANY.DRL", "1500 Drills found", "PCB-Graphics: 80dpi"};
        if (lines > 1500) {
            log << "Only the first 1500 holes were loaded.";
            EXPECT_EQ(rig.dialogs.messages, QStringList{"Only the first 1500 holes were loaded."});
            EXPECT_EQ(rig.boxesBeforeShow, std::vector<int>{0});
            EXPECT_EQ(load.record, nullptr);
        } else {
            EXPECT_TRUE(rig.dialogs.messages.isEmpty());
            EXPECT_NE(load.record, nullptr);
        }
        EXPECT_EQ(rig.board().log, log);
        EXPECT_TRUE(load.loaded);
    }
}

TEST(BoardLoader, ReadErrorShowsWhatWasReadAndIsReported) {
    LoaderRig rig;
    // Reading a process's own memory from offset 0 fails with an I/O error
    // after the open succeeded.
    const BoardLoad load = rig.loadPath(QStringLiteral("/proc/self/mem"));
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    const QString msg = rig.dialogs.messages.first();
    EXPECT_TRUE(msg.startsWith("Read error in MEM: ")) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(" - 0 holes loaded.")) << msg.toStdString();
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.boxesBeforeShow, std::vector<int>{0});
    EXPECT_EQ(rig.board().log,
              (QStringList{"File: MEM", "0 Drills found", "PCB-Graphics: 120dpi", msg}));
    EXPECT_TRUE(load.loaded);
    EXPECT_EQ(load.record, nullptr);
}

TEST(BoardLoader, ShownNameIsTheUpperCasedLastPart) {
    LoaderRig rig;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(rig.dir.path());
    const QString name = QStringLiteral("D:\\Jobs\\Rev2\\Main board.DRL");
    rig.write(name, "X1Y1\n");  // a plain file name here, backslashes and all
    rig.loadPath(name);
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.board().shownName.toStdString(), "MAIN BOARD.DRL");
    EXPECT_EQ(rig.board().log.value(0).toStdString(), "File: MAIN BOARD.DRL");
    EXPECT_EQ(rig.board().fileName, name);
    QDir::setCurrent(oldCwd);
}

// What is not a regular file is no drill file: a FIFO blocked the program for
// good, /dev/zero filled its memory. Each is refused at once in the message
// box and nothing is shown; a link to a drill file is one.
TEST(BoardLoader, NotARegularFileIsRefusedAtOnce) {
    LoaderRig rig;
    const QByteArray fifo = QFile::encodeName(rig.path("fifo.drl"));
    const QByteArray heldFifo = QFile::encodeName(rig.path("held.drl"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(heldFifo.constData(), 0600), 0);
    const int writer = ::open(heldFifo.constData(), O_RDWR);  // a writer that stays
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "X1Y1\n", 5), 5);
    ASSERT_TRUE(QFile::link("/dev/zero", rig.path("zero.drl")));
    ASSERT_TRUE(QDir(rig.dir.path()).mkdir("folder.drl"));
    rig.write("good.drl", "X10.16Y5.08\nX20Y20\n");
    ASSERT_TRUE(QFile::link(rig.path("good.drl"), rig.path("link.drl")));

    rig.loadPath(rig.path("link.drl"));
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.board().count, 2);
    for (const QString& path : {rig.path("fifo.drl"), rig.path("held.drl"), QString("/dev/zero"),
                                rig.path("zero.drl"), rig.path("folder.drl")}) {
        SCOPED_TRACE(path.toStdString());
        rig.dialogs.messages.clear();
        const BoardLoad load = rig.loadPath(path);
        EXPECT_EQ(rig.dialogs.messages, QStringList{"Not a regular file"});
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(load.record, nullptr);
        EXPECT_EQ(rig.shown.size(), 1u);
    }
    ::close(writer);
}

// A line too long to be a hole is passed over like any other line that is
// not one: a long comment from a drawing program, or a line that begins like
// a hole but runs on, which is not cut into a hole either. The holes around
// it are all loaded, without a message.
TEST(BoardLoader, OverlongLineIsPassedOver) {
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
        LoaderRig rig;
        rig.load("M48\r\nX1Y1\r\n" + c.overlong + "\r\nX2Y2\r\nM30\r\n", "long.drl");
        ASSERT_EQ(rig.shown.size(), 1u);
        const LoadedBoard& b = rig.board();
        EXPECT_EQ(b.count, 2);
        EXPECT_EQ(b.points[1].X, 1);
        EXPECT_EQ(b.points[2].X, 2);
        EXPECT_EQ(b.points[2].Y, 2);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_EQ(b.log.value(1).toStdString(), "2 Drills found");
    }
}

// A file of decimal millimetres that states no inch stays with the plain
// reader whatever one odd line looks like, and is loaded without a question:
// the odd line is read as the drill-file library reads it (an axis left out
// keeps its last value, a line it cannot read makes no hole, never one at
// 0,0), and the log names it and what was made of it.
TEST(BoardLoader, AnIrregularLineInAMillimetreFileIsReadAsTheLibraryReadsIt) {
    QByteArray tenHoles;  // headerless, one line with a blank at its end
    for (int i = 1; i <= 10; ++i)
        tenHoles += "X" + QByteArray::number(i) + ".5Y2.54" + (i == 4 ? " " : "") + "\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList holes;  // "X Y", in the file's order
        QStringList notes;  // the log between the file's name and the count
    } cases[] = {
        {"a trailing blank",
         tenHoles,
         {"1.500 2.540", "2.500 2.540", "3.500 2.540", "4.500 2.540", "5.500 2.540", "6.500 2.540",
          "7.500 2.540", "8.500 2.540", "9.500 2.540", "10.500 2.540"},
         {"Line 4 \"X4.5Y2.54\" read as X 4.500 Y 2.540"}},
        {"a blank between the words",
         "X10.16Y5.08\nX12.5 Y3.2\n",
         {"10.160 5.080", "12.500 3.200"},
         {"Line 2 \"X12.5 Y3.2\" read as X 12.500 Y 3.200"}},
        {"X alone",
         "M48\nMETRIC\n%\nX10.16Y5.08\nX12.5\nX1.0Y1.0\nM30\n",
         {"10.160 5.080", "12.500 5.080", "1.000 1.000"},
         {"Line 5 \"X12.5\" read as X 12.500 Y 5.080"}},
        {"a tool word in front",
         "M48\nT01C0.8\n%\nT01X1.0Y2.0\nX3.0Y4.0\n",
         {"1.000 2.000", "3.000 4.000"},
         {"Line 4 \"T01X1.0Y2.0\" read as X 1.000 Y 2.000"}},
        {"a leading blank",
         "X3.0Y4.0\n X1.0Y2.0\n",
         {"3.000 4.000", "1.000 2.000"},
         {"Line 2 \"X1.0Y2.0\" read as X 1.000 Y 2.000"}},
        {"a number that is none",
         "X3.0Y4.0\nX1.2.3Y4.0\nX5.0Y6.0\n",
         {"3.000 4.000", "5.000 6.000"},
         {"Line 2 \"X1.2.3Y4.0\" not read: no hole made"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        const BoardLoad load = rig.load(c.bytes);
        EXPECT_TRUE(load.loaded);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        EXPECT_TRUE(rig.dialogs.choices.isEmpty());
        ASSERT_EQ(rig.shown.size(), 1u);
        const LoadedBoard& b = rig.board();
        QStringList holes;
        for (int k = 1; k <= b.count; ++k)
            holes << formatFixed(b.points[k].X, 3) + " " + formatFixed(b.points[k].Y, 3);
        EXPECT_EQ(holes, c.holes);
        const QStringList log = QStringList{"File: BOARD.DRL"} + c.notes +
                                QStringList{QString::number(b.count) + " Drills found",
                                            QStringLiteral("PCB-Graphics: 120dpi")};
        EXPECT_EQ(b.log, log);
        for (int k = 1; k <= b.count; ++k) EXPECT_EQ(b.flags[k], 0) << k;  // no hole at 0,0
        // The plain reader's board; the one file with a tool table takes its
        // size from the library's reading of the same holes.
        EXPECT_EQ(b.sizes[1], c.name == std::string("a tool word in front") ? Real(0.8) : Real(0));
    }
}

// --- the board's job record ------------------------------------------------

namespace {

const QByteArray kFiveHoles =
    "X2.54Y2.54\r\nX5.08Y5.08\r\nX7.62Y5.08\r\nX10.16Y7.62\r\nX12.7Y5.08\r\n";

// The record a job left of kFiveHoles: holes 1 and 2 drilled, hole 4
// ignored, or (finished) all drilled.
void leaveRecord(const QString& folder, bool finished) {
    DrillTable points{};
    int count = 0;
    for (const QString& line : splitLines(kFiveHoles))
        points[std::size_t(++count)] = drillLinePoint(line);
    JobRecord r(folder, JobBoard::of(kFiveHoles, "board.drl", {}, points, count));
    r.load();
    ASSERT_EQ(r.startJob(QDateTime(QDate(2026, 12, 14), QTime(15, 2, 11)), {4}), "");
    for (int k : finished ? std::vector<int>{1, 2, 3, 5} : std::vector<int>{1, 2})
        ASSERT_EQ(r.recordDrilled(k), "");
}

}  // namespace

// A board half drilled: the operator is asked once the board is shown, with
// "Yes" as the button Enter takes. Yes continues it (the record's holes
// drilled and ignored, the next hole the first still to drill), No starts it
// afresh with the record put aside. A finished board, or one without a
// record, is not asked about.
TEST(BoardLoader, HalfDrilledBoardIsContinuedOnlyWhenTheOperatorSaysSo) {
    const QString question =
        "This board was started on 2026-12-14 15:02: 2 of 5 holes drilled. Continue with the rest?";
    const struct {
        const char* name;
        bool record, finished, yes;
        bool asked, continued;
        QStringList log;  // after the question
        QStringList files;
    } cases[] = {
        {"no record", false, false, true, false, false, {}, {}},
        {"finished", true, true, true, false, false, {}, {"QUORVANDEL-97C6F1D128CAA4F0.JOB"}},
        {"yes",
         true,
         false,
         true,
         true,
         true,
         {"Continuing the board: 2/5 drilled, next hole 3"},
         {"QUORVANDEL-97C6F1D128CAA4F0.JOB"}},
        {"no", true, false, false, true, false, {}, {"QUORVANDEL-97C6F1D128CAA4F0.JOB.OLD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        if (c.record) {
            ASSERT_NO_FATAL_FAILURE(leaveRecord(rig.dir.path(), c.finished));
        }
        rig.dialogs.answerYes = c.yes;
        const BoardLoad load = rig.load(kFiveHoles);
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_EQ(rig.boxesBeforeShow, std::vector<int>{0});  // asked looking at the board
        if (c.asked) {
            EXPECT_EQ(rig.dialogs.questions, (QList<QStringList>{{question, "&Yes", "&No"}}));
            EXPECT_EQ(rig.dialogs.defaults, QStringList{"&Yes"});
        } else {
            EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        }
        EXPECT_EQ(load.continued, c.continued);
        EXPECT_EQ(load.log, c.log);
        ASSERT_NE(load.record, nullptr);
        if (c.continued) {
            EXPECT_EQ(load.nextDrill, 3);
            const std::int32_t want[6] = {0, dfDrilled, dfDrilled, 0, dfIgnored, 0};
            for (int k = 1; k <= 5; ++k) EXPECT_EQ(load.flags[std::size_t(k)], want[k]) << k;
        }
        EXPECT_EQ(QDir(rig.dir.path()).entryList({"*.JOB*"}, QDir::Files, QDir::Name), c.files);
    }
}

// What the record says of itself (here: damaged after its second hole) is in
// the board's log before the operator is asked; the question then counts
// only what was read before the damage.
TEST(BoardLoader, RecordMessagesComeBeforeTheQuestion) {
    LoaderRig rig;
    ASSERT_NO_FATAL_FAILURE(leaveRecord(rig.dir.path(), false));
    const QString record = rig.path("QUORVANDEL-97C6F1D128CAA4F0.JOB");
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("drilled 3 X7.620 Y5.080 *00000000\n");
    f.close();
    rig.dialogs.answerYes = true;
    const BoardLoad load = rig.load(kFiveHoles);
    ASSERT_EQ(rig.shown.size(), 1u);
    EXPECT_EQ(rig.boxesBeforeShow, std::vector<int>{0});
    EXPECT_EQ(
        rig.board().log.mid(3),
        QStringList{"QUORVANDEL-97C6F1D128CAA4F0.JOB is damaged at line 10: that line and all "
                    "after it are ignored."});
    ASSERT_EQ(rig.dialogs.questions.size(), 1);
    EXPECT_TRUE(rig.dialogs.questions[0][0].contains(": 2 of 5 holes drilled."));
    EXPECT_EQ(load.nextDrill, 3);
}

// --- drill sizes for a plain file ---------------------------------------------

// A file the plain reader takes that declares its tools with sizes (KiCad's
// default output): each hole gets the size of its tool as the drill-file
// library reads the same file, and the log is as ever. Where the library
// finds other holes, in number or in place, no hole gets a size, and the
// log says why. (KiCad's negative Y asks where the board lies: here the
// operator keeps the file's origin, and the holes stay where the file has them.)
TEST(BoardLoader, PlainFileTakesTheToolSizesWhereTheLibraryFindsTheSameHoles) {
    const QByteArray header =
        "M48\n; DRILL file {KiCad 8.0.4} date 2026-12-01\n; FORMAT={-:-/ absolute / metric / "
        "decimal}\nFMAT,2\nMETRIC\nT1C0.800\nT2C1.000\nT3C3.200\n%\nG90\nG05\n";
    const struct {
        const char* name;
        QByteArray body;
        std::vector<const char*> sizes;  // of holes 1..n, "0.000": none
        QString why;                     // the log's line after the scale, if any
    } cases[] = {
        {"three tools",
         "T1\nX10.16Y-5.08\nX12.7Y-5.08\nT2\nX20.32Y-10.16\nT3\nX3.5Y-3.5\nT0\nM30\n",
         {"0.800", "0.800", "1.000", "3.200"},
         {}},
        {"no sizes declared", "T1\nX10.16Y5.08\nX12.7Y5.08\nM30\n", {"0.000", "0.000"}, {}},
        // The library leaves out the hole drilled twice with one tool.
        {"a hole twice",
         "T1\nX10.16Y5.08\nX10.16Y5.08\nT2\nX20.32Y10.16\nM30\n",
         {"0.000", "0.000", "0.000"},
         "No drill sizes: the tool table's reading gives 2 holes, not 3"},
        // Incremental coordinates: the library adds them up, the plain
        // reader takes each as it stands.
        {"incremental",
         "G91\nT1\nX10.16Y5.08\nX2.54Y0.0\nM30\n",
         {"0.000", "0.000"},
         "No drill sizes: the tool table's reading puts hole 2 at X 12.700 Y 5.080, not at "
         "X 2.540 Y 0.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        QByteArray file = header + c.body;
        if (c.why.isEmpty() && c.sizes[0] == std::string("0.000"))
            file.replace("T1C0.800\nT2C1.000\nT3C3.200\n", "");  // no tool table
        rig.dialogs.checkedChoice = {2, false};  // as in the file
        const BoardLoad load = rig.load(file, "kicad.drl");
        ASSERT_EQ(rig.shown.size(), 1u);
        const LoadedBoard& b = rig.board();
        ASSERT_EQ(b.count, int(c.sizes.size()));
        const bool placed = c.body.contains("Y-");
        for (int k = 1; k <= b.count; ++k)
            EXPECT_EQ(formatFixed(b.sizes[std::size_t(k)], 3).toStdString(), c.sizes[std::size_t(k - 1)])
                << k;
        QStringList log{"File: KICAD.DRL", QString::number(b.count) + " Drills found",
                        "PCB-Graphics: 120dpi"};
        if (!c.why.isEmpty()) log << c.why;
        if (placed) log << "Origin as in the file";
        EXPECT_EQ(b.log, log);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        EXPECT_EQ(rig.dialogs.choices.size(), placed ? 1 : 0);
        EXPECT_TRUE(load.loaded);
    }
}
