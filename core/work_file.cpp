/*
 * Reads and writes small files by name, both through one path helper so they meet on the same
 * file.
 */
#include "core/work_file.h"

#include <QDir>
#include <QFile>

#include "core/file_save.h"
#include "core/regular_file.h"

namespace qv {

namespace {

QString filePath(const QString& workFolder, const char* name) {
    return QDir(workFolder).filePath(QString::fromLatin1(name));
}

}  // namespace

QByteArray readWorkFile(const QString& workFolder, const char* name, qint64 longest) {
    QFile file;
    if (!openRegularFile(filePath(workFolder, name), file, nullptr)) return {};
    // Asking for one byte more exposes an overlong file without reading it all: with a limit of
    // 16, 17 bytes arrive and are refused, not cut.
    const QByteArray bytes = file.read(longest + 1);
    if (bytes.size() > longest) return {};
    return bytes;
}

QString writeWorkFile(const QString& workFolder, const char* name, const QByteArray& bytes) {
    return saveFileWhole(filePath(workFolder, name), bytes);
}

}  // namespace qv
