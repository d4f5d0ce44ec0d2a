#include "core/settings_file.h"

#include <QFile>
#include <QFileInfo>

#include "core/file_save.h"
#include "core/regular_file.h"
#include "core/settings.h"

namespace qv {

namespace {

// Why the file `path` was not read: the box, and the log's reason.
SettingsRead notRead(SettingsRead read, const QString& path, const QString& why,
                     const QString& reason) {
    read.box = QFileInfo(path).fileName() + why + QStringLiteral(" Using Default Settings!");
    read.logAfterBox = QStringList{reason, QStringLiteral("Using Default Settings!")};
    return read;
}

}  // namespace

SettingsRead readSettingsFile(const QString& path, Settings& settings) {
    SettingsRead read;
    read.log << QFileInfo(path).fileName();
    QFile file;
    QString error;
    if (!openRegularFile(path, file, &error)) {
        if (error == NotRegularFileText)
            return notRead(read, path, QStringLiteral(" is not a regular file."),
                           QStringLiteral("Not a regular file!"));
        return notRead(read, path, QStringLiteral(" not found."), QStringLiteral("Not found!"));
    }
    // One byte more than allowed tells a file that is too large, also one
    // that grows while it is read. Such a file is not read at all, rather
    // than sending thousands of lines to the log.
    const QByteArray bytes = file.read(MaxSettingsFileSize + 1);
    if (bytes.size() > MaxSettingsFileSize)
        return notRead(read, path, QStringLiteral(" is larger than 64 KiB."),
                       QStringLiteral("Larger than 64 KiB!"));
    read.log << QString();
    read.log << parseSettingsFile(bytes, settings);
    if (file.error() != QFileDevice::NoError)
        return notRead(read, path, QStringLiteral(" not found."), QStringLiteral("Not found!"));
    return read;
}

QString saveSettingsFile(const QString& path, const Settings& settings) {
    const QString error = saveFileWhole(path, formatSettingsFile(settings));
    if (error.isEmpty()) return error;
    return QFileInfo(path).fileName() + QStringLiteral(" could not be saved:\n") + error +
           QStringLiteral("\n\nLeave the program without saving the settings?");
}

}  // namespace qv
