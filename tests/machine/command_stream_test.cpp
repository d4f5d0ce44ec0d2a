// The channel of a continuous jog's stream against a scripted controller whose
// bytes arrive when the test says: every line judged by its own answer, status
// reports told apart from answers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "machine/grbl_lines.h"
#include "support/machine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// Connected; `at(ms, bytes)` makes the bytes arrive once the clock reaches ms.
struct Timed : ScriptedMachine {
    std::vector<std::pair<qint64, QByteArray>> arrivals;
    Timed() {
        clock.onSleep = [this](int) { deliver(); };
    }
    void at(qint64 ms, QByteArray bytes) { arrivals.emplace_back(ms, std::move(bytes)); }
    void deliver() {
        for (auto& [ms, bytes] : arrivals)
            if (!bytes.isEmpty() && clock.now >= ms) {
                serial.feed(bytes);
                bytes.clear();
            }
    }
};

}  // namespace

TEST(GrblLines, CompleteLinesOnlyWithoutLineEnds) {
    const struct {
        QStringList chunks;
        QStringList lines;
        QString rest;  // what a further chunk "\n" completes
    } cases[] = {
        {{"ok\r\n"}, {"ok"}, ""},
        {{"o", "k\r", "\nerror:9\r\n"}, {"ok", "error:9"}, ""},
        {{"\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\nok\r\n<Ru"},
         {"<Idle|MPos:0.000,0.000,0.000|FS:0,0>", "ok"},
         "<Ru"},
        {{"ok\n\nok\n"}, {"ok", "ok"}, ""},
        {{"Grbl 1.1h"}, {}, "Grbl 1.1h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunks.join("|").toStdString());
        GrblLineReader reader;
        QStringList lines;
        for (const QString& chunk : c.chunks) {
            reader.add(chunk);
            while (auto line = reader.next()) lines << *line;
        }
        EXPECT_EQ(lines, c.lines);
        reader.add("\n");
        const auto last = reader.next();
        EXPECT_EQ(last.value_or(QString()), c.rest);
    }
}

// Every line the controller sends is sorted once; what it is, its number and
// its state are read from the sorted line, never from the text again.
TEST(GrblLines, EachLineIsSortedIntoItsKind) {
    using Kind = GrblLine::Kind;
    const struct {
        const char* line;
        Kind kind;
        std::optional<int> code;
        const char* state;
        std::optional<QString> alarm;
    } cases[] = {
        {"ok", Kind::Ok, {}, "", {}},
        {"okay", Kind::Unknown, {}, "", {}},
        {"error:9", Kind::Error, 9, "", {}},
        {"error: Bad number format", Kind::Error, {}, "", {}},
        {"ALARM:3", Kind::Alarm, 3, "", "3"},
        {"ALARM: Hard limit", Kind::Alarm, {}, "", "Hard limit"},
        {"<Run|MPos:1.000,2.000,0.000|FS:500,0>", Kind::StatusReport, {}, "Run", {}},
        {"<Idle,MPos:1.000,2.000,0.000,WPos:1.000,2.000,0.000>", Kind::StatusReport, {}, "Idle", {}},
        {"<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>", Kind::StatusReport, {}, "Hold:0", {}},
        {"<Alarm|MPos:0.000,0.000,0.000|FS:0,0>", Kind::StatusReport, {}, "Alarm", "Alarm"},
        {"<Idle|>", Kind::StatusReport, {}, "Idle", {}},
        {"Grbl 1.1h ['$' for help]", Kind::Banner, {}, "", {}},
        {"Grbl", Kind::Unknown, {}, "", {}},
        {"[MSG:Caution: Unlocked]", Kind::Message, {}, "", {}},
        {"[MSG:Reset to continue]", Kind::Message, {}, "", {}},
        {"['$H'|'$X' to unlock]", Kind::Message, {}, "", {}},  // 0.9
        {"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", Kind::Message, {}, "", {}},
        {"$110=500.000", Kind::Message, {}, "", {}},
        {"$N0=G21", Kind::Message, {}, "", {}},
        {">G21:ok", Kind::Message, {}, "", {}},
        // Stray bytes: none of GRBL's lines.
        {"\xd5\x8a\x1bq~\xff", Kind::Unknown, {}, "", {}},
        {"[MSG:Caution\xff]", Kind::Unknown, {}, "", {}},
        {"[MSG:cut off", Kind::Unknown, {}, "", {}},
        {"$", Kind::Unknown, {}, "", {}},
        {"$x=1", Kind::Unknown, {}, "", {}},
        {">G21", Kind::Unknown, {}, "", {}},
        {"o", Kind::Unknown, {}, "", {}},
        {"\x7f", Kind::Unknown, {}, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const GrblLine sorted = sortLine(QString::fromLatin1(c.line));
        EXPECT_EQ(sorted.kind, c.kind);
        EXPECT_EQ(sorted.code, c.code);
        EXPECT_EQ(sorted.state, c.state);
        EXPECT_EQ(sorted.alarm, c.alarm);
    }
}

// A status report's position and speed are read once, when it is sorted;
// every other line has none.
TEST(GrblLines, ReportCarriesItsPositionAndSpeed) {
    const struct {
        const char* line;
        StatusPosition position;
        std::optional<Real> feed;
    } cases[] = {
        {"<Run|MPos:1.500,-2.000,-0.750|FS:300,1000>", {1.5L, -2.0L, -0.75L}, 300.0L},
        {"<Jog|WPos:0.000,10.000,2.000|F:60>", {0.0L, 10.0L, 2.0L}, 60.0L},
        {"<Idle,MPos:5.000,6.000,0.000,WPos:5.000,6.000,0.000>", {5.0L, 6.0L, 0.0L}, {}},
        {"<Idle|MPos:5.0x,6.000,0.000|FS:0,0>", {{}, 6.0L, 0.0L}, 0.0L},
        {"<Idle|>", {}, {}},
        {"ok", {}, {}},
        {"ALARM:1", {}, {}},
        {"[MSG:Pgm End]", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const GrblLine sorted = sortLine(QString::fromLatin1(c.line));
        EXPECT_EQ(sorted.position.x, c.position.x);
        EXPECT_EQ(sorted.position.y, c.position.y);
        EXPECT_EQ(sorted.position.z, c.position.z);
        EXPECT_EQ(sorted.feed, c.feed);
    }
}

// Whatever a line holds, the log shows it in printable ASCII.
TEST(GrblLines, PrintableLineShowsEveryByte) {
    const struct {
        const char* line;
        bool keepLineEnds;
        const char* shown;
    } cases[] = {
        {"[MSG:Caution: Unlocked]", false, "[MSG:Caution: Unlocked]"},
        {"\xd5\x8a\x1bq~\xff", false, "\\xD5\\x8A\\x1Bq~\\xFF"},
        {"a\\b", false, "a\\\\b"},
        {"\x7f\x80 ", false, "\\x7F\\x80 "},
        {"\r\nGrbl\x01\r\n", false, "\\x0D\\x0AGrbl\\x01\\x0D\\x0A"},
        {"\r\nGrbl\x01\r\n", true, "\r\nGrbl\\x01\r\n"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(printableLine(QString::fromLatin1(c.line), c.keepLineEnds),
                  QString::fromLatin1(c.shown));
    }
}

// The line's answer is read when it comes, after the 100 ms wait if need be;
// a status report before it is no answer and stays out of the log.
TEST(CommandStream, LineIsJudgedByItsOwnAnswerWhenItComes) {
    const struct {
        const char* name;
        std::vector<std::pair<qint64, QByteArray>> arrivals;
        bool accepted;
        const char* logLine;
        qint64 endsAt;
    } cases[] = {
        {"at once", {{10, "ok\r\n"}}, true, "G0X1 ok", 100},
        {"late", {{250, "ok\r\n"}}, true, "G0X1 ok", 250},
        {"split", {{50, "o"}, {180, "k\r\n"}}, true, "G0X1 ok", 180},
        {"report first",
         {{50, "<Run|MPos:1.000,0.000,0.000|FS:500,0>\r\nok\r\n"}},
         true,
         "G0X1 ok",
         100},
        {"late error", {{150, "error:22\r\n"}}, false, "G0X1 error:22", 150},
        {"message first", {{50, "[MSG:Pgm End]\r\nok\r\n"}}, false, "G0X1 [MSG:Pgm End]ok", 100},
        {"silent", {}, false, "G0X1 ", 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timed rig;
        rig.arrivals = c.arrivals;
        EXPECT_EQ(rig.channel.send("G0X1"), c.accepted);
        EXPECT_EQ(rig.serial.written, QByteArrayList{"G0X1\r"});
        EXPECT_EQ(rig.log, QStringList{c.logLine});
        EXPECT_EQ(rig.clock.now, c.endsAt);
    }
}

// Over a link that delivers every answer 150 ms late, the plain channel
// judges the first line rejected and credits its "ok" to the second; the
// stream's channel credits each to its own line.
TEST(CommandStream, LateOkIsNotCreditedToTheNextLine) {
    Timed rig;
    rig.serial.onWrite = [&](const QByteArray& b) {
        if (b.endsWith('\r')) rig.at(rig.clock.now + 150, "ok\r\n");
    };
    EXPECT_TRUE(rig.channel.send("G0X1"));
    EXPECT_TRUE(rig.channel.send("G0X2"));
    EXPECT_EQ(rig.log, (QStringList{"G0X1 ok", "G0X2 ok"}));
}

TEST(CommandStream, WaitForTheAnswerEndsWithTheLinkOrStop) {
    const struct {
        const char* name;
        std::function<void(Timed&)> cut;
    } cases[] = {
        {"port closed", [](Timed& r) { r.serial.close(); }},
        {"disconnected", [](Timed& r) { r.state.CNCConnected = false; }},
        {"stop", [](Timed& r) { r.state.JobRunning = r.state.JobStopped = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timed rig;
        rig.clock.onSleep = [&](int) {
            if (rig.clock.now == 300) c.cut(rig);
        };
        EXPECT_FALSE(rig.channel.send("G0X1"));
        EXPECT_EQ(rig.clock.now, 300);
        EXPECT_EQ(rig.log, QStringList{"G0X1 "});
    }
}

// A status query on the stream: the first report that comes, passing over
// answers of lines already given up on; nothing after 500 ms of silence.
TEST(CommandStream, StatusQueryTakesTheReport) {
    Timed rig;
    rig.at(20, "ok\r\n<Run|MPos:1.5");
    rig.at(30, "00,0.000,0.000|FS:500,0>\r\n");
    EXPECT_EQ(rig.connection.streamStatus(), "<Run|MPos:1.500,0.000,0.000|FS:500,0>");
    EXPECT_EQ(rig.clock.now, 30);

    const qint64 before = rig.clock.now;
    EXPECT_EQ(rig.connection.streamStatus(), QString());
    EXPECT_EQ(rig.clock.now - before, 500);
    EXPECT_EQ(rig.serial.written, (QByteArrayList{"?", "?"}));
    EXPECT_TRUE(rig.log.isEmpty());
}

// What else the controller sends on the stream. After an alarm the lines
// still owed an answer are given up (the controller drops them), so each
// later answer is its own line's; stray bytes before an "ok" answer nothing
// and leave the line accepted; messages nobody's answer carries are logged
// as they come.
TEST(CommandStream, AnswersBesideAlarmsNoiseAndMessages) {
    const struct {
        const char* name;
        std::vector<std::pair<qint64, QByteArray>> arrivals;
        QList<bool> accepted;  // of G0X1, G0X2, G0X3, sent one after the other
        QStringList log;
        int written = 3;  // of those lines, the ones that went out
    } cases[] = {
        // The alarm's line is never answered; the next two are refused, each
        // its own refusal.
        {"alarm",
         {{50, "ALARM:1\r\n"}, {150, "error:9\r\n"}, {250, "error:9\r\n"}},
         {false, false, false},
         {"G0X1 ALARM:1", "G0X2 error:9", "G0X3 error:9"}},
        // A limit: nothing but a reset is taken, and nothing more goes out.
        {"alarm and its message",
         {{50, "ALARM:2\r\n[MSG:Reset to continue]\r\n"}},
         {false, false, false},
         {"[MSG:Reset to continue]", "G0X1 ALARM:2"},
         1},
        // As GRBL 1.1h sends them after a soft limit: the message a moment
        // after the alarm, when the next line is out; that line is given up.
        {"alarm, its message after the next line",
         {{50, "ALARM:2\r\n"}, {150, "[MSG:Reset to continue]\r\n"}},
         {false, false, false},
         {"G0X1 ALARM:2", "[MSG:Reset to continue]", "G0X2 "},
         2},
        {"noise before an ok",
         {{50, "\xd5\x8a\r\nok\r\n"}, {150, "ok\r\n"}, {250, "ok\r\n"}},
         {true, true, true},
         {"CNC sent an unknown line: \\xD5\\x8A", "G0X1 ok", "G0X2 ok", "G0X3 ok"}},
        {"noise alone, then the late ok",
         {{50, "~\xff\r\n"}, {3000, "ok\r\n"}, {3150, "ok\r\n"}, {3250, "ok\r\n"}},
         {true, true, true},
         {"CNC sent an unknown line: ~\\xFF", "G0X1 ok", "G0X2 ok", "G0X3 ok"}},
        // A message before a line's "ok" is still part of its answer.
        {"message before an ok",
         {{50, "[MSG:Pgm End]\r\nok\r\n"}, {150, "ok\r\n"}, {250, "ok\r\n"}},
         {false, true, true},
         {"G0X1 [MSG:Pgm End]ok", "G0X2 ok", "G0X3 ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timed rig;
        rig.arrivals = c.arrivals;
        QList<bool> accepted;
        for (const char* line : {"G0X1", "G0X2", "G0X3"}) accepted << rig.channel.send(line);
        EXPECT_EQ(accepted, c.accepted);
        QStringList log = rig.log;
        log.removeIf([](const QString& l) { return l.startsWith("CNC ALARM"); });
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(rig.serial.written.size(), c.written);
    }
}
