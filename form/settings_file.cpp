// The settings file QUORVANDEL.SET: read at the start-up, written at EXIT
// (core/settings_file.h); the window logs and shows the box.
#include "core/settings_file.h"
#include "core/settings.h"
#include "form/unit2.h"

namespace qv {

void TForm1::LoadSettings() {
    const SettingsRead read = readSettingsFile(SettingsFileName, *this);
    for (const QString& line : read.log) AddLog(line);
    if (read.box.isEmpty()) return;
    // The log goes on once the operator has dismissed the box.
    dialogs.message(read.box);
    for (const QString& line : read.logAfterBox) AddLog(line);
}

bool TForm1::SaveSettings() {
    // The port of the last connection attempt, or the one the start-up took
    // from the file; a port only picked in the list is not saved.
    COMport = connection_->device();
    const QString notSaved = saveSettingsFile(SettingsFileName, *this);
    if (notSaved.isEmpty()) return true;
    // The file could not be written, not even in place; it stays as it was.
    // The operator must still be able to end the program, so he chooses.
    return dialogs.question(notSaved, QStringLiteral("Leave without saving"),
                            QStringLiteral("Stay"), Dialogs::Default::No);
}

}  // namespace qv
