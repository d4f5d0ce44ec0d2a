/*
 * Writes and reads whole files as raw bytes, with no newline translation.
 */
#include "support/rig.h"

#include <QFile>

namespace qv::test {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing file gives the same empty result as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace qv::test
