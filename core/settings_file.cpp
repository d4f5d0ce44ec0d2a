// The settings file QUORVANDEL.SET.
#include <QFile>
#include <QSaveFile>

#include "core/settings.h"
#include "machine/serial_port.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::LoadSettings() {
    AddLog(SettingsFileName);
    QFile file(SettingsFileName);
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        AddLog(QString());
        const QByteArray bytes = file.readAll();
        ok = file.error() == QFileDevice::NoError;
        // Whatever was read before a failure counts, as it was logged.
        for (const QString& line : parseSettingsFile(bytes, *this)) AddLog(line);
    }
    if (!ok) {
        dialogs.message(QStringLiteral("QUORVANDEL.SET not found. Using Default Settings!"));
        AddLog(QStringLiteral("Not found!"));
        AddLog(QStringLiteral("Using Default Settings!"));
    }
}

bool TForm1::SaveSettings() {
    // The port of the last connection attempt, or the one the start-up took
    // from the file; a port only picked in the list is not saved.
    COMport = LazSerial1.device();
    // Written to a new file that replaces the old one only when complete: a
    // full disk or a locked folder must not cost the operator the settings he
    // has.
    QSaveFile file(SettingsFileName);
    // Unbuffered: a buffered write that stops short when the disk fills up
    // goes unnoticed by QSaveFile, which would put the truncated file in
    // place. Written directly, a short write shows, and writing on until every
    // byte is out makes the system name the error.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QByteArray bytes = formatSettingsFile(*this);
        qint64 written = 0;
        while (written < bytes.size()) {
            const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
            if (n <= 0) break;
            written += n;
        }
        if (written == bytes.size() && file.commit()) return true;
    }
    // Not committed: the new file is discarded and the old one stays whole.
    dialogs.message(file.errorString());
    return false;
}

}  // namespace qv
