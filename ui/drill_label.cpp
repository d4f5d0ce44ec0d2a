/*
 * Formats coordinates, ranks drill flags into one colour and parses list entries strictly.
 */
#include "ui/drill_label.h"

#include "core/text.h"

namespace qv {

QString positionLabelText(const QString& prefix, Real value) {
    return prefix + formatFixed(value, 3).rightJustified(8, QLatin1Char(' '));
}

TColor positionLabelColor(std::int32_t flags) {
    // The first flag set wins: a drill both ignored and drilled shows gray.
    if (flags & dfIgnored) return clGray;
    if (flags & dfDrilled) return clGreen;
    if (flags & dfOtherSize) return clWhite;
    return clYellow;
}

std::optional<int> drillNumberFromText(const QString& text, int drillCount) {
    // Nine digits reach at most 999999999, so n cannot overflow a 32-bit int.
    if (text.isEmpty() || text.size() > 9) return std::nullopt;
    int n = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    if (n < 1 || n > drillCount || n > MaxDrills) return std::nullopt;
    return n;
}

}  // namespace qv
