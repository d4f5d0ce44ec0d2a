/*
 * Reads one line of a drill file in two ways. The strict way takes a line that starts with X, cuts
 * it at the first Y and parses both sides as they stand. The loose way, readLooseDrillLine, splits
 * the line into letter-and-number words, allows blanks, a tool word or a missing axis, and reports
 * what kind of line it found.
 */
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
    // Without a Y the whole line, X included, becomes the y text and x stays empty; plainHole
    // refuses such a line by that empty x.
    if (y < 0) return {QString(), line};
    return {y > 0 ? line.mid(1, y - 1) : QString(), line.mid(y + 1)};
}

// Text that does not parse counts as 0, so drillLinePoint gives a point for any line, where
// plainHole gives nothing.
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

namespace {

// The words of a line as the library splits them.
struct LooseWords {
    std::optional<QString> x, y;
    bool malformed = false;  // the library reads no such line
    bool other = false;      // a word besides X, Y and T
};

// One word: its letter, and the number after it.
void addLooseWord(LooseWords& w, QChar letter, const QString& num) {
    if (letter == QLatin1Char('X') || letter == QLatin1Char('Y')) {
        std::optional<QString>& v = letter == QLatin1Char('X') ? w.x : w.y;
        // A repeated axis or a bare letter spoils the line, but the value is still stored: a lone
        // "X" thus ends as Unreadable, not as NoCoordinates.
        if (v || num.isEmpty()) w.malformed = true;
        v = num;
    } else if (letter == QLatin1Char('T')) {
        bool ok = false;
        // A tool word needs a whole number from 0 up: "T01" passes, "T" and "T-1" do not.
        if (num.toInt(&ok) < 0 || !ok) w.malformed = true;
    } else {
        w.other = true;
    }
}

LooseWords looseWords(const QString& line) {
    LooseWords w;
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            // Words read before the odd character are kept, so "X1Y2;" still counts as a line with
            // coordinates.
            w.malformed = true;
            break;
        }
        QString num;
        // Signs are collected anywhere in the number, so "1-2" stays one word, which
        // isLibraryNumber then refuses.
        for (++i; i < line.size() && isNumberChar(line[i]); ++i) num += line[i];
        addLooseWord(w, c, num);
    }
    return w;
}

// The value of an axis: its number, or the last value when the line leaves it out.
std::optional<Real> axisValue(const std::optional<QString>& text, Real last) {
    if (!text) return last;
    if (!isLibraryNumber(*text)) return std::nullopt;
    return parseDecimal(*text, false);
}

}  // namespace

// An axis left out keeps its last value: "X5" after (1, 2) is a hole at (5, 2).
LooseDrillLine readLooseDrillLine(const QString& line, const TDrillPoint& last) {
    LooseDrillLine out;
    const LooseWords w = looseWords(line);
    if (!w.x && !w.y) return out;  // NoCoordinates, whatever else the line holds
    static const QRegularExpression notZero(QStringLiteral("[1-9]"));
    for (const std::optional<QString>& v : {w.x, w.y}) {
        if (!v) continue;
        const bool point = v->contains(QLatin1Char('.'));
        out.anyPoint = out.anyPoint || point;
        // Filled in before the kind is settled, so Other and Unreadable lines report their numbers
        // too. "X000" is no integer other than zero, "X0250" is one.
        out.integerNotZero = out.integerNotZero || (!point && v->contains(notZero));
    }
    // Tested before `malformed`: a line with a foreign word is Other even when it is also badly
    // formed, and readsAsPlainMillimetres rejects a file for Other but not for Unreadable.
    if (w.other) {
        out.kind = LooseDrillLine::Other;
        return out;
    }
    const std::optional<Real> x = axisValue(w.x, last.X);
    const std::optional<Real> y = axisValue(w.y, last.Y);
    if (w.malformed || !x || !y) {
        out.kind = LooseDrillLine::Unreadable;
        return out;
    }
    out.kind = LooseDrillLine::Hole;
    out.point = {*x, *y};
    return out;
}

// The limits themselves still count as within: (100, 75) is not beyond, (100.5, 0) is.
bool beyondSmallBoard(const TDrillPoint& p) {
    return p.X > 100 || p.Y > 75;
}

}  // namespace qv
