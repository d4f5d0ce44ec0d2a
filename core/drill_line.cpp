#include "core/drill_line.h"

#include <QRegularExpression>
#include <optional>

#include "core/text.h"

namespace qv {

bool isDrillLine(const QString& line) {
    return !line.isEmpty() && line[0] == QLatin1Char('X');
}

DrillLineTexts splitDrillLine(const QString& line) {
    const qsizetype y = line.indexOf(QLatin1Char('Y'));
    if (y < 0) return {QString(), line};
    return {y > 0 ? line.mid(1, y - 1) : QString(), line.mid(y + 1)};
}

Real coordinateValue(const QString& text) {
    return parseDecimal(text, true).value_or(Real(0));
}

TDrillPoint drillLinePoint(const QString& line) {
    const DrillLineTexts t = splitDrillLine(line);
    return {coordinateValue(t.x), coordinateValue(t.y)};
}

std::optional<TDrillPoint> plainHole(const QString& line) {
    if (!isDrillLine(line)) return std::nullopt;
    const DrillLineTexts t = splitDrillLine(line);
    const std::optional<Real> x = parseDecimal(t.x, true);
    const std::optional<Real> y = parseDecimal(t.y, true);
    if (t.x.isEmpty() || !x || !y) return std::nullopt;
    return TDrillPoint{*x, *y};
}

namespace {

// A number as the library takes it: a sign, digits and at most one point,
// no more than 18 digits.
bool isLibraryNumber(const QString& t) {
    qsizetype i = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
    int digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('.') && !point)
            point = true;
        else if (t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            ++digits;
        else
            return false;
    }
    return digits > 0 && digits <= 18;
}

bool isNumberChar(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('-') || c == QLatin1Char('+');
}

}  // namespace

LooseDrillLine readLooseDrillLine(const QString& line, const TDrillPoint& last) {
    LooseDrillLine out;
    std::optional<QString> x, y;
    bool malformed = false, other = false;
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            malformed = true;  // the library reads no line with such a character
            break;
        }
        QString num;
        for (++i; i < line.size() && isNumberChar(line[i]); ++i) num += line[i];
        if (c == QLatin1Char('X') || c == QLatin1Char('Y')) {
            std::optional<QString>& v = c == QLatin1Char('X') ? x : y;
            if (v || num.isEmpty()) malformed = true;
            v = num;
        } else if (c == QLatin1Char('T')) {
            bool ok = false;
            if (num.toInt(&ok) < 0 || !ok) malformed = true;
        } else {
            other = true;
        }
    }
    if (!x && !y) return out;  // NoCoordinates, whatever else the line holds
    for (const std::optional<QString>& v : {x, y}) {
        if (!v) continue;
        const bool point = v->contains(QLatin1Char('.'));
        out.anyPoint = out.anyPoint || point;
        if (!point && v->contains(QRegularExpression(QStringLiteral("[1-9]"))))
            out.integerNotZero = true;
    }
    if (other) {
        out.kind = LooseDrillLine::Other;
        return out;
    }
    const std::optional<Real> xv = x ? parseDecimal(*x, false) : std::optional<Real>(last.X);
    const std::optional<Real> yv = y ? parseDecimal(*y, false) : std::optional<Real>(last.Y);
    if (malformed || (x && !isLibraryNumber(*x)) || (y && !isLibraryNumber(*y)) || !xv || !yv) {
        out.kind = LooseDrillLine::Unreadable;
        return out;
    }
    out.kind = LooseDrillLine::Hole;
    out.point = {*xv, *yv};
    return out;
}

bool beyondSmallBoard(const TDrillPoint& p) {
    return p.X > 100 || p.Y > 75;
}

}  // namespace qv
