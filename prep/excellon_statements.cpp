#include "prep/excellon_statements.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "prep/format_evidence.h"
#include "prep/text_util.h"

namespace qv::prep::excellon {

namespace {

struct Word {
    char letter;
    std::string num;
};

// Splits "X0Y0G85X5000Y0" into letter-number words; nothing when the line
// holds anything else.
std::optional<std::vector<Word>> words(std::string_view line) {
    std::vector<Word> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A drill line has a handful of words; dozens are no drill line.
        if (!(c >= 'A' && c <= 'Z') || out.size() >= 24) return std::nullopt;
        Word w{c, {}};
        ++i;
        while (i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) ||
                                   line[i] == '.' || line[i] == '-' || line[i] == '+'))
            w.num += line[i++];
        out.push_back(std::move(w));
    }
    return out;
}

std::optional<int> intOf(const std::string& t) {
    int v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

void countNumber(Scan& s, const std::string& t) {
    if (t.find('.') != std::string::npos) {
        ++s.withPoint;
        return;
    }
    std::string_view d(t);
    if (!d.empty() && (d[0] == '-' || d[0] == '+')) d.remove_prefix(1);
    if (d.find_first_not_of('0') == std::string_view::npos) return;  // zero in any format
    ++s.withoutPoint;
    if (d.size() < 2) return;
    ++s.integerTexts;
    s.shortest = s.integerTexts == 1 ? d.size() : std::min(s.shortest, d.size());
    s.longest = std::max(s.longest, d.size());
    if (d.front() == '0') ++s.leadingZeroTexts;
    if (d.back() == '0') ++s.trailingZeroTexts;
}

void unknownLine(Scan& s, std::string_view line, int lineNo) {
    if (s.unknownLines++ == 0) {
        s.firstUnknown = shortQuote(trim(line));
        s.firstUnknownLine = lineNo;
    }
}

// Header words that say nothing about where the holes are.
bool isIgnoredHeaderWord(const std::string& up) {
    static const std::array<const char*, 16> kWords = {
        "FMAT", "VER",  "DETECT", "ATC",  "OSTOP", "AFS", "BLKD", "SBK",
        "SG",   "TCST", "RSB",    "NCSL", "LSBC",  "CCW", "CP",   "AUTOCAL"};
    const std::string head = up.substr(0, up.find(','));
    return std::any_of(kWords.begin(), kWords.end(), [&](const char* w) { return head == w; });
}

void warnOnce(Scan& s, bool& warned, int lineNo, const char* what) {
    if (!warned) s.warnings.push_back("Line " + std::to_string(lineNo) + ": " + what);
    warned = true;
}

constexpr const char* kTextLeftOut = "drilled text (M97/M98) is left out.";

// Lines that are not words: header and program markers, text, units, the
// incremental switch and header words that do not move holes. True when the
// line was one of them.
bool readControlLine(Scan& s, std::string_view line, const std::string& up, int lineNo,
                     bool& inHeader) {
    if (up == "%" || up == "M95") {
        inHeader = false;
        return true;
    }
    if (up == "M48") {
        inHeader = true;
        return true;
    }
    if (up.rfind("M97", 0) == 0 || up.rfind("M98", 0) == 0) {
        warnOnce(s, s.warnedText, lineNo, kTextLeftOut);
        return true;
    }
    if (up.rfind("M47", 0) == 0) {  // an operator message: may name the program
        findCad(s, line, lineNo);
        return true;
    }
    if (readUnitsLine(s, line, lineNo)) return true;
    if (up.rfind("ICI", 0) == 0) {
        s.ops.push_back(
            {up.find("ON") != std::string::npos ? OpKind::Incremental : OpKind::Absolute, lineNo});
        return true;
    }
    return isIgnoredHeaderWord(up);
}

// What the words of one line say, before it becomes operations.
struct LineWords {
    Coord first, second;  // the second after G85: a slot's end
    bool slot = false, sawCoord = false, offset = false, end = false;
    std::optional<int> motion, tool, repeat;
    std::optional<std::string> size;
    std::vector<Op> modes;  // mode changes, in the order given
};

// A G word; false when its number is not one.
bool readG(LineWords& w, const std::string& num, int lineNo) {
    const auto g = intOf(num);
    if (!g) return false;
    if (*g == 85) {
        if (w.slot || w.first.empty()) return false;
        w.slot = true;
    } else if (*g >= 0 && *g <= 3) {
        w.motion = *g;
    } else if (*g == 5 || *g == 81) {
        w.modes.push_back({OpKind::DrillMode, lineNo});
    } else if (*g == 90) {
        w.modes.push_back({OpKind::Absolute, lineNo});
    } else if (*g == 91) {
        w.modes.push_back({OpKind::Incremental, lineNo});
    } else if (*g == 93) {
        w.offset = true;
    }
    // Other G codes (dwell, canned cycles' options) do not move the holes.
    return true;
}

// An M word; false when its number is not one. Sets restIsText when the rest
// of the line is drilled text.
bool readM(Scan& s, LineWords& w, const std::string& num, std::string_view line, int lineNo,
           bool& restIsText) {
    const auto m = intOf(num);
    if (!m) return false;
    if (*m == 15) {
        w.modes.push_back({OpKind::Plunge, lineNo});
    } else if (*m == 16 || *m == 17) {
        w.modes.push_back({OpKind::Retract, lineNo});
    } else if (*m == 71 || *m == 72) {
        Op op{OpKind::SetUnits, lineNo};
        op.value = *m == 72 ? 0 : 1;
        w.modes.push_back(op);
        const Units u = *m == 72 ? Units::Inch : Units::Mm;
        if (s.units == Units::Unknown) {
            s.units = u;
            s.unitsFrom = {Evidence::HeaderLine, shortQuote(line), lineNo};
        }
    } else if (*m == 30 || *m == 0) {
        w.end = true;
    } else if (*m == 25 || *m == 1 || *m == 2 || *m == 8) {
        warnOnce(s, s.warnedPattern, lineNo,
                 "repeated patterns (M25/M01/M02) are not read; holes they repeat are missing.");
    } else if (*m == 97 || *m == 98) {
        warnOnce(s, s.warnedText, lineNo, kTextLeftOut);
        restIsText = true;
    }
    return true;
}

// The words of one line; empty when a word is malformed or out of place.
// Numbers are counted for the format guess as they are read.
std::optional<LineWords> readWords(Scan& s, const std::vector<Word>& ws, std::string_view line,
                                   int lineNo) {
    LineWords w;
    bool restIsText = false;
    for (std::size_t i = 0; i < ws.size() && !restIsText; ++i) {
        const Word& word = ws[i];
        Coord& c = w.slot ? w.second : w.first;
        switch (word.letter) {
            case 'X':
            case 'Y': {
                std::optional<std::string>& v = word.letter == 'X' ? c.x : c.y;
                if (v || word.num.empty()) return std::nullopt;
                v = word.num;
                countNumber(s, word.num);
                w.sawCoord = true;
                break;
            }
            case 'G':
                if (!readG(w, word.num, lineNo)) return std::nullopt;
                break;
            case 'M':
                if (!readM(s, w, word.num, line, lineNo, restIsText)) return std::nullopt;
                break;
            case 'T': {
                const auto t = intOf(word.num);
                if (!t || *t < 0) return std::nullopt;
                w.tool = *t;
                break;
            }
            case 'C':
                if (!w.tool || word.num.empty()) return std::nullopt;
                w.size = word.num;
                break;
            case 'R': {
                const auto r = intOf(word.num);
                if (!r || *r < 0 || *r > 100000) return std::nullopt;
                w.repeat = *r;
                break;
            }
            case 'F':
            case 'S':
            case 'B':
            case 'H':
            case 'Z':
            case 'D':
            case 'I':
            case 'J':
            case 'A':
            case 'N':
            case 'P':
                break;  // feeds, speeds, depths, arc centres, line numbers
            default:
                return std::nullopt;
        }
    }
    return w;
}

// The operations of a line of words: its mode changes, a tool defined or
// chosen (a size in the header only defines it), then its hole, slot or move.
void addOps(Scan& s, const LineWords& w, bool inHeader, int lineNo) {
    for (const Op& m : w.modes) s.ops.push_back(m);
    if (w.tool) {
        if (w.size) {
            Op op{OpKind::DefineTool, lineNo};
            op.value = *w.tool;
            op.sizeText = *w.size;
            s.ops.push_back(op);
        }
        if (!w.size || !inHeader) {
            Op op{OpKind::SelectTool, lineNo};
            op.value = *w.tool;
            s.ops.push_back(op);
        }
    }
    if (w.sawCoord || w.motion) {
        Op op{OpKind::Hit, lineNo, w.first, w.second};
        if (w.repeat) {
            op.kind = OpKind::Repeat;
            op.value = *w.repeat;
        } else if (w.offset) {
            op.kind = OpKind::Offset;
        } else if (w.slot) {
            op.kind = OpKind::Slot85;
        } else if (w.motion) {
            op.kind = *w.motion == 0 ? OpKind::Rapid : OpKind::Route;
            op.value = *w.motion;
        }
        if (op.kind == OpKind::Hit || op.kind == OpKind::Slot85 || op.kind == OpKind::Repeat ||
            op.kind == OpKind::Route)
            s.hasHoles = true;
        s.ops.push_back(op);
    }
}

// The holes an operation can make whatever the number format: what bounds a
// reading before any of it is walked.
std::size_t holesMade(const Op& op) {
    switch (op.kind) {
        case OpKind::Hit:
        case OpKind::Route:
            return 1;
        case OpKind::Slot85:
            return 2;
        case OpKind::Repeat:
            return std::size_t(op.value);
        default:
            return 0;
    }
}

// PADS writes its header's start as one line, "% M48 INCH,LZ": each of its
// blank-separated parts is read as a line of its own. False, and nothing
// read, unless every part is a header marker, a units line or a header word.
bool readControlParts(Scan& s, std::string_view line, int lineNo, bool& inHeader) {
    if (line.size() < 2 || line[0] != '%') return false;
    std::vector<std::string> parts;
    for (const std::string& p : splitOn(line, ' '))
        if (!p.empty()) parts.push_back(p);
    if (parts.size() < 2) return false;
    const auto isPart = [](const std::string& p) {
        const std::string up = upperAscii(p);
        const auto unitsWord = [&up](std::string_view w) {
            return up.rfind(w, 0) == 0 && (up.size() == w.size() || up[w.size()] == ',');
        };
        return up == "%" || up == "M48" || up == "M95" || unitsWord("INCH") ||
               unitsWord("METRIC") || isIgnoredHeaderWord(up);
    };
    if (!std::all_of(parts.begin(), parts.end(), isPart)) return false;
    for (const std::string& p : parts) readControlLine(s, p, upperAscii(p), lineNo, inHeader);
    return true;
}

}  // namespace

// The next line of `text` from `at` (a line ends at CR LF, LF or a lone CR),
// one at a time: a file of nothing but line ends costs no memory.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
        at = text.size();
        return text.substr(start);
    }
    at = end + 1;
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    return text.substr(start, end - start);
}

Scan scan(std::string_view text) {
    Scan s;
    bool inHeader = false;
    int lineNo = 0;
    std::size_t holes = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view raw = nextLine(text, at);
        ++lineNo;
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        if (line.size() > kLongestLine) {
            // No drill file writes such a line: not read, only quoted in short.
            unknownLine(s, line, lineNo);
            continue;
        }
        if (line[0] == ';' || line[0] == '(') {
            findCad(s, line, lineNo);
            readFormatComment(s, line, lineNo);
            readSpelledFormat(s, line, lineNo);
            readHoleSizeComment(s, line, lineNo);
            continue;
        }
        const std::string up = upperAscii(line);
        if (readControlLine(s, line, up, lineNo, inHeader) ||
            readControlParts(s, line, lineNo, inHeader))
            continue;
        const auto ws = words(up);
        const std::optional<LineWords> w =
            ws && !ws->empty() ? readWords(s, *ws, line, lineNo) : std::nullopt;
        if (!w) {
            unknownLine(s, line, lineNo);
            continue;
        }
        const std::size_t before = s.ops.size();
        addOps(s, *w, inHeader, lineNo);
        for (std::size_t i = before; i < s.ops.size(); ++i) holes += holesMade(s.ops[i]);
        if (holes > kMostHoles) {
            s.tooMany = "more than " + std::to_string(kMostHoles) +
                        " holes: this is no drill file for one board";
            break;
        }
        if (s.ops.size() > kMostOperations) {
            s.tooMany = "more than " + std::to_string(kMostOperations) +
                        " lines of tools and moves: this is no drill file for one board";
            break;
        }
        if (w->end) {
            s.ops.push_back({OpKind::End, lineNo});
            break;
        }
    }
    return s;
}

}  // namespace qv::prep::excellon
