#pragma once
// Opening the drill file and the settings file only when they are regular
// files. A FIFO blocks the open while nothing writes to it and the read while
// the writer stays, a device such as /dev/zero never ends, and opening a
// serial device may even reset the controller behind it: none of them is a
// drill file or a settings file, and the one-threaded window must never wait
// on them.

#include <QFile>
#include <QString>

namespace qv {

// The reason shown, as the system's reasons for a failed open are.
inline const QString NotRegularFileText = QStringLiteral("Not a regular file");

// Opens `path` for reading when it names a regular file (symbolic links are
// followed). The path is looked at before it is opened, so a device is never
// opened at all, and then opened without waiting (see openRegularNoWait).
// On failure `error` holds the system's reason or NotRegularFileText.
bool openRegularFile(const QString& path, QFile& file, QString* error);

// The open itself: never waits, not even on a FIFO that was put in the file's
// place after it was looked at, and refuses whatever it opened that is not a
// regular file.
bool openRegularNoWait(const QString& path, QFile& file, QString* error);

// Opens `path` for reading and writing, creating it when missing, under the
// same rules; returns the descriptor, or -1 with `error` set. `created` tells
// whether the file is new.
int openRegularForUpdate(const QString& path, bool* created, QString* error);

}  // namespace qv
