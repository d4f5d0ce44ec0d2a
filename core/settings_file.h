#pragma once
// Reading and saving the settings file QUORVANDEL.SET as the start-up and
// EXIT do: what is read, what the log shows, and what the operator is told
// when the file cannot be read or written. The window logs the lines and
// shows the box (form/settings_file.cpp).

#include <QString>
#include <QStringList>

#include "core/state.h"

namespace qv {

// What reading the settings file gave.
struct SettingsRead {
    // For the log, in order: the file's name ("QUORVANDEL.SET", without its
    // folder), then (when the file was read)
    // an empty line and every line as read.
    QStringList log;
    // The box shown when the file was not read, and the lines the log gets
    // once the operator has dismissed it. Empty when the file was read.
    QString box;
    QStringList logAfterBox;
};

// Reads the settings file `path` into `settings`. Only a regular file of at
// most MaxSettingsFileSize bytes is read (a FIFO or a device is never even
// opened to read); whatever was read before a read failure counts, as it was
// logged. On any failure the settings keep what they hold.
SettingsRead readSettingsFile(const QString& path, Settings& settings);

// Writes the settings file `path` whole (core/file_save.h): an empty text, or
// the question the operator is asked when it could not be written, whether to
// leave the program without saving.
QString saveSettingsFile(const QString& path, const Settings& settings);

}  // namespace qv
