#pragma once
// The settings file QUORVANDEL.SET: reading its lines into the nine settings
// and writing them back in the layout the operator edits by hand.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/state.h"

namespace qv {

// The settings file, in the working folder of the program.
inline const QString SettingsFileName = QStringLiteral("QUORVANDEL.SET");

// The largest settings file that is read: the file the program writes is
// about 600 bytes, and a larger one is no settings file an operator edited.
inline constexpr qsizetype MaxSettingsFileSize = 64 * 1024;

// Applies one line of the settings file. A ";" in the first column makes a
// comment. Any other line is upper-cased (ASCII letters only) and searched for
// the nine keys anywhere in it; each key found gets the rest of the line after
// its first "=", exactly as it stands.
void applySettingsLine(const QString& line, Settings& settings);

// Splits the file's bytes into lines (CR LF, LF or a lone CR), applies every
// line in file order, so that the last occurrence of a key wins, and returns
// the lines as read, for the log.
QStringList parseSettingsFile(const QByteArray& bytes, Settings& settings);

// The whole file as written: 31 lines, each ending with CR LF, one byte per
// character.
QByteArray formatSettingsFile(const Settings& settings);

}  // namespace qv
