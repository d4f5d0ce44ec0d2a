#pragma once
// Small text helpers for the drill-file tool: lines, blanks, ASCII case and
// numbers written with a point whatever the locale.

#include <string>
#include <string_view>
#include <vector>

namespace qv::prep {

// Lines end at CR LF, at LF or at a lone CR; a last line without an end counts.
std::vector<std::string_view> splitLines(std::string_view text);

// Without blanks and tabs at either end.
std::string_view trim(std::string_view s);

std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

// "a,b,,c" -> {"a", "b", "", "c"}; an empty text gives one empty part.
std::vector<std::string> splitOn(std::string_view s, char separator);

// At most `most` characters of a line for a message: cut short with "..."
// (never inside a UTF-8 character), control characters shown as '?', so that
// a damaged file cannot flood a warning or the terminal it is printed on.
std::string shortQuote(std::string_view line, std::size_t most = 80);

// A fixed-point number with a point: fixed(12.3456, 3) == "12.346". Never "-0.000".
std::string fixed(double value, int decimals);

}  // namespace qv::prep
