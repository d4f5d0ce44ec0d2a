#pragma once
// One line of an Excellon drill file as the reader sees it. Only lines that
// begin with a capital X are holes; the X text runs up to the first capital Y,
// the Y text from after it to the end of the line. Tool numbers, diameters,
// units and the header play no part: every hole is drilled with the tool in
// the machine.

#include <QString>

#include "core/types.h"

namespace qv {

// True when the line is a hole: it is not empty and its first character is a
// capital X (a leading blank, a lower-case x or a tool word in front do not count).
bool isDrillLine(const QString& line);

struct DrillLineTexts {
    QString x;  // the coordinate text of X
    QString y;  // the coordinate text of Y
};

// Splits a drill line at its first capital Y: X is the text from the second
// character up to the Y, Y the text after it. Without any Y the X text is
// empty and the Y text is the whole line (so both end up 0).
DrillLineTexts splitDrillLine(const QString& line);

// A coordinate in millimetres: a decimal number with a point, exponent allowed,
// that must use up the whole text; anything that does not convert gives 0.
Real coordinateValue(const QString& text);

// The position of a drill line (split and converted as above).
TDrillPoint drillLinePoint(const QString& line);

// True when a hole lies beyond the small board (X over 100 mm or Y over 75 mm),
// which makes the whole board view use the smaller scale.
bool beyondSmallBoard(const TDrillPoint& p);

}  // namespace qv
