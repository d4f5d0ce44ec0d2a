#include "core/last_folder.h"

#include <QDir>
#include <QFile>

#include "core/file_save.h"
#include "core/regular_file.h"

namespace qv {

namespace {

// A path is one line; more than this is no folder we wrote.
constexpr qint64 kLongest = 8192;

QString filePath(const QString& workFolder) {
    return QDir(workFolder).filePath(QString::fromLatin1(kLastFolderFileName));
}

}  // namespace

QString readLastFolder(const QString& workFolder) {
    QFile file;
    if (!openRegularFile(filePath(workFolder), file, nullptr)) return {};
    const QByteArray bytes = file.read(kLongest + 1);
    if (bytes.size() > kLongest) return {};
    QString folder = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0);
    if (folder.endsWith(QLatin1Char('\r'))) folder.chop(1);
    return folder;
}

QString writeLastFolder(const QString& workFolder, const QString& folder) {
    return saveFileWhole(filePath(workFolder), folder.toUtf8() + '\n');
}

}  // namespace qv
