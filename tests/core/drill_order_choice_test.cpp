// The drilling order chosen outlives the program in a file of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/drill_order_choice.h"

using namespace qv;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(DrillOrderChoice, KeptAndReadBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath("QUORVANDEL-ORDER.TXT");
    EXPECT_FALSE(readShortestOrderChosen(dir.path()));
    EXPECT_EQ(writeShortestOrderChosen(dir.path(), true), "");
    EXPECT_EQ(readAll(file), "shortest\n");
    EXPECT_TRUE(readShortestOrderChosen(dir.path()));
    EXPECT_EQ(writeShortestOrderChosen(dir.path(), false), "");
    EXPECT_EQ(readAll(file), "file\n");
    EXPECT_FALSE(readShortestOrderChosen(dir.path()));
}

// Only the word we write chooses the shortest order; anything else, or a
// file far longer than it, is the file's order.
TEST(DrillOrderChoice, AnythingElseIsTheFilesOrder) {
    const struct {
        QByteArray bytes;
        bool shortest;
    } cases[] = {
        {"shortest\r\n", true}, {"shortest", true},      {"Shortest\n", false},
        {"shortest path\n", false}, {"", false},          {QByteArray(200, ' ') + "shortest", false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        writeAll(dir.filePath("QUORVANDEL-ORDER.TXT"), c.bytes);
        EXPECT_EQ(readShortestOrderChosen(dir.path()), c.shortest) << c.bytes.toStdString();
    }
    // Not a regular file: nothing read.
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir("QUORVANDEL-ORDER.TXT"));
    EXPECT_FALSE(readShortestOrderChosen(other.path()));
    EXPECT_NE(writeShortestOrderChosen(other.path(), true), "");
}
