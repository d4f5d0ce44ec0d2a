/*
 * Cuts text into lines and parts, trims it, changes ASCII case, shortens lines for messages and
 * formats numbers. splitLines and trim return views into the caller's text, which must outlive
 * them; the other functions return strings of their own. No state is kept between calls.
 */
#include "prep/text_util.h"

#include <charconv>

namespace qv::prep {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        out.push_back(text.substr(start, i - start));
        // Skips the LF of a CR LF pair, which would otherwise add an empty line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::vector<std::string> splitOn(std::string_view s, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(separator, start);
        out.emplace_back(
            s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        // Tested after the part is stored, so "a," gives "a" and an empty last part.
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

std::string shortQuote(std::string_view line, std::size_t most) {
    std::string_view piece = line;
    const bool cut = line.size() > most;
    if (cut) {
        // Leaves room for the dots: with most = 80 the cut falls at byte 77, or earlier when that
        // byte continues a UTF-8 character.
        std::size_t end = most >= 3 ? most - 3 : 0;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
        piece = line.substr(0, end);
    }
    std::string out;
    out.reserve(piece.size() + 3);
    for (char c : piece) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned copy matters: as a signed char, UTF-8 bytes from 0x80 up would be negative
        // and turn into '?'.
        out += u < 0x20 || u == 0x7F ? '?' : c;
    }
    if (cut) out += "...";
    return out;
}

std::string fixed(double value, int decimals) {
    // to_chars ignores the locale: the point is always a point.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out(buf, r.ptr);
    // -0.0004 at 3 decimals comes out as "-0.000" and loses its sign; "-0.001" holds a 1 and keeps
    // it.
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    return out;
}

}  // namespace qv::prep
