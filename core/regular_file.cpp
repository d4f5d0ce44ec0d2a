/*
 * Opens files by path and refuses what is not regular, leaving the reason in the caller's text.
 * Each open goes through openNoWait, which checks the descriptor it got; the two read-only
 * functions then pass it to wrap, which ties it to the caller's QFile. The update function returns
 * the bare descriptor, which its caller must close.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The result is false in every case, so a caller can report and fail in one statement; a null
// error drops the text.
bool setError(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Opens without waiting and keeps the descriptor only for a regular file,
// which then reads and writes as usual (the no-wait flag means nothing to it).
int openNoWait(const QByteArray& native, int flags, QString* error) {
    // The mode 0666 counts only with O_CREAT, and the process's umask narrows it.
    const int fd = ::open(native.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        setError(error, systemError(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        setError(error, systemError(err));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, NotRegularFileText);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool wrap(int fd, QFile& file, QString* error) {
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return setError(error, file.errorString());
}

}  // namespace

bool openRegularFile(const QString& path, QFile& file, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return setError(error, systemError(errno));
    if (!S_ISREG(st.st_mode)) return setError(error, NotRegularFileText);
    const int fd = openNoWait(native, O_RDONLY, error);
    return fd >= 0 && wrap(fd, file, error);
}

bool openRegularNoWait(const QString& path, QFile& file, QString* error) {
    const int fd = openNoWait(QFile::encodeName(path), O_RDONLY, error);
    return fd >= 0 && wrap(fd, file, error);
}

int openRegularForUpdate(const QString& path, bool* created, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        setError(error, NotRegularFileText);
        return -1;
    }
    // Taken from the look before the open, so it is set even when the open then fails.
    if (created) *created = !exists;
    return openNoWait(native, O_RDWR | O_CREAT, error);
}

}  // namespace qv
