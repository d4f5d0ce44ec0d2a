#include "machine/grbl_lines.h"

#include "machine/grbl_protocol.h"

namespace qv {

std::optional<QString> GrblLineReader::next() {
    for (;;) {
        // A status report is framed by its brackets: it is whole at its '>',
        // whether or not its line end has come yet.
        qsizetype start = 0;
        while (start < pending_.size() &&
               (pending_.at(start) == QLatin1Char('\r') || pending_.at(start) == QLatin1Char('\n')))
            ++start;
        pending_.remove(0, start);
        if (pending_.startsWith(QLatin1Char('<'))) {
            const qsizetype close = pending_.indexOf(QLatin1Char('>'));
            const qsizetype lineEnd = pending_.indexOf(QLatin1Char('\n'));
            if (close >= 0 && (lineEnd < 0 || close < lineEnd)) {
                QString report = pending_.left(close + 1);
                pending_.remove(0, close + 1);
                return report;
            }
        }
        const qsizetype end = pending_.indexOf(QLatin1Char('\n'));
        if (end < 0) return std::nullopt;
        QString line = pending_.left(end);
        pending_.remove(0, end + 1);
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty()) return line;
    }
}

namespace {

// The lines GRBL writes besides answers, alarms, reports and its banner
// (1.1 and 0.9): feedback in brackets ("[MSG:Caution: Unlocked]",
// "[GC:G0 G54 ...]", 0.9's "['$H'|'$X' to unlock]"), a setting ("$110=500.000")
// or startup line ("$N0=G21") as "$$" and "$N" list them, and the echo of a
// startup line run at a reset (">G21:ok"). Every byte of them is printable.
bool isGrblMessage(const QString& line) {
    for (const QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    if (line.startsWith(QLatin1Char('['))) return line.endsWith(QLatin1Char(']'));
    if (line.startsWith(QLatin1Char('>'))) return line.contains(QLatin1Char(':'));
    if (line.startsWith(QLatin1Char('$')) && line.size() > 1) {
        const QChar second = line.at(1);
        return (second.isDigit() || second == QLatin1Char('N')) && line.contains(QLatin1Char('='));
    }
    return false;
}

}  // namespace

GrblLine sortLine(const QString& line) {
    using Kind = GrblLine::Kind;
    GrblLine sorted;
    // The number after "error:" or "ALARM:", when the text is one.
    const auto numberAfter = [&line](qsizetype at) -> std::optional<int> {
        bool ok = false;
        const int n = line.mid(at).trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    if (isStatusReport(line)) {
        sorted.kind = Kind::StatusReport;
        // The state ends at the first field separator of either report form.
        qsizetype end = 1;
        while (end < line.size() && line.at(end) != QLatin1Char('|') &&
               line.at(end) != QLatin1Char(',') && line.at(end) != QLatin1Char('>'))
            ++end;
        sorted.state = line.mid(1, end - 1);
        sorted.alarm = alarmIn(line);
        sorted.position = parseStatusPosition(line);
        sorted.feed = parseStatusFeed(line);
    } else if (line == QLatin1String("ok")) {
        sorted.kind = Kind::Ok;
    } else if (line.startsWith(QLatin1String("error:"))) {
        sorted.kind = Kind::Error;
        sorted.code = numberAfter(6);
    } else if (line.startsWith(QLatin1String("Grbl "))) {
        sorted.kind = Kind::Banner;
    } else if ((sorted.alarm = alarmIn(line))) {
        sorted.kind = Kind::Alarm;
        sorted.code = numberAfter(6);
    } else if (isGrblMessage(line)) {
        sorted.kind = Kind::Message;
    } else {
        sorted.kind = Kind::Unknown;
    }
    return sorted;
}

bool isStatusReport(const QString& line) {
    return line.startsWith(QLatin1Char('<'));
}

QString printableLine(const QString& line, bool keepLineEnds) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const ushort u = c.unicode();
        if (u == '\\') {
            out += QLatin1String("\\\\");
        } else if ((u >= 0x20 && u <= 0x7e) || (keepLineEnds && (u == '\r' || u == '\n'))) {
            out += c;
        } else {
            // The port's bytes come as Latin-1: each character is one byte.
            out += QLatin1String("\\x") +
                   QStringLiteral("%1").arg(u & 0xff, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

QString unknownLineLog(const QString& line) {
    return QStringLiteral("CNC sent an unknown line: ") + printableLine(line);
}

}  // namespace qv
