// Opening only regular files: a FIFO (with or without a writer), a device, a
// link to one and a folder are refused at once, without waiting, by the look
// before the open and by the open itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/regular_file.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// A folder with one of each kind of file, the FIFOs made by the test itself.
struct Files {
    QTemporaryDir dir;
    int writer = -1;  // holds "fifo-with-writer" open for writing

    Files() {
        writeFile(path("board.drl"), "X1Y2\n");
        EXPECT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path("fifo-with-writer")).constData(), 0600), 0);
        // Read and write at once: opens a FIFO without waiting for a reader.
        writer = ::open(QFile::encodeName(path("fifo-with-writer")).constData(), O_RDWR);
        EXPECT_GE(writer, 0);
        EXPECT_TRUE(QFile::link("/dev/zero", path("zero-link")));
        EXPECT_TRUE(QFile::link(path("board.drl"), path("board-link")));
        EXPECT_TRUE(QDir(dir.path()).mkdir("folder"));
    }
    ~Files() {
        if (writer >= 0) ::close(writer);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

const char* const kNotRegular[] = {"fifo", "fifo-with-writer", "zero-link", "folder"};

}  // namespace

TEST(RegularFile, OnlyRegularFilesOpen) {
    Files files;
    for (const char* name : kNotRegular) {
        SCOPED_TRACE(name);
        QFile file;
        QString error;
        EXPECT_FALSE(openRegularFile(files.path(name), file, &error));
        EXPECT_EQ(error.toStdString(), "Not a regular file");
        EXPECT_FALSE(file.isOpen());
    }
    {
        QFile file;
        QString error;
        EXPECT_FALSE(openRegularFile("/dev/zero", file, &error));
        EXPECT_EQ(error.toStdString(), "Not a regular file");
    }
    {
        QFile file;
        QString error;
        EXPECT_FALSE(openRegularFile(files.path("missing"), file, &error));
        EXPECT_EQ(error.toStdString(), "No such file or directory");
    }
    for (const char* name : {"board.drl", "board-link"}) {
        SCOPED_TRACE(name);
        QFile file;
        QString error;
        ASSERT_TRUE(openRegularFile(files.path(name), file, &error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(file.readAll().toStdString(), "X1Y2\n");
    }
}

// The open itself, as it meets a FIFO put in the file's place after the look:
// it neither waits for a writer nor reads, and refuses.
TEST(RegularFile, TheOpenItselfNeverWaits) {
    Files files;
    for (const char* name : kNotRegular) {
        SCOPED_TRACE(name);
        QFile file;
        QString error;
        EXPECT_FALSE(openRegularNoWait(files.path(name), file, &error));
        EXPECT_EQ(error.toStdString(), "Not a regular file");
    }
    QFile file;
    QString error;
    ASSERT_TRUE(openRegularNoWait(files.path("board.drl"), file, &error));
    EXPECT_EQ(file.readAll().toStdString(), "X1Y2\n");
}

TEST(RegularFile, ForUpdateCreatesOrRefuses) {
    Files files;
    for (const char* name : kNotRegular) {
        SCOPED_TRACE(name);
        bool created = true;
        QString error;
        EXPECT_EQ(openRegularForUpdate(files.path(name), &created, &error), -1);
        EXPECT_EQ(error.toStdString(), "Not a regular file");
    }
    bool created = false;
    QString error;
    int fd = openRegularForUpdate(files.path("new.set"), &created, &error);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(created);
    ::close(fd);
    EXPECT_TRUE(QFileInfo(files.path("new.set")).isFile());
    fd = openRegularForUpdate(files.path("board-link"), &created, &error);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(created);
    ::close(fd);
}
