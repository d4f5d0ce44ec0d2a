#include "core/drill_line.h"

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

bool beyondSmallBoard(const TDrillPoint& p) {
    return p.X > 100 || p.Y > 75;
}

}  // namespace qv
