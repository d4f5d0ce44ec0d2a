#pragma once
// Texts and colours of the drill list and its two coordinate labels.

#include <QString>
#include <cstdint>
#include <optional>

#include "core/types.h"
#include "ui/colors.h"

namespace qv {

// A coordinate label: the prefix ("X:" or "Y:") and the value in millimetres
// with 3 decimals, right-aligned in a field of at least 8 characters
// (12.3456 -> "X:  12.346", 1234.5 -> "X:1234.500"); longer values show whole.
QString positionLabelText(const QString& prefix, Real value);

// The text colour of the coordinate labels for a drill's flag word: gray when
// ignored, green when drilled, white (pale on the labels' silver) when of
// another drill size than the next job's, yellow when still to be drilled.
TColor positionLabelColor(std::int32_t flags);

// The drill number an entry of the drill list stands for: its text as a plain
// decimal whole number, which must name a drill of the table (1..drillCount).
// Empty for no entry, a text that is not a number, or a number out of range.
std::optional<int> drillNumberFromText(const QString& text, int drillCount);

}  // namespace qv
