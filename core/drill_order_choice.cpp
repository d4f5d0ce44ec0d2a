#include "core/drill_order_choice.h"

#include <QDir>
#include <QFile>

#include "core/file_save.h"
#include "core/regular_file.h"

namespace qv {

namespace {

// The one word the file holds for the shortest order.
constexpr char kShortest[] = "shortest";
// More than the word and its line end is no file we wrote.
constexpr qint64 kLongest = 64;

QString filePath(const QString& workFolder) {
    return QDir(workFolder).filePath(QString::fromLatin1(kDrillOrderFileName));
}

}  // namespace

bool readShortestOrderChosen(const QString& workFolder) {
    QFile file;
    if (!openRegularFile(filePath(workFolder), file, nullptr)) return false;
    const QByteArray bytes = file.read(kLongest + 1);
    if (bytes.size() > kLongest) return false;
    return bytes.trimmed() == kShortest;
}

QString writeShortestOrderChosen(const QString& workFolder, bool shortest) {
    return saveFileWhole(filePath(workFolder),
                         QByteArray(shortest ? kShortest : "file") + '\n');
}

}  // namespace qv
