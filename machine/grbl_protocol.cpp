/*
 * Picks values out of the text a GRBL controller sends and builds its absolute move line, keeping
 * no state between calls. The readers look for marks such as a colon, comma or bar, cut out the
 * piece between them and leave number conversion to parseDecimal. What is not found comes back as
 * an empty optional, so a caller can tell a missing value from zero.
 */
#include "machine/grbl_protocol.h"

#include <QStringList>

#include "core/text.h"

namespace qv {

// Lines are joined with nothing between them: "a\r\nok\r\n" becomes "aok".
QString answerForLog(const QString& answer) {
    QString out = answer;
    out.remove(QLatin1Char('\n'));
    out.remove(QLatin1Char('\r'));
    return out;
}

StatusPosition parseStatusPosition(const QString& answer) {
    StatusPosition pos;
    const qsizetype colon = answer.indexOf(QLatin1Char(':'));
    if (colon < 0) return pos;
    const QString rest = answer.mid(colon + 1);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) return pos;
    const QString xText = rest.left(comma);
    const QString tail = rest.mid(comma + 1);
    const qsizetype comma2 = tail.indexOf(QLatin1Char(','));
    // Without a second comma Y is passed on as empty text and Z stays unset.
    const QString yText = comma2 < 0 ? QString() : tail.left(comma2);
    pos.x = parseDecimal(xText, false);
    pos.y = parseDecimal(yText, false);
    if (comma2 < 0) return pos;
    const QString zTail = tail.mid(comma2 + 1);
    qsizetype zEnd = 0;
    while (zEnd < zTail.size() && zTail.at(zEnd) != QLatin1Char(',') &&
           zTail.at(zEnd) != QLatin1Char('|') && zTail.at(zEnd) != QLatin1Char('>'))
        ++zEnd;
    pos.z = parseDecimal(zTail.left(zEnd), false);
    return pos;
}

std::optional<Real> parseStatusFeed(const QString& answer) {
    // The colon in each name keeps "|F:" from matching inside "|FS:". "|FS:500,8000>" gives 500.
    for (const QLatin1String field : {QLatin1String("|FS:"), QLatin1String("|F:")}) {
        const qsizetype at = answer.indexOf(field);
        if (at < 0) continue;
        const qsizetype from = at + field.size();
        qsizetype end = from;
        while (end < answer.size() && answer.at(end) != QLatin1Char(',') &&
               answer.at(end) != QLatin1Char('|') && answer.at(end) != QLatin1Char('>'))
            ++end;
        return parseDecimal(answer.mid(from, end - from), false);
    }
    return std::nullopt;
}

std::optional<QString> alarmIn(const QString& answer) {
    // Line by line: a report may follow an alarm line in the same read.
    const QStringList lines =
        QString(answer).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    // The first match wins: "ALARM:1" ahead of an "<Alarm|" report gives "1". The empty lines a CR
    // LF pair leaves match neither test.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("ALARM:"))) return line.mid(6).trimmed();
        if (line.startsWith(QLatin1String("<Alarm"))) {
            // "<Alarm" fills indexes 0 to 5, so index 6 must be a separator; a longer word does
            // not count.
            const QChar after = line.size() > 6 ? line.at(6) : QChar();
            if (after == QLatin1Char('|') || after == QLatin1Char(',') ||
                after == QLatin1Char('>') || after == QLatin1Char(':'))
                return QStringLiteral("Alarm");
        }
    }
    return std::nullopt;
}

QString moveCommand(const QString& xySpeed, Real x, Real y) {
    // G90 goes with each move because a Z jog leaves G91 in force. "F500", 1 and 2.5 give
    // "G90F500G0X1.000Y2.500".
    return QLatin1String("G90") + xySpeed + QLatin1String("G0X") + formatFixed(x, 3) +
           QLatin1Char('Y') + formatFixed(y, 3);
}

}  // namespace qv
