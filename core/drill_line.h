#pragma once
// One line of an Excellon drill file as the reader sees it. Only lines that
// begin with a capital X are holes; the X text runs up to the first capital Y,
// the Y text from after it to the end of the line. Tool numbers, diameters,
// units and the header play no part: every hole is drilled with the tool in
// the machine.

#include <QString>
#include <optional>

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

// A hole as the plain reader takes it without doubt: a drill line whose X
// text is not empty and whose X and Y texts both convert. Nothing for any
// other line.
std::optional<TDrillPoint> plainHole(const QString& line);

// A line with a coordinate word that is no hole to the plain reader (a
// blank before, between or after its words, X or Y alone, a tool word in
// front, a number that is none), read as the drill-file library reads it:
// words of a capital letter and a number, blanks between them; an axis the
// line leaves out keeps its last value; a line it cannot read makes no hole.
struct LooseDrillLine {
    enum Kind {
        NoCoordinates,  // no X or Y word: not a line that places a hole
        Hole,           // only X, Y and T words: a hole at `point`
        Unreadable,     // malformed: passed over, no hole
        Other,          // a G, M or other word besides: routing, slots, repeats ...
    };
    Kind kind = NoCoordinates;
    TDrillPoint point{};
    bool anyPoint = false;        // a coordinate number carries a decimal point
    bool integerNotZero = false;  // a coordinate number without one, other than 0
};
LooseDrillLine readLooseDrillLine(const QString& line, const TDrillPoint& last);

// True when a hole lies beyond the small board (X over 100 mm or Y over 75 mm),
// which makes the whole board view use the smaller scale.
bool beyondSmallBoard(const TDrillPoint& p);

}  // namespace qv
