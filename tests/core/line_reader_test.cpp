// Reading a file line by line: every line end, a read that fails half-way, a
// line without end, and a reader that stops early stops reading.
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

  protected:
    qint64 readData(char* data, qint64 max) override {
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

// A line without end, as from /dev/zero or a huge file of one line, ends the
// read as a failure once it passes the longest line allowed, having taken
// little more than that from the source. A line of exactly that length is
// read whole.
TEST(LineReader, OverlongLineEndsTheReadWithBoundedMemory) {
    {
        Device dev(QByteArray(), 4096);
        dev.endless = QByteArray(1, '\0');
        LineReader reader(dev);
        QString line;
        EXPECT_FALSE(reader.next(line));
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.error().toStdString(), "Line longer than 65536 characters");
        EXPECT_LE(dev.handedOut, 65536 + 16384);
    }
    {
        Device dev("X1Y1\n" + QByteArray(65537, 'A') + "\nX2Y2\n", 65536);
        LineReader reader(dev);
        EXPECT_EQ(readAll(reader), QStringList{"X1Y1"});
        EXPECT_TRUE(reader.failed());
    }
    {
        Device dev(QByteArray(65536, 'A') + "\nX2Y2", 65536);
        LineReader reader(dev);
        const QStringList lines = readAll(reader);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].size(), 65536);
        EXPECT_EQ(lines[1].toStdString(), "X2Y2");
        EXPECT_FALSE(reader.failed());
    }
}
