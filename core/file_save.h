#pragma once
// Writing a small file whole, so that the operator keeps a good file whatever
// happens during the save.

#include <QByteArray>
#include <QString>

namespace qv {

// Writes `bytes` as the file `path` and returns an empty text, or the reason
// it could not. The bytes go first to a temporary file beside it that
// replaces the old file only when complete. When no temporary file can be
// made or written there (a folder where new files cannot be created, a full
// disk), the file is written in place instead; when that fails too, the old
// content is put back (a file that did not exist is removed again), so the
// file stays as it was. A path that names something other than a regular
// file (a FIFO, a device, a folder, or a link to one) is never written.
QString saveFileWhole(const QString& path, const QByteArray& bytes);

// Writes all of `bytes` to the open file `fd` at `offset`, past interrupted
// and short writes. False with errno set when the system refused a part.
bool writeAllAt(int fd, const QByteArray& bytes, qint64 offset = 0);

}  // namespace qv
