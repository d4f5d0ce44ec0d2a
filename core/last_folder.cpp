#include "core/last_folder.h"

#include "core/work_file.h"

namespace qv {

namespace {

// A path is one line; more than this is no folder we wrote.
constexpr qint64 kLongest = 8192;

}  // namespace

QString readLastFolder(const QString& workFolder) {
    const QByteArray bytes = readWorkFile(workFolder, kLastFolderFileName, kLongest);
    QString folder = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0);
    if (folder.endsWith(QLatin1Char('\r'))) folder.chop(1);
    return folder;
}

QString writeLastFolder(const QString& workFolder, const QString& folder) {
    return writeWorkFile(workFolder, kLastFolderFileName, folder.toUtf8() + '\n');
}

}  // namespace qv
