// The settings file QUORVANDEL.SET.
#include <QFile>

#include "core/file_save.h"
#include "core/regular_file.h"
#include "core/settings.h"
#include "form/unit2.h"

namespace qv {

void TForm1::LoadSettings() {
    AddLog(SettingsFileName);
    QFile file;
    QString error;
    const bool opened = openRegularFile(SettingsFileName, file, &error);
    bool readOk = false;
    bool tooLarge = false;
    if (opened) {
        // One byte more than allowed tells a file that is too large, also one
        // that grows while it is read. Such a file is not read at all, rather
        // than sending thousands of lines to the log.
        const QByteArray bytes = file.read(MaxSettingsFileSize + 1);
        readOk = file.error() == QFileDevice::NoError;
        tooLarge = bytes.size() > MaxSettingsFileSize;
        if (!tooLarge) {
            AddLog(QString());
            // Whatever was read before a failure counts, as it was logged.
            for (const QString& line : parseSettingsFile(bytes, *this)) AddLog(line);
        }
    }
    QString box = QStringLiteral("QUORVANDEL.SET not found. Using Default Settings!");
    QString reason = QStringLiteral("Not found!");
    if (tooLarge) {
        box = QStringLiteral("QUORVANDEL.SET is larger than 64 KiB. Using Default Settings!");
        reason = QStringLiteral("Larger than 64 KiB!");
    } else if (!opened && error == NotRegularFileText) {
        box = QStringLiteral("QUORVANDEL.SET is not a regular file. Using Default Settings!");
        reason = QStringLiteral("Not a regular file!");
    } else if (opened && readOk) {
        return;
    }
    dialogs.message(box);
    AddLog(reason);
    AddLog(QStringLiteral("Using Default Settings!"));
}

bool TForm1::SaveSettings() {
    // The port of the last connection attempt, or the one the start-up took
    // from the file; a port only picked in the list is not saved.
    COMport = connection_->device();
    const QString error = saveFileWhole(SettingsFileName, formatSettingsFile(*this));
    if (error.isEmpty()) return true;
    // The file could not be written, not even in place; it stays as it was.
    // The operator must still be able to end the program, so he chooses.
    return dialogs.question(
        SettingsFileName + QStringLiteral(" could not be saved:\n") + error +
            QStringLiteral("\n\nLeave the program without saving the settings?"),
        QStringLiteral("Leave without saving"), QStringLiteral("Stay"), Dialogs::Default::No);
}

}  // namespace qv
