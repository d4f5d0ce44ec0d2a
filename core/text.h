#pragma once
// Text helpers shared by the drill-file reader, the settings file, the status
// reports and the command lines. Decimal numbers are always read and written
// with a point, whatever the system's regional settings.

#include <QString>
#include <QStringList>
#include <optional>

#include "core/types.h"

namespace qv {

// Reads a decimal number: leading blanks, an optional sign, digits with at
// most one point, and (when allowExponent) an optional exponent. The number
// must use up the whole text; anything else, an empty text included, fails.
std::optional<Real> parseDecimal(const QString& text, bool allowExponent = true);

// A fixed-point number with exactly `decimals` (0 to 64) decimals and a point:
// 12.3456 -> "12.346", -4 -> "-4.000", 0 -> "0.000". Every finite value is
// written in full, however large; one that rounds to zero carries no sign
// (-0.0001 -> "0.000"). Infinities and NaN give "inf", "-inf" and "nan".
QString formatFixed(Real value, int decimals);

// Upper-cases the ASCII letters a to z only.
QString upperAscii(const QString& text);

// The name shown for a file: everything up to and including the last slash or
// backslash, whichever comes last, removed, then upper-cased.
QString shownFileName(const QString& fullName);

// Splits a text into lines that end at CR LF, at LF or at a lone CR. A final
// line without a line end counts; an empty text has no lines.
QStringList splitLines(const QByteArray& bytes);

}  // namespace qv
