// Where a board lies: a CAD file whose holes lie off the machine's travel is
// offered another origin before it is shown, the choice is applied to every
// hole and kept by the job record; a board on the board loads as it always did.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>

#include "board/board_origin.h"
#include "core/text.h"
#include "loader_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// KiCad's default output: decimal mm, its "absolute" origin (the sheet's), so
// negative Y, and three tools. Hole 1 is the one nearest the holes' lower-left
// corner (X130 Y-82, where no hole is); mirrored, hole 7.
const QByteArray kKiCad =
    "M48\n; DRILL file {KiCad 9.0.2} date 2026-12-01T10:00:00\n"
    "; FORMAT={-:-/ absolute / metric / decimal}\nFMAT,2\nMETRIC\n"
    "T1C0.800\nT2C1.000\nT3C3.200\n%\nG90\nG05\n"
    "T1\nX132.08Y-78.74\nX134.62Y-78.74\nX137.16Y-76.2\n"
    "T2\nX150.0Y-60.0\nX140.0Y-70.0\n"
    "T3\nX130.0Y-75.0\nX170.0Y-80.0\nX168.0Y-50.0\nX150.0Y-82.0\nT0\nM30\n";

QString at(const TDrillPoint& p) {
    return formatFixed(p.X, 3) + " " + formatFixed(p.Y, 3);
}

QStringList holesText(const LoadedBoard& b) {
    QStringList out;
    for (int k = 1; k <= b.count; ++k) out << at(b.points[std::size_t(k)]);
    return out;
}

const QStringList kAsInFile = {"132.080 -78.740", "134.620 -78.740", "137.160 -76.200",
                               "150.000 -60.000", "140.000 -70.000", "130.000 -75.000",
                               "170.000 -80.000", "168.000 -50.000", "150.000 -82.000"};
const QStringList kOnHole1 = {"0.000 0.000",   "2.540 0.000",   "5.080 2.540",
                              "17.920 18.740", "7.920 8.740",   "-2.080 3.740",
                              "37.920 -1.260", "35.920 28.740", "17.920 -3.260"};

}  // namespace

// Each choice of the box, mirrored or not: every hole where it puts it, the
// origin flag on the hole put on X0 Y0, the sizes kept, the scale of the board
// as placed, and the log naming the shift. Asked before the board is shown.
TEST(BoardOrigin, AKiCadBoardIsPlacedAsTheOperatorChooses) {
    const struct {
        int option;
        bool mirrored;
        QStringList placementLog;
        QStringList holes;
        int originHole;  // 0: none on X0 Y0
        int scale;
    } cases[] = {
        {0, false, {"Origin moved to hole 1: X -132.080 Y +78.740"}, kOnHole1, 1, 120},
        {1,
         false,
         {"Origin moved to the lower-left corner of the holes: X -130.000 Y +82.000"},
         {"2.080 3.260", "4.620 3.260", "7.160 5.800", "20.000 22.000", "10.000 12.000",
          "0.000 7.000", "40.000 2.000", "38.000 32.000", "20.000 0.000"},
         0,
         120},
        {2, false, {"Origin as in the file"}, kAsInFile, 0, 80},
        {0,
         true,
         {"Board mirrored in X: drilled from the bottom side",
          "Origin moved to hole 7: X +170.000 Y +80.000"},
         {"37.920 1.260", "35.380 1.260", "32.840 3.800", "20.000 20.000", "30.000 10.000",
          "40.000 5.000", "0.000 0.000", "2.000 30.000", "20.000 -2.000"},
         7,
         120},
        {1,
         true,
         {"Board mirrored in X: drilled from the bottom side",
          "Origin moved to the lower-left corner of the holes: X +170.000 Y +82.000"},
         {"37.920 3.260", "35.380 3.260", "32.840 5.800", "20.000 22.000", "30.000 12.000",
          "40.000 7.000", "0.000 2.000", "2.000 32.000", "20.000 0.000"},
         0,
         120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placementLog.join(" / ").toStdString());
        LoaderRig rig;
        rig.dialogs.checkedChoice = {c.option, c.mirrored};
        const BoardLoad load = rig.load(kKiCad, "kicad.drl");
        EXPECT_TRUE(load.loaded);
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_EQ(rig.boxesBeforeShow, std::vector<int>{1});
        const LoadedBoard& b = rig.board();
        EXPECT_EQ(holesText(b), c.holes);
        for (int k = 1; k <= 9; ++k)
            EXPECT_EQ(b.flags[std::size_t(k)], k == c.originHole ? dfOrigin : 0) << k;
        EXPECT_EQ(formatFixed(b.sizes[1], 3), "0.800");
        EXPECT_EQ(formatFixed(b.sizes[4], 3), "1.000");
        EXPECT_EQ(formatFixed(b.sizes[9], 3), "3.200");
        EXPECT_EQ(b.graphScale * 10, c.scale);
        EXPECT_EQ(b.log, QStringList({"File: KICAD.DRL", "9 Drills found",
                                      "PCB-Graphics: " + QString::number(c.scale) + "dpi"}) +
                             c.placementLog);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
        EXPECT_TRUE(rig.dialogs.questions.isEmpty());
        ASSERT_NE(load.record, nullptr);
    }
}

// The box: why it asks, each choice with the board it gives (unticked and
// ticked), the hole choice first and taken by Enter, Cancel.
TEST(BoardOrigin, TheBoxOffersEachChoiceWithTheBoardItGives) {
    LoaderRig rig;
    rig.load(kKiCad, "kicad.drl");
    ASSERT_EQ(rig.dialogs.choices.size(), 1);
    EXPECT_EQ(rig.dialogs.choices[0],
              (QStringList{
                  "KICAD.DRL: 9 holes, 40.00 x 32.00 mm, at X 130.00 to 170.00, Y -82.00 to -50.00 "
                  "mm in the file.\n9 holes lie outside the machine's travel (160 x 100 mm) or "
                  "off the board picture.\n\nWhere is the origin to be?",
                  "Cancel",
                  "Hole 1, nearest the lower-left corner: X -2.08 to 37.92, Y -3.26 to 28.74 mm, "
                  "3 holes outside the travel or off the picture",
                  "The lower-left corner of the holes: X 0.00 to 40.00, Y 0.00 to 32.00 mm",
                  "As in the file: X 130.00 to 170.00, Y -82.00 to -50.00 mm, 9 holes outside "
                  "the travel or off the picture",
                  "[x] Mirror the board in X: drilling from the bottom side",
                  "Hole 7, nearest the lower-left corner: X 0.00 to 40.00, Y -2.00 to 30.00 mm, "
                  "1 hole outside the travel or off the picture",
                  "The lower-left corner of the holes: X 0.00 to 40.00, Y 0.00 to 32.00 mm",
                  "As in the file: X -170.00 to -130.00, Y -82.00 to -50.00 mm, 9 holes outside "
                  "the travel or off the picture"}));
    EXPECT_EQ(rig.dialogs.preferred, QList<int>{0});
}

// Cancel in the box cancels the load as any question does: nothing shown,
// nothing told, no record written.
TEST(BoardOrigin, CancelLoadsNothing) {
    LoaderRig rig;
    const BoardLoad load = rig.load(kKiCad, "kicad.drl");
    EXPECT_TRUE(load.cancelled);
    EXPECT_FALSE(load.loaded);
    EXPECT_TRUE(rig.shown.empty());
    EXPECT_EQ(load.record, nullptr);
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(QDir(rig.dir.path()).entryList({"*.JOB*"}).isEmpty());
}

// Which boards are asked about: those off the travel that another origin
// helps. The others load with their holes as the file has them, unasked.
TEST(BoardOrigin, OnlyABoardAnotherOriginHelpsIsAsked) {
    const struct {
        const char* name;
        QByteArray holes;
        bool asked;
    } cases[] = {
        {"the program's own, origin on a hole", "X0Y0\nX50.8Y25.4\nX100Y75\n", false},
        {"a hole on X0 Y0, others below it", "X10.16Y5.08\nX0Y0\nX-5.5Y-2\n", false},
        {"within the travel, the first hole at X24 Y27", "X24Y27\nX60Y27\nX60Y80\n", false},
        {"near the far corner of the travel", "X159.8Y100\nX1Y1\n", false},
        {"larger than the travel, all positive", "X1Y1\nX200Y1\n", false},
        {"one far hole another origin cannot bring on", "X2.54Y5.08\nX1234.5Y-7.25\n", false},
        {"P-CAD: Y 201 to 216", "X20.32Y201.0\nX40.64Y216.0\nX60.96Y210.0\n", true},
        {"just beyond the travel", "X1Y1\nX160.5Y1\n", true},
        {"negative Y", "X10Y-10\nX20Y-20\n", true},
        {"larger than the travel, left of the origin", "X-250Y10\nX-10Y10\nX-5Y20\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        rig.dialogs.checkedChoice = {2, false};  // asked: as in the file
        const BoardLoad load = rig.load(c.holes);
        ASSERT_EQ(rig.shown.size(), 1u);
        EXPECT_EQ(rig.dialogs.choices.size(), c.asked ? 1 : 0);
        QStringList file;
        for (const QByteArray& line : c.holes.split('\n'))
            if (!line.isEmpty()) {
                const QList<QByteArray> xy = line.mid(1).split('Y');
                file << formatFixed(Real(xy[0].toDouble()), 3) + " " +
                            formatFixed(Real(xy[1].toDouble()), 3);
            }
        EXPECT_EQ(holesText(rig.board()), file);
        EXPECT_EQ(rig.board().log.contains("Origin as in the file"), c.asked);
    }
}

// The placement is kept by the job record: a board half drilled is placed
// again as it was, unasked, whatever the box would offer, and continued at
// the same places. A record written before boards were placed (no origin
// line) is of the board as in the file.
TEST(BoardOrigin, AResumedBoardLiesWhereItWasDrilled) {
    const struct {
        const char* name;
        bool placedFirst;  // the first load took the box's default
        QStringList holes;
        QStringList log;
    } cases[] = {
        {"placed",
         true,
         kOnHole1,
         {"Origin moved to hole 1: X -132.080 Y +78.740", "Board placed as its job record keeps it"}},
        {"a record from before", false, kAsInFile,
         {"Origin as in the file", "Board placed as its job record keeps it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        if (c.placedFirst) {
            rig.dialogs.checkedChoice = {0, false};
            BoardLoad first = rig.load(kKiCad, "kicad.drl");
            ASSERT_NE(first.record, nullptr);
            ASSERT_EQ(first.record->startJob(QDateTime(QDate(2026, 12, 14), QTime(15, 2, 11)), {}),
                      "");
            ASSERT_EQ(first.record->recordDrilled(1), "");
            ASSERT_EQ(first.record->recordDrilled(2), "");
            const QByteArray bytes = readFile(first.record->path());
            EXPECT_TRUE(bytes.contains(jobRecordLine("origin hole 1 X-132.080 Y+78.740") +
                                       jobRecordLine("start 2026-12-14T15:02:11")));
            EXPECT_TRUE(bytes.endsWith(jobRecordLine("drilled 1 X0.000 Y0.000") +
                                       jobRecordLine("drilled 2 X2.540 Y0.000")));
        } else {
            // As this program wrote records before: the file's positions.
            rig.write("kicad.drl", kKiCad);
            std::vector<TDrillPoint> holes;
            for (const QString& h : kAsInFile)
                holes.push_back({Real(h.section(' ', 0, 0).toDouble()),
                                 Real(h.section(' ', 1, 1).toDouble())});
            JobBoard board;
            board.fileHash = QString::fromLatin1(
                QCryptographicHash::hash(kKiCad, QCryptographicHash::Sha256).toHex());
            board.name = "kicad.drl";
            board.holes = holes;
            rig.write(JobRecord::fileNameFor(board),
                      jobRecordLine("QUORVANDEL JOB RECORD 1") + jobRecordLine("board kicad.drl") +
                          jobRecordLine("sha256 " + board.fileHash) +
                          jobRecordLine("size (all holes)") + jobRecordLine("holes 9") +
                          jobRecordLine("start 2026-12-14T15:02:11") +
                          jobRecordLine("drilled 1 X132.080 Y-78.740") +
                          jobRecordLine("drilled 2 X134.620 Y-78.740"));
        }
        const int boxes = int(rig.dialogs.choices.size());
        rig.dialogs.answerYes = true;
        rig.dialogs.checkedChoice = {1, true};  // what the box would be answered, were it asked
        const BoardLoad again = rig.loadPath(rig.path("kicad.drl"));
        EXPECT_EQ(rig.dialogs.choices.size(), boxes);
        ASSERT_EQ(rig.dialogs.questions.size(), 1);
        EXPECT_TRUE(again.continued);
        EXPECT_EQ(again.nextDrill, 3);
        EXPECT_EQ(holesText(rig.board()), c.holes);
        EXPECT_EQ(rig.board().log.mid(3), c.log);
        // The next hole is recorded where it is drilled now.
        ASSERT_NE(again.record, nullptr);
        ASSERT_EQ(again.record->recordDrilled(3), "");
        EXPECT_TRUE(readFile(again.record->path())
                        .endsWith(jobRecordLine("drilled 3 X" + QString(c.holes[2]).replace(' ', " Y"))));
    }
}

// A file of more holes than the table holds is loaded one drill size at a
// time: each size is placed by the whole file's holes, so that the holes of
// every size lie the same way under the drill, and its record keeps that.
TEST(BoardOrigin, EachSizeOfALargeFileIsPlacedByTheWholeFile) {
    // Rows of 60 holes 2.54 mm apart below the origin: 1400 of 0.8 mm, then
    // 200 of 1.0 mm. The lowest row (Y -68.58) is of 1.0 mm only; its first
    // hole, 1561, is the one nearest the lower-left corner.
    QByteArray text = "M48\nMETRIC,TZ,000.000\nT1C0.800\nT2C1.000\n%\n";
    for (int i = 0; i < 1600; ++i) {
        if (i == 0) text += "T1\n";
        if (i == 1400) text += "T2\n";
        text += "X" + QByteArray::number(2540 * (i % 60)) + "Y-" +
                QByteArray::number(2540 * (i / 60) + 2540) + "\n";
    }
    text += "M30\n";
    const QString shift = "Origin moved to hole 1561 of the whole file: X +0.000 Y +68.580";
    const struct {
        int size;  // the option in the size box
        int count;
        const char* first;  // hole 1 placed
    } cases[] = {{1, 200, "50.800 7.620"}, {0, 1400, "0.000 66.040"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        LoaderRig rig;
        rig.dialogs.choice = c.size;
        rig.dialogs.checkedChoice = {0, false};
        BoardLoad load = rig.load(text, "big.drl");
        ASSERT_EQ(rig.shown.size(), 1u);
        ASSERT_EQ(rig.board().count, c.count);
        EXPECT_EQ(at(rig.board().points[1]), c.first);
        EXPECT_EQ(rig.board().log.last(), shift);
        ASSERT_EQ(rig.dialogs.choices.size(), 2);
        EXPECT_TRUE(rig.dialogs.choices[1].contains(
            "Hole 1561 of the whole file, nearest the lower-left corner: X 0.00 to 149.86, Y "
            "0.00 to 66.04 mm"));

        // Half drilled and loaded again: placed as before, unasked.
        ASSERT_NE(load.record, nullptr);
        ASSERT_EQ(load.record->startJob(QDateTime(QDate(2026, 12, 14), QTime(15, 2, 11)), {}), "");
        ASSERT_EQ(load.record->recordDrilled(1), "");
        rig.dialogs.answerYes = true;
        load = rig.loadPath(rig.path("big.drl"));
        EXPECT_TRUE(load.continued);
        EXPECT_EQ(rig.dialogs.choices.size(), 3);  // the size box only
        EXPECT_EQ(at(rig.board().points[1]), c.first);
        EXPECT_TRUE(rig.board().log.contains(shift));
    }
}
