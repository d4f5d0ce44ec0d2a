#include "core/file_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "core/regular_file.h"

namespace qv {

namespace {

// An old file larger than this is not kept in memory to be put back; a file
// this program writes is far smaller.
constexpr off_t kKeepOldUpTo = 1024 * 1024;

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString writeThroughTemporary(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Unbuffered: a buffered write that stops short when the disk fills up
    // goes unnoticed by QSaveFile, which would put the truncated file in
    // place. Written directly, a short write shows, and writing on until every
    // byte is out makes the system name the error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) break;
        written += n;
    }
    if (written == bytes.size() && file.commit()) return {};
    // Not committed: the temporary file is removed and the old file stays whole.
    return file.errorString();
}

bool readAllAt(int fd, QByteArray& out, off_t size) {
    out.resize(qsizetype(size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(out.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += n;
    }
    out.resize(done);
    return true;
}

// Overwrites the file where it stands, without truncating it first, so that
// a failure can put the old content back into the space it already had.
QString writeInPlace(const QString& path, const QByteArray& bytes) {
    bool created = false;
    QString error;
    const int fd = openRegularForUpdate(path, &created, &error);
    if (fd < 0) return error;
    QByteArray old;
    struct stat st {};
    const bool keptOld =
        ::fstat(fd, &st) == 0 && st.st_size <= kKeepOldUpTo && readAllAt(fd, old, st.st_size);
    bool ok =
        writeAllAt(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (!ok && !created && keptOld) {
        // The best that can be done: what fails here leaves the new bytes'
        // failure as the reason shown.
        if (writeAllAt(fd, old) && ::ftruncate(fd, off_t(old.size())) == 0) ::fsync(fd);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) return {};
    if (created) ::unlink(QFile::encodeName(path).constData());
    return systemError(err);
}

}  // namespace

bool writeAllAt(int fd, const QByteArray& bytes, qint64 offset) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                   off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

QString saveFileWhole(const QString& path, const QByteArray& bytes) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return NotRegularFileText;
    if (writeThroughTemporary(path, bytes).isEmpty()) return {};
    return writeInPlace(path, bytes);
}

}  // namespace qv
