// The job record: what a board's record holds after each write, what is left
// of it after a power cut at any byte, and that a damaged, foreign or hostile
// record is never applied. The expected lines and their checks were worked
// out apart from the program (sha256sum and zlib's crc32).
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/drill_line.h"
#include "core/job_record.h"
#include "core/text.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

const QByteArray kDrillFile =
    "M48\nT1C0.800\n%\nT1\nX12.345Y6.789\nX0Y0\nX-1.5Y20\nX30Y40.25\nX5.5Y-2.125\nM30\n";
const QString kRecordName = QStringLiteral("QUORVANDEL-3A0EBBCDA0A58875.JOB");

// The record of one job on kDrillFile: holes 1 and 2 drilled, hole 4 set to
// be ignored, hole 3 drilled, then the end with one hole not confirmed.
const QByteArray kRecord =
    "QUORVANDEL JOB RECORD 1 *34bd9dae\n"
    "board BOARD.DRL *9d6f2b94\n"
    "sha256 3a0ebbcda0a58875d1d1873a3bc1d7b7ff4556eabb71f1d5f06d8f8dbef65537 *cb3504a2\n"
    "size (all holes) *6bb1a4df\n"
    "holes 5 *192dcb86\n"
    "start 2026-12-14T15:02:11 *12292b0f\n"
    "ignored none *c0be21cf\n"
    "drilled 1 X12.345 Y6.789 *c1a0b174\n"
    "drilled 2 X0.000 Y0.000 *2b3449fc\n"
    "ignored 4 *9ac807b1\n"
    "drilled 3 X-1.500 Y20.000 *9b8b2d9a\n"
    "end 2026-12-14T15:20:13 drilled 3 unconfirmed 1 ignored 1 todo 1 time 0:18:02 *1612b7f8\n";

const QDateTime kStart(QDate(2026, 12, 14), QTime(15, 2, 11));
const QDateTime kEnd(QDate(2026, 12, 14), QTime(15, 20, 13));

// What the record says once its first `lines` lines are whole.
struct Expected {
    bool found;
    bool started;
    std::set<int> drilled;
    std::set<int> ignored;
    int nextDrill;
};
const Expected kAfterLines[] = {
    /* 0..4: no whole header */ {false, false, {}, {}, 1},
    {false, false, {}, {}, 1},
    {false, false, {}, {}, 1},
    {false, false, {}, {}, 1},
    {false, false, {}, {}, 1},
    /* 5: header */ {true, false, {}, {}, 1},
    /* start */ {true, true, {}, {}, 1},
    /* ignored none */ {true, true, {}, {}, 1},
    /* drilled 1 */ {true, true, {1}, {}, 2},
    /* drilled 2 */ {true, true, {1, 2}, {}, 3},
    /* ignored 4 */ {true, true, {1, 2}, {4}, 3},
    /* drilled 3 */ {true, true, {1, 2, 3}, {4}, 5},
    /* end */ {true, true, {1, 2, 3}, {4}, 5},
};

DrillTable tableOf(const QByteArray& drillFile, int* count) {
    DrillTable table{};
    *count = 0;
    for (const QString& line : splitLines(drillFile))
        if (isDrillLine(line)) table[size_t(++*count)] = drillLinePoint(line);
    return table;
}

JobBoard boardOf(const QByteArray& drillFile, const QString& size = {}) {
    int count = 0;
    const DrillTable table = tableOf(drillFile, &count);
    return JobBoard::of(drillFile, "BOARD.DRL", size, table, count);
}

void expectState(const JobRecordSummary& s, const Expected& e) {
    EXPECT_EQ(s.found, e.found);
    EXPECT_EQ(s.startedAt, e.started ? kStart : QDateTime());
    EXPECT_EQ(s.drilled, e.drilled);
    EXPECT_EQ(s.ignored, e.ignored);
    EXPECT_EQ(s.nextDrill, e.nextDrill);
    EXPECT_EQ(s.total, 5);
}

struct JobRecordTest : ::testing::Test {
    QTemporaryDir dir;
    QString path(const QString& name = kRecordName) const { return dir.filePath(name); }
    JobRecord record(const QString& size = {}) const { return JobRecord(dir.path(), boardOf(kDrillFile, size)); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

// The record the program writes for one job, byte for byte.
void writeJob(JobRecord& r) {
    EXPECT_EQ(r.startJob(kStart, {}), "");
    EXPECT_EQ(r.recordDrilled(1), "");
    EXPECT_EQ(r.recordDrilled(2), "");
    EXPECT_EQ(r.recordIgnored({4}), "");
    EXPECT_EQ(r.recordDrilled(3), "");
    JobEnd end;
    EXPECT_EQ(r.endJob(kEnd, 1, &end), "");
    EXPECT_EQ(jobEndText(end),
              "Job end: 3 drilled, 1 ignored, 1 still to drill (of which 1 not confirmed), "
              "time 0:18:02");
}

}  // namespace

TEST_F(JobRecordTest, OneJobWritesTheseLines) {
    EXPECT_EQ(jobRecordLine("123456789"), QByteArray("123456789 *cbf43926\n"));
    JobRecord r = record();
    EXPECT_EQ(r.path(), path());
    EXPECT_FALSE(r.load().found);
    writeJob(r);
    expectState(r.summary(), kAfterLines[12]);
    EXPECT_EQ(readFile(path()), kRecord);
    EXPECT_EQ(files(), QStringList{kRecordName});

    JobRecord again = record();
    expectState(again.load(), kAfterLines[12]);
    EXPECT_EQ(again.summary().messages, QStringList());
    EXPECT_EQ(again.summary().stillToDrill(), 1);
    EXPECT_TRUE(again.summary().worthAsking());
}

TEST_F(JobRecordTest, TheQuestionAndTheProgress) {
    writeFile(path(), kRecord);
    JobRecord r = record();
    EXPECT_EQ(resumeQuestion(r.load()),
              "This board was started on 2026-12-14 15:02: 3 of 5 holes drilled. Continue with the rest?");
    EXPECT_EQ(progressText(int(r.summary().drilled.size()), r.summary().total), "3/5 drilled");
    EXPECT_EQ(progressText(37, 120), "37/120 drilled");
    JobRecordSummary s;
    s.startedAt = kStart;
    s.total = 120;
    for (int k = 1; k <= 37; ++k) s.drilled.insert(k);
    EXPECT_EQ(resumeQuestion(s),
              "This board was started on 2026-12-14 15:02: 37 of 120 holes drilled. Continue with the rest?");
}

// The end line's counts add up to the board's holes: those not confirmed are
// some of those still to drill, and said to be.
TEST(JobEndText, CountsAddUpToTheBoard) {
    struct Case {
        JobEnd end;
        const char* text;
    };
    const Case cases[] = {
        // A 4-hole board whose first hole the machine did not confirm, and
        // a stop before the others.
        {{0, 1, 0, 4, 5}, "Job end: 0 drilled, 0 ignored, 4 still to drill (of which 1 not "
                          "confirmed), time 0:00:05"},
        {{37, 0, 3, 80, 1082}, "Job end: 37 drilled, 3 ignored, 80 still to drill, time 0:18:02"},
        {{117, 0, 3, 0, 3600}, "Job end: 117 drilled, 3 ignored, 0 still to drill, time 1:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(jobEndText(c.end), c.text);
}

// A power cut at any byte: what is read is exactly the state after the last
// whole line. A cut last line is a write the cut interrupted and goes without
// a word; a record without its whole header recorded nothing and is ignored.
TEST_F(JobRecordTest, EveryCutLeavesTheLastWholeLine) {
    for (qsizetype n = 0; n <= kRecord.size(); ++n) {
        SCOPED_TRACE(n);
        const QByteArray cut = kRecord.left(n);
        writeFile(path(), cut);
        JobRecord r = record();
        const JobRecordSummary& s = r.load();
        expectState(s, kAfterLines[cut.count('\n')]);
        if (cut.count('\n') < 5)
            EXPECT_EQ(s.messages,
                      QStringList{kRecordName + " has no complete header: the record is ignored."});
        else
            EXPECT_EQ(s.messages, QStringList());
    }
}

// Continuing after the cut: the piece of a line goes before the next line is
// written, so the new lines read as whole lines after the old ones, and no
// byte of the piece is left behind them (the end line cut short of its line
// feed is longer than the two lines that follow it).
TEST_F(JobRecordTest, ContinuingDropsACutLastLine) {
    writeFile(path(), kRecord.left(kRecord.size() - 1));
    JobRecord r = record();
    expectState(r.load(), kAfterLines[11]);
    r.accept();
    EXPECT_EQ(r.startJob(kEnd, {4}), "");
    const QByteArray continued = kRecord.left(kRecord.indexOf("end")) +
                                 "start 2026-12-14T15:20:13 *2ceed1c8\n" + "ignored 4 *9ac807b1\n";
    EXPECT_EQ(readFile(path()), continued);
    EXPECT_EQ(files(), QStringList{kRecordName});
    EXPECT_EQ(r.recordDrilled(5), "");
    EXPECT_EQ(readFile(path()), continued + jobRecordLine("drilled 5 X5.500 Y-2.125"));
    JobRecord again = record();
    EXPECT_EQ(again.load().drilled, (std::set<int>{1, 2, 3, 5}));
    EXPECT_EQ(again.summary().messages, QStringList());
    EXPECT_EQ(again.summary().startedAt, kStart);
}

// A whole line that fails its check, or does not read as a line of a record,
// is damage: the state is that of the lines before it, and nothing after it
// counts, good lines included.
TEST_F(JobRecordTest, ADamagedLineEndsTheRecordThere) {
    const QList<QByteArray> lines = kRecord.split('\n');
    struct Damage {
        const char* what;
        QByteArray (*apply)(const QByteArray& line);
    };
    const Damage damages[] = {
        {"a text byte changed", [](const QByteArray& l) { return QByteArray(l).replace(0, 1, "x"); }},
        {"a check digit changed",
         [](const QByteArray& l) { return l.left(l.size() - 1) + (l.endsWith('0') ? "1" : "0"); }},
        {"the check missing", [](const QByteArray& l) { return l.left(l.size() - 10); }},
        {"a zero byte", [](const QByteArray& l) { return QByteArray(l).replace(3, 1, QByteArray(1, '\0')); }},
    };
    for (int bad = 5; bad < 12; ++bad) {
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::to_string(bad) + ": " + d.what);
            QByteArray bytes;
            for (int i = 0; i < 12; ++i) bytes += (i == bad ? d.apply(lines[i]) : lines[i]) + "\n";
            writeFile(path(), bytes);
            JobRecord r = record();
            expectState(r.load(), kAfterLines[bad]);
            EXPECT_EQ(r.summary().messages,
                      QStringList{kRecordName + " is damaged at line " + QString::number(bad + 1) +
                                  ": that line and all after it are ignored."});
        }
    }
}

// Lines with a good check that this program never writes.
TEST_F(JobRecordTest, LinesThatDoNotReadAsARecordAreDamage) {
    const QByteArray header = kRecord.left(kRecord.indexOf("start"));
    const char* const strangers[] = {
        "drilled 0 X12.345 Y6.789",        // no hole 0
        "drilled 6 X12.345 Y6.789",        // the board has five
        "drilled 01 X12.345 Y6.789",       // not how a number is written
        "drilled 99999999999 X0.000 Y0.000",
        "drilled -1 X0.000 Y0.000",
        "drilled 1 X12.345",
        "drilled 1 X12.345 Y6.789 again",
        "drilled 1 Y6.789 X12.345",
        "ignored",
        "ignored 2 6",
        "ignored 2 x",
        "start 2026-13-40T25:00:00",
        "start 2026-12-14 15:02:11",
        "end 2026-12-14T15:20:13 drilled 3",
        "drill 1 X12.345 Y6.789",
        "",
        "start 2026-12-14T15:02:11\r",
    };
    for (const char* line : strangers) {
        SCOPED_TRACE(line);
        writeFile(path(), header + jobRecordLine("start 2026-12-14T15:02:11") + jobRecordLine(line) +
                              jobRecordLine("drilled 1 X12.345 Y6.789"));
        JobRecord r = record();
        expectState(r.load(), kAfterLines[6]);
        EXPECT_EQ(r.summary().messages,
                  QStringList{kRecordName + " is damaged at line 7: that line and all after it are ignored."});
    }
}

// A record of another file, size or number of holes, one whose hole lies
// elsewhere than in the drill file, and one that is no record at all: none of
// it is applied, and the next job keeps it aside as .BAD for a person.
TEST_F(JobRecordTest, ARecordOfAnotherBoardIsNeverApplied) {
    const auto replaced = [](const char* from, const char* to) {
        QByteArray bytes;
        for (const QByteArray& line : kRecord.split('\n'))
            if (!line.isEmpty()) {
                const QByteArray text = line.left(line.size() - 10);
                bytes += text == from ? jobRecordLine(to) : line + "\n";
            }
        return bytes;
    };
    const QByteArray otherHash =
        "sha256 " + QCryptographicHash::hash("X1Y1\n", QCryptographicHash::Sha256).toHex();
    const struct {
        QByteArray bytes;
        QString why;
    } cases[] = {
        {replaced("sha256 3a0ebbcda0a58875d1d1873a3bc1d7b7ff4556eabb71f1d5f06d8f8dbef65537", otherHash),
         "belongs to another drill file"},
        {replaced("size (all holes)", "size 0.80"), "belongs to another drill size"},
        {replaced("holes 5", "holes 6"), "was made for another number of holes"},
        {replaced("QUORVANDEL JOB RECORD 1", "QUORVANDEL JOB RECORD 2"),
         "is not a job record of this program"},
        {replaced("board BOARD.DRL", "BOARD.DRL"), "has a damaged header"},
        {QByteArray(kRecord).replace("holes 5 *192dcb86", "holes 5 *192dcb87"), "has a damaged header"},
        {replaced("drilled 2 X0.000 Y0.000", "drilled 2 X0.000 Y0.001"),
         "has hole 2 at X0.000 Y0.001, but the drill file has it at X0.000 Y0.000"},
        {"[Settings]\nCOMport=COM1\n", "has a damaged header"},
        {"", "has no complete header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        writeFile(path(), c.bytes);
        JobRecord r = record();
        expectState(r.load(), kAfterLines[0]);
        EXPECT_EQ(r.summary().messages,
                  QStringList{kRecordName + " " + c.why + ": the record is ignored."});
        EXPECT_FALSE(r.summary().worthAsking());
        // Accepted or not, nothing of it is continued.
        r.accept();
        ASSERT_EQ(r.startJob(kStart, {}), "");
        EXPECT_EQ(readFile(path()), kRecord.left(kRecord.indexOf("drilled 1")));
        EXPECT_EQ(readFile(path(kRecordName + ".BAD")), c.bytes);
        QFile::remove(path(kRecordName + ".BAD"));
    }
}

// A damaged line is dropped from the record when the board is continued, but
// the record as it was stays beside it as .BAD.
TEST_F(JobRecordTest, ContinuingADamagedRecordKeepsACopy) {
    QByteArray bytes = kRecord;
    bytes.replace("drilled 2 X0.000", "drilled 2 X9.000");
    writeFile(path(), bytes);
    JobRecord r = record();
    EXPECT_EQ(r.load().drilled, std::set<int>{1});
    r.accept();
    ASSERT_EQ(r.startJob(kEnd, {}), "");
    EXPECT_EQ(readFile(path(kRecordName + ".BAD")), bytes);
    EXPECT_EQ(readFile(path()), kRecord.left(kRecord.indexOf("drilled 2")) +
                                    "start 2026-12-14T15:20:13 *2ceed1c8\n"
                                    "ignored none *c0be21cf\n");
}

// A board drilled one size at a time: each size has its record, beside the
// record of the whole board, and none sees another's holes.
TEST_F(JobRecordTest, TwoSizesOfOneBoardKeepTheirOwnRecords) {
    JobRecord small = record("0.80");
    JobRecord large = record("1.00 mm");
    JobRecord whole = record();
    for (JobRecord* r : {&small, &large, &whole}) EXPECT_FALSE(r->load().found);
    ASSERT_EQ(small.startJob(kStart, {}), "");
    ASSERT_EQ(large.startJob(kStart, {2}), "");
    ASSERT_EQ(small.recordDrilled(1), "");
    ASSERT_EQ(large.recordDrilled(3), "");
    ASSERT_EQ(large.recordDrilled(5), "");
    EXPECT_EQ(files(), (QStringList{"QUORVANDEL-3A0EBBCDA0A58875-0.80.JOB",
                                    "QUORVANDEL-3A0EBBCDA0A58875-1.00_mm.JOB"}));
    EXPECT_TRUE(readFile(small.path()).contains("\nsize 0.80 *"));

    JobRecord smallAgain = record("0.80");
    JobRecord largeAgain = record("1.00 mm");
    JobRecord wholeAgain = record();
    EXPECT_EQ(smallAgain.load().drilled, std::set<int>{1});
    EXPECT_EQ(smallAgain.summary().ignored, std::set<int>{});
    EXPECT_EQ(largeAgain.load().drilled, (std::set<int>{3, 5}));
    EXPECT_EQ(largeAgain.summary().ignored, std::set<int>{2});
    EXPECT_EQ(largeAgain.summary().nextDrill, 1);
    EXPECT_FALSE(wholeAgain.load().found);
    // The record of one size under the name of another is not applied.
    QFile::copy(small.path(), largeAgain.path() + ".tmp");
    QFile::remove(largeAgain.path());
    QFile::rename(largeAgain.path() + ".tmp", largeAgain.path());
    EXPECT_FALSE(largeAgain.load().found);
    EXPECT_EQ(largeAgain.summary().messages,
              QStringList{"QUORVANDEL-3A0EBBCDA0A58875-1.00_mm.JOB belongs to another drill size: "
                          "the record is ignored."});
}

// The ignored set as the operator changes it, before and during a job: the
// last one written counts, and the next hole passes over ignored holes.
TEST_F(JobRecordTest, IgnoredHoles) {
    JobRecord r = record();
    r.load();
    // Before any record exists the set is only kept: the job writes it.
    EXPECT_EQ(r.recordIgnored({1, 3}), "");
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(r.summary().nextDrill, 2);
    ASSERT_EQ(r.startJob(kStart, r.summary().ignored), "");
    ASSERT_EQ(r.recordDrilled(2), "");
    EXPECT_EQ(r.summary().nextDrill, 4);
    ASSERT_EQ(r.recordIgnored({1, 3, 4, 5}), "");
    EXPECT_EQ(r.summary().nextDrill, 6);
    EXPECT_EQ(r.summary().stillToDrill(), 0);
    ASSERT_EQ(r.recordIgnored({}), "");
    ASSERT_EQ(r.recordIgnored({5}), "");
    EXPECT_EQ(readFile(path()).mid(kRecord.indexOf("start")),
              "start 2026-12-14T15:02:11 *12292b0f\n" + jobRecordLine("ignored 1 3") +
                  "drilled 2 X0.000 Y0.000 *2b3449fc\n" + jobRecordLine("ignored 1 3 4 5") +
                  "ignored none *c0be21cf\n" + jobRecordLine("ignored 5"));

    JobRecord again = record();
    again.load();
    EXPECT_EQ(again.summary().ignored, std::set<int>{5});
    EXPECT_EQ(again.summary().drilled, std::set<int>{2});
    EXPECT_EQ(again.summary().nextDrill, 1);
    EXPECT_EQ(again.summary().stillToDrill(), 3);
}

// "No": the board starts fresh, the old record kept aside. It comes back when
// the board is opened again before a new hole is confirmed, and goes only
// when the new job confirms its first hole.
TEST_F(JobRecordTest, NoPutsTheRecordAsideUntilTheFirstNewHole) {
    writeFile(path(), kRecord);
    const QString aside = kRecordName + ".OLD";
    {
        JobRecord r = record();
        EXPECT_TRUE(r.load().worthAsking());
        EXPECT_EQ(r.setAside(), "");
        EXPECT_EQ(files(), QStringList{aside});
        EXPECT_EQ(readFile(path(aside)), kRecord);
        EXPECT_FALSE(r.summary().found);
        EXPECT_EQ(r.summary().drilled, std::set<int>{});
        EXPECT_EQ(r.summary().ignored, std::set<int>{});
        ASSERT_EQ(r.startJob(kEnd, {}), "");
        EXPECT_EQ(files(), (QStringList{kRecordName, aside}));
        EXPECT_EQ(readFile(path()), kRecord.left(kRecord.indexOf("start")) +
                                        "start 2026-12-14T15:20:13 *2ceed1c8\n"
                                        "ignored none *c0be21cf\n");
    }
    {
        // Opened again with no hole drilled since: asked again.
        JobRecord r = record();
        expectState(r.load(), kAfterLines[12]);
        EXPECT_EQ(files(), QStringList{kRecordName});
        EXPECT_EQ(readFile(path()), kRecord);
        // No again, and this time a hole is drilled.
        ASSERT_EQ(r.startJob(kEnd, {}), "");  // not accepted: set aside by itself
        EXPECT_EQ(files(), (QStringList{kRecordName, aside}));
        ASSERT_EQ(r.recordDrilled(5), "");
        EXPECT_EQ(files(), QStringList{kRecordName});
    }
    JobRecord r = record();
    EXPECT_EQ(r.load().drilled, std::set<int>{5});
    EXPECT_EQ(r.summary().startedAt, kEnd);
}

// Yes: the next job goes on in the same record, and a finished board is not
// asked about.
TEST_F(JobRecordTest, YesContinuesTheRecord) {
    writeFile(path(), kRecord);
    JobRecord r = record();
    r.load();
    r.accept();
    ASSERT_EQ(r.startJob(kEnd, {4}), "");
    ASSERT_EQ(r.recordDrilled(5), "");
    EXPECT_FALSE(r.summary().worthAsking());
    EXPECT_EQ(readFile(path()), kRecord + "start 2026-12-14T15:20:13 *2ceed1c8\n" +
                                    jobRecordLine("ignored 4") + jobRecordLine("drilled 5 X5.500 Y-2.125"));
    JobRecord again = record();
    EXPECT_EQ(again.load().drilled, (std::set<int>{1, 2, 3, 5}));
    EXPECT_EQ(again.summary().nextDrill, 6);
    EXPECT_TRUE(again.summary().found);
    EXPECT_FALSE(again.summary().worthAsking());
    EXPECT_EQ(again.summary().startedAt, kStart);
}

// Outside input that is no record: refused or ignored at once, with a
// message, and never written into.
TEST_F(JobRecordTest, WhatIsNoFileIsNeverReadNorWritten) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    JobRecord r = record();
    EXPECT_FALSE(r.load().found);
    EXPECT_EQ(r.summary().messages, QStringList{kRecordName + " is not a regular file: it is ignored."});
    EXPECT_EQ(r.startJob(kStart, {}), "Not a regular file");
    EXPECT_EQ(r.setAside(), "Not a regular file");
    QFile::remove(path());

    QByteArray huge = kRecord;
    huge += QByteArray(MaxJobRecordSize, 'x');
    writeFile(path(), huge);
    JobRecord big = record();
    EXPECT_FALSE(big.load().found);
    EXPECT_EQ(big.summary().messages, QStringList{kRecordName + " is larger than 4 MiB: it is ignored."});
}

// A write the disk refuses half-way (here a file size limit, as a full disk
// would): the piece that got out is taken back, so the record reads as before
// and the next line goes on after whole lines.
TEST_F(JobRecordTest, AHalfWrittenLineIsTakenBack) {
    JobRecord r = record();
    r.load();
    ASSERT_EQ(r.startJob(kStart, {}), "");
    const QByteArray before = readFile(path());
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = old;
    tight.rlim_cur = rlim_t(before.size() + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const QString error = r.recordDrilled(1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(readFile(path()), before);
    EXPECT_EQ(r.summary().drilled, std::set<int>{});
    ASSERT_EQ(r.recordDrilled(1), "");
    EXPECT_EQ(readFile(path()), before + "drilled 1 X12.345 Y6.789 *c1a0b174\n");
}

// A job of one drill size says so on its start line, and a record with such
// a line reads back like any other.
TEST_F(JobRecordTest, AJobOfOneSizeNamesItOnItsStartLine) {
    {
        JobRecord r = record();
        r.load();
        ASSERT_EQ(r.startJob(kStart, {}, "1.00 mm"), "");
        ASSERT_EQ(r.recordDrilled(2), "");
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[5], QByteArray(jobRecordLine("start 2026-12-14T15:02:11 size 1.00_mm")).trimmed());
    JobRecord again = record();
    expectState(again.load(), {true, true, {2}, {}, 1});
}

// A board placed at load (another origin, mirrored) records where the machine
// drilled, after a line that says how the board was placed; read again, the
// record gives the same placement, worked out on the file, and checks its
// holes against the file's holes placed that way.
TEST_F(JobRecordTest, APlacedBoardRecordsItsPlacementAndWhereItDrilled) {
    const QByteArray header = kRecord.left(kRecord.indexOf("start"));
    const struct {
        BoardPlacement::Origin origin;
        bool mirrored;
        QByteArray lines;  // after the header
    } cases[] = {
        {BoardPlacement::OnHole, false,
         "origin hole 3 X+1.500 Y-20.000 *51c0ad4f\n"
         "start 2026-12-14T15:02:11 *12292b0f\n"
         "ignored none *c0be21cf\n"
         "drilled 1 X13.845 Y-13.211 *d60c975f\n"
         "drilled 4 X31.500 Y20.250 *68c31816\n"},
        {BoardPlacement::OnCorner, true,
         "origin mirrored corner X+30.000 Y+2.125 *02db2669\n"
         "start 2026-12-14T15:02:11 *12292b0f\n"
         "ignored none *c0be21cf\n"
         "drilled 1 X17.655 Y8.914 *b28c4dfc\n"
         "drilled 4 X0.000 Y42.375 *a040f893\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.left(30).toStdString());
        QFile::remove(path());
        JobBoard board = boardOf(kDrillFile);
        board.placement = *placementOf(board.holes, c.origin, c.mirrored, 3);
        JobRecord r(dir.path(), board);
        EXPECT_FALSE(r.load().found);
        ASSERT_EQ(r.startJob(kStart, {}), "");
        ASSERT_EQ(r.recordDrilled(1), "");
        ASSERT_EQ(r.recordDrilled(4), "");
        EXPECT_EQ(readFile(path()), header + c.lines);

        // Read by a loader that knows only the file: the placement comes
        // from the record.
        JobRecord again = record();
        const JobRecordSummary& s = again.load();
        EXPECT_TRUE(s.found);
        EXPECT_EQ(s.drilled, (std::set<int>{1, 4}));
        EXPECT_EQ(s.messages, QStringList());
        EXPECT_EQ(placementRecordText(s.placement), placementRecordText(board.placement));
        EXPECT_EQ(s.placement.dx, board.placement.dx);
        EXPECT_EQ(s.placement.dy, board.placement.dy);
        // Continued, the next hole goes where the placement puts it.
        again.accept();
        ASSERT_EQ(again.recordDrilled(2), "");
        const TDrillPoint two = board.placement.apply(board.holes[1]);
        EXPECT_TRUE(readFile(path()).endsWith(jobRecordLine("drilled 2 X" + formatFixed(two.X, 3) +
                                                            " Y" + formatFixed(two.Y, 3))));
    }
    // A record without the line (as all were before boards were placed) is
    // of the board as in the file.
    writeFile(path(), kRecord);
    JobRecord old = record();
    EXPECT_TRUE(old.load().found);
    EXPECT_EQ(old.summary().placement.origin, BoardPlacement::AsInFile);
    EXPECT_FALSE(old.summary().placement.moves());
    EXPECT_EQ(old.summary().drilled, (std::set<int>{1, 2, 3}));
}

// An origin line that does not say what the file gives, or stands anywhere
// but first after the header, is damage; and a placed record's hole must lie
// where the placement puts the file's hole.
TEST_F(JobRecordTest, AnOriginLineMustFitTheFile) {
    const QByteArray header = kRecord.left(kRecord.indexOf("start"));
    const QByteArray start = jobRecordLine("start 2026-12-14T15:02:11");
    const struct {
        QByteArray body;
        int damagedLine;
    } cases[] = {
        {jobRecordLine("origin hole 3 X+1.500 Y-20.001") + start, 6},  // not hole 3's shift
        {jobRecordLine("origin mirrored hole 3 X+1.500 Y-20.000") + start, 6},  // mirrored: -1.500
        {jobRecordLine("origin hole 6 X+0.000 Y+0.000") + start, 6},   // no hole 6
        {jobRecordLine("origin hole 03 X+1.500 Y-20.000") + start, 6},
        {jobRecordLine("origin side X+0.000 Y+0.000") + start, 6},
        {jobRecordLine("origin corner X+1.500") + start, 6},
        {start + jobRecordLine("origin hole 3 X+1.500 Y-20.000"), 7},  // after the start
        {jobRecordLine("origin hole 3 X+1.500 Y-20.000") +
             jobRecordLine("origin hole 3 X+1.500 Y-20.000"),
         7},  // twice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        writeFile(path(), header + c.body + jobRecordLine("drilled 1 X12.345 Y6.789"));
        JobRecord r = record();
        EXPECT_TRUE(r.load().found);
        EXPECT_TRUE(r.summary().drilled.empty());
        EXPECT_EQ(r.summary().messages,
                  QStringList{kRecordName + " is damaged at line " + QString::number(c.damagedLine) +
                              ": that line and all after it are ignored."});
    }
    // Placed, the hole drilled where the file (unplaced) has it is elsewhere.
    writeFile(path(), header + jobRecordLine("origin hole 3 X+1.500 Y-20.000") + start +
                          jobRecordLine("drilled 1 X12.345 Y6.789"));
    JobRecord r = record();
    EXPECT_FALSE(r.load().found);
    EXPECT_EQ(r.summary().messages,
              QStringList{kRecordName + " has hole 1 at X12.345 Y6.789, but the board placed as "
                                        "recorded has it at X13.845 Y-13.211: the record is ignored."});
}

// A job bit by bit keeps which sizes it finished; a record written before
// such lines were kept reads as it did, and one with them reads them back.
TEST_F(JobRecordTest, SizesDoneReadBack) {
    {
        JobRecord r = record();
        r.load();
        EXPECT_EQ(r.recordSizeDone("0.80"), "No job was started");
        ASSERT_EQ(r.startJob(kStart, {}), "");
        ASSERT_EQ(r.recordDrilled(1), "");
        ASSERT_EQ(r.recordDrilled(2), "");
        ASSERT_EQ(r.recordSizeDone("0.80"), "");
        ASSERT_EQ(r.recordDrilled(3), "");
        ASSERT_EQ(r.recordSizeDone("none"), "");
        EXPECT_EQ(r.summary().sizesDone, (QStringList{"0.80", "none"}));
    }
    const QList<QByteArray> lines = readFile(path()).split('\n');
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[9] + '\n', jobRecordLine("done size 0.80"));
    JobRecord again = record();
    expectState(again.load(), {true, true, {1, 2, 3}, {}, 4});
    EXPECT_EQ(again.summary().sizesDone, (QStringList{"0.80", "none"}));
    EXPECT_EQ(again.summary().messages, QStringList());

    // The record of one job as it was written before.
    writeFile(path(), kRecord);
    JobRecord old = record();
    expectState(old.load(), kAfterLines[12]);
    EXPECT_EQ(old.summary().sizesDone, QStringList());
    EXPECT_EQ(old.summary().messages, QStringList());
}
