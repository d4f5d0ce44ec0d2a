#include "core/settings.h"

#include "core/text.h"

namespace qv {

namespace {

// The nine settings, each named once, in the order of the file. Writing gives
// each its comment line, then "Name=value", with a ";" line between them;
// reading searches the upper-cased line for "NAME=".
struct Entry {
    QLatin1String name;     // as written in the file
    QLatin1String comment;  // the line before it
    QString Settings::*setting;
    // Values come back in capitals, as the file's readers have always seen
    // them, except the port: device names on this system are case-sensitive
    // (ttyUSB0 is not TTYUSB0), and a capitalised name would never connect.
    bool keepsCase = false;
};

const Entry kEntries[] = {
    {QLatin1String("COMport"), QLatin1String(";CNC is connected to Port:"), &Settings::COMport,
     true},
    {QLatin1String("XYspeed"), QLatin1String(";Moving-Speed for X- and Y-Axes:"),
     &Settings::XYspeed},
    {QLatin1String("ZDNspeed"), QLatin1String(";Speed for moving the Drill down:"),
     &Settings::ZDNspeed},
    {QLatin1String("ZUPspeed"), QLatin1String(";Speed for moving the Drill up:"),
     &Settings::ZUPspeed},
    {QLatin1String("ZDrillIdle"), QLatin1String(";Z-Axis Move-Up when idle (mm):"),
     &Settings::ZDrillIdle},
    {QLatin1String("ZDrillDepth"), QLatin1String(";Drill-Movement down and up (mm):"),
     &Settings::ZDrillDepth},
    {QLatin1String("ZPCBDistance"), QLatin1String(";Distance between Drill and PCB (mm):"),
     &Settings::ZPCBDistance},
    {QLatin1String("DRLspeed"), QLatin1String(";Speed for the Drill-Motor during drilling:"),
     &Settings::DRLspeed},
    {QLatin1String("DRLidle"), QLatin1String(";Speed for the Drill-Motor during moving XY:"),
     &Settings::DRLidle},
};

// "XYSPEED=": what a line is searched for. No key occurs inside another, so
// the order of the search does not matter.
QString searchKey(const Entry& e) {
    return upperAscii(QString(e.name)) + QLatin1Char('=');
}

}  // namespace

void applySettingsLine(const QString& line, Settings& settings) {
    if (line.startsWith(QLatin1Char(';'))) return;
    const QString upper = upperAscii(line);
    // The value is what follows the first "=" of the whole line, not of the
    // key, so "A=B XYSPEED=F300" gives XYspeed "B XYSPEED=F300".
    const qsizetype from = upper.indexOf(QLatin1Char('=')) + 1;
    for (const Entry& e : kEntries)
        if (upper.contains(searchKey(e)))
            settings.*e.setting = (e.keepsCase ? line : upper).mid(from);
}

QStringList parseSettingsFile(const QByteArray& bytes, Settings& settings) {
    const QStringList lines = splitLines(bytes);
    for (const QString& line : lines) applySettingsLine(line, settings);
    return lines;
}

QByteArray formatSettingsFile(const Settings& s) {
    QStringList lines{QStringLiteral(";Settings for the CNC-PCB-Drill"),
                      QStringLiteral(";Delete this File to get the Default-Values!"),
                      QStringLiteral(";")};
    for (const Entry& e : kEntries) {
        lines << QString(e.comment) << QString(e.name) + QLatin1Char('=') + s.*e.setting
              << QStringLiteral(";");
    }
    lines << QStringLiteral(";End Of File");
    QByteArray out;
    // Read back with one byte per character (Latin-1), so write the same way.
    for (const QString& line : lines) out += line.toLatin1() + "\r\n";
    return out;
}

}  // namespace qv
