// Reading a file line by line: every line end, a read that fails half-way, a
// line too long, and a reader that stops early stops reading.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cstring>

#include "core/line_reader.h"
#include "support/rig.h"

using namespace qv;

namespace {

// A device that hands out its bytes `step` at a time (so that a CR LF can
// fall across two reads) and then ends, fails, or goes on for ever with
// `endless` repeated, as /dev/zero would.
class Device : public QIODevice {
  public:
    Device(QByteArray bytes, qint64 step) : bytes_(std::move(bytes)), step_(step) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

    bool failAtEnd = false;
    QByteArray endless;
    qint64 handedOut = 0;  // bytes the reader has taken
    // The reader's memory, looked at whenever it reads.
    const LineReader* reader = nullptr;
    qsizetype mostHeld = 0;

  protected:
    qint64 readData(char* data, qint64 max) override {
        if (reader) mostHeld = std::max(mostHeld, reader->heldBytes());
        if (bytes_.isEmpty() && !endless.isEmpty()) {
            while (bytes_.size() < step_) bytes_ += endless;
        }
        if (bytes_.isEmpty()) {
            if (!failAtEnd) return 0;
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min<qint64>({max, step_, bytes_.size()});
        std::memcpy(data, bytes_.constData(), size_t(n));
        bytes_.remove(0, n);
        handedOut += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QByteArray bytes_;
    qint64 step_;
};

QStringList readAll(LineReader& reader) {
    QStringList lines;
    QString line;
    while (reader.next(line)) lines << line;
    return lines;
}

}  // namespace

TEST(LineReader, EveryLineEndWhereverTheReadsSplitIt) {
    const struct {
        const char* bytes;
        QStringList lines;
    } cases[] = {
        {"M48\r\nX1Y2\nX3Y4\rX5Y6\r\rX7Y8", {"M48", "X1Y2", "X3Y4", "X5Y6", "", "X7Y8"}},
        {"X1Y2\r\n", {"X1Y2"}},
        {"X1Y2\r", {"X1Y2"}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},
        {"\r\r\n\n", {"", "", ""}},
        {"", {}},
        {"a\xe9z\n", {QString::fromLatin1("a\xe9z")}},  // one byte per character
    };
    for (const auto& c : cases) {
        for (const qint64 step : {1, 2, 3, 7, 65536}) {
            SCOPED_TRACE(QByteArray(c.bytes).toHex().toStdString() + " in steps of " +
                         std::to_string(step));
            Device dev(c.bytes, step);
            LineReader reader(dev);
            EXPECT_EQ(readAll(reader), c.lines);
            EXPECT_FALSE(reader.failed());
        }
    }
}

TEST(LineReader, KeepsCompleteLinesBeforeAFailure) {
    for (const qint64 step : {1, 4, 65536}) {
        Device dev("X1Y2\r\nX3Y4\rX5.5Y6", step);
        dev.failAtEnd = true;
        LineReader reader(dev);
        EXPECT_EQ(readAll(reader), (QStringList{"X1Y2", "X3Y4"}));
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.error().toStdString(), "Input/output error");
    }
}

// A reader that stops takes no more than one block beyond the line it
// stopped at: an endless source is read no further than asked.
TEST(LineReader, StopsReadingWhereTheCallerStops) {
    Device dev(QByteArray(), 65536);
    dev.endless = "X1.25Y2.5\r\n";  // 11 bytes a line, for ever
    LineReader reader(dev);
    QString line;
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(reader.next(line));
        ASSERT_EQ(line.toStdString(), "X1.25Y2.5");
    }
    EXPECT_GE(dev.handedOut, 1500 * 11);
    EXPECT_LE(dev.handedOut, 1500 * 11 + 16384);
}

// A line longer than allowed is passed over whole, as any line that is not
// a hole, wherever the reads split it and whatever ends it; the lines around
// it are read as usual. Nothing of it is handed out, not even a start that
// looks like a hole. A line of exactly the longest length is read whole.
TEST(LineReader, OverlongLineIsPassedOverWhole) {
    const QByteArray comment = ";" + QByteArray(69999, 'c');
    const QByteArray holeLike = "X9Y9" + QByteArray(70000, '0');
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"X1Y1\n" + comment + "\nX2Y2\n", {"X1Y1", "X2Y2"}},
        {"X1Y1\r\n" + comment + "\r\nX2Y2\r\n", {"X1Y1", "X2Y2"}},
        {"X1Y1\r" + holeLike + "\r\rX2Y2", {"X1Y1", "", "X2Y2"}},
        {holeLike + "\n" + holeLike + "\nX2Y2\n", {"X2Y2"}},
        {"X1Y1\n" + QByteArray(65537, 'A') + "\nX2Y2\n", {"X1Y1", "X2Y2"}},
        {"X1Y1\n" + holeLike, {"X1Y1"}},  // the last line, without a line end
        {QByteArray(65536, 'A') + "\nX2Y2", {QString(65536, QLatin1Char('A')), "X2Y2"}},
    };
    for (const auto& c : cases) {
        for (const qint64 step : {1, 3, 4096, 65536, 1 << 20}) {
            SCOPED_TRACE(c.bytes.left(8).toStdString() + "... in steps of " + std::to_string(step));
            Device dev(c.bytes, step);
            LineReader reader(dev);
            EXPECT_EQ(readAll(reader), c.lines);
            EXPECT_FALSE(reader.failed());
            EXPECT_EQ(dev.handedOut, c.bytes.size());
        }
    }
}

// However long a line, the reader holds no more than about one line of the
// longest length and one block (the array grows by doubling), also while it
// passes over a line of many megabytes, or one a failed read cuts.
TEST(LineReader, OverlongLineCostsBoundedMemory) {
    const qsizetype bound = 2 * (LineReader::kMaxLineLength + 16384);
    const QByteArray huge(8 << 20, 'A');
    {
        Device dev("X1Y1\n" + huge + "\nX2Y2\n", 65536);
        LineReader reader(dev);
        dev.reader = &reader;
        EXPECT_EQ(readAll(reader), (QStringList{"X1Y1", "X2Y2"}));
        EXPECT_EQ(dev.handedOut, 5 + huge.size() + 6);
        EXPECT_GT(dev.mostHeld, 0);
        EXPECT_LE(dev.mostHeld, bound);
        EXPECT_LE(reader.heldBytes(), bound);
    }
    {
        Device dev("X1Y1\n" + huge, 4096);
        dev.failAtEnd = true;
        LineReader reader(dev);
        dev.reader = &reader;
        EXPECT_EQ(readAll(reader), QStringList{"X1Y1"});
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.error().toStdString(), "Input/output error");
        EXPECT_LE(dev.mostHeld, bound);
    }
}
