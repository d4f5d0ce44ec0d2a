#include "core/settings.h"

#include "core/text.h"

namespace qv {

namespace {

struct Key {
    QLatin1String text;  // as searched in the upper-cased line
    QString Settings::*setting;
    // Values come back in capitals, as the file's readers have always seen
    // them, except the port: device names on this system are case-sensitive
    // (ttyUSB0 is not TTYUSB0), and a capitalised name would never connect.
    bool keepsCase = false;
};

// No key occurs inside another, so the order of the search does not matter.
const Key keys[] = {
    {QLatin1String("COMPORT="), &Settings::COMport, true},
    {QLatin1String("XYSPEED="), &Settings::XYspeed},
    {QLatin1String("ZDNSPEED="), &Settings::ZDNspeed},
    {QLatin1String("ZUPSPEED="), &Settings::ZUPspeed},
    {QLatin1String("ZPCBDISTANCE="), &Settings::ZPCBDistance},
    {QLatin1String("ZDRILLDEPTH="), &Settings::ZDrillDepth},
    {QLatin1String("ZDRILLIDLE="), &Settings::ZDrillIdle},
    {QLatin1String("DRLSPEED="), &Settings::DRLspeed},
    {QLatin1String("DRLIDLE="), &Settings::DRLidle},
};

}  // namespace

void applySettingsLine(const QString& line, Settings& settings) {
    if (line.startsWith(QLatin1Char(';'))) return;
    const QString upper = upperAscii(line);
    // The value is what follows the first "=" of the whole line, not of the
    // key, so "A=B XYSPEED=F300" gives XYspeed "B XYSPEED=F300".
    const qsizetype from = upper.indexOf(QLatin1Char('=')) + 1;
    for (const Key& key : keys)
        if (upper.contains(key.text))
            settings.*key.setting = (key.keepsCase ? line : upper).mid(from);
}

QStringList parseSettingsFile(const QByteArray& bytes, Settings& settings) {
    const QStringList lines = splitLines(bytes);
    for (const QString& line : lines) applySettingsLine(line, settings);
    return lines;
}

QByteArray formatSettingsFile(const Settings& s) {
    const QString lines[] = {
        QStringLiteral(";Settings for the CNC-PCB-Drill"),
        QStringLiteral(";Delete this File to get the Default-Values!"),
        QStringLiteral(";"),
        QStringLiteral(";CNC is connected to Port:"),
        QStringLiteral("COMport=") + s.COMport,
        QStringLiteral(";"),
        QStringLiteral(";Moving-Speed for X- and Y-Axes:"),
        QStringLiteral("XYspeed=") + s.XYspeed,
        QStringLiteral(";"),
        QStringLiteral(";Speed for moving the Drill down:"),
        QStringLiteral("ZDNspeed=") + s.ZDNspeed,
        QStringLiteral(";"),
        QStringLiteral(";Speed for moving the Drill up:"),
        QStringLiteral("ZUPspeed=") + s.ZUPspeed,
        QStringLiteral(";"),
        QStringLiteral(";Z-Axis Move-Up when idle (mm):"),
        QStringLiteral("ZDrillIdle=") + s.ZDrillIdle,
        QStringLiteral(";"),
        QStringLiteral(";Drill-Movement down and up (mm):"),
        QStringLiteral("ZDrillDepth=") + s.ZDrillDepth,
        QStringLiteral(";"),
        QStringLiteral(";Distance between Drill and PCB (mm):"),
        QStringLiteral("ZPCBDistance=") + s.ZPCBDistance,
        QStringLiteral(";"),
        QStringLiteral(";Speed for the Drill-Motor during drilling:"),
        QStringLiteral("DRLspeed=") + s.DRLspeed,
        QStringLiteral(";"),
        QStringLiteral(";Speed for the Drill-Motor during moving XY:"),
        QStringLiteral("DRLidle=") + s.DRLidle,
        QStringLiteral(";"),
        QStringLiteral(";End Of File"),
    };
    QByteArray out;
    // Read back with one byte per character (Latin-1), so write the same way.
    for (const QString& line : lines) out += line.toLatin1() + "\r\n";
    return out;
}

}  // namespace qv
