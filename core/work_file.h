#pragma once
// A small file of the program's own in the working folder, beside the
// settings: the last drill folder, the drilling order chosen. Each keeps one
// choice apart from QUORVANDEL.SET, whose bytes other programs of this kind
// read and which must not change.

#include <QByteArray>
#include <QString>

namespace qv {

// The file's bytes; empty when it is missing, not a regular file, or longer
// than `longest` bytes (then it is no file this program wrote).
QByteArray readWorkFile(const QString& workFolder, const char* name, qint64 longest);

// Writes the file whole (core/file_save.h); "" or why it could not.
QString writeWorkFile(const QString& workFolder, const char* name, const QByteArray& bytes);

}  // namespace qv
