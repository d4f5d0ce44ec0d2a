#include "prep/excellon.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "prep/geometry.h"
#include "prep/judgement.h"
#include "prep/text_util.h"

namespace qv::prep {

namespace {

// ---------------------------------------------------------------------------
// First pass: the file as a list of operations, numbers kept as written.

enum class OpKind {
    DefineTool,
    SelectTool,
    Hit,
    Slot85,
    Rapid,   // G00: position the router, no hole
    Route,   // G01/G02/G03: a routed segment
    Plunge,  // M15
    Retract,
    DrillMode,
    Absolute,
    Incremental,
    SetUnits,
    Offset,
    Repeat,
    End,
};

struct Coord {
    std::optional<std::string> x, y;
    bool empty() const { return !x && !y; }
};

struct Op {
    Op(OpKind k, int l, Coord first = {}, Coord second = {})
        : kind(k), line(l), a(std::move(first)), b(std::move(second)) {}
    OpKind kind;
    int line = 0;
    Coord a, b;
    int value = 0;         // tool number, repeat count, units (0 inch, 1 mm), motion code
    std::string sizeText;  // DefineTool
    double sizeMm = -1;    // DefineTool: a size stated in a unit of its own, in mm
};

struct Scan {
    std::vector<Op> ops;
    Units units = Units::Unknown;
    Evidence unitsFrom;
    bool unitsLineSeen = false;  // an INCH or METRIC line, which outranks M71/M72
    Zeros zeros = Zeros::Unknown;
    Evidence zerosFrom;
    Digits digits;
    Evidence digitsFrom;
    bool decimalDeclared = false;
    Evidence decimalFrom;
    std::string cad, cadText;
    int cadLine = 0;
    int withPoint = 0, withoutPoint = 0;
    int integerTexts = 0, leadingZeroTexts = 0, trailingZeroTexts = 0;
    std::size_t shortest = 0, longest = 0;  // digits of the integer numbers
    int unknownLines = 0;
    std::string firstUnknown;
    int firstUnknownLine = 0;
    std::vector<std::string> warnings;
    bool warnedPattern = false, warnedText = false;  // each of those warnings is given once
    bool hasHoles = false;
    std::string tooMany;  // not empty: the file was not read to its end, and why

    // Every whole number has as many digits as every other.
    bool allOneLength() const { return integerTexts > 1 && shortest == longest; }
};

struct CadName {
    const char* word;  // lower case, matched as a whole word
    const char* name;
};

const CadName kCadNames[] = {
    {"kicad", "KiCad"},
    {"pcbnew", "KiCad"},
    {"eagle", "Eagle"},
    {"altium", "Altium"},
    {"protel", "Altium (Protel)"},
    {"easyeda", "EasyEDA"},
    {"fritzing", "Fritzing"},
    {"pcb-rnd", "pcb-rnd"},
    {"geda", "gEDA PCB"},
    {"diptrace", "DipTrace"},
    {"pads", "PADS"},
    {"allegro", "OrCAD/Allegro"},
    {"orcad", "OrCAD/Allegro"},
    {"target 3001", "Target 3001!"},
    {"p-cad", "P-CAD"},
    {"designspark", "DesignSpark PCB"},
    {"proteus", "Proteus"},
    {"librepcb", "LibrePCB"},
    {"sprint-layout", "Sprint-Layout"},
};

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void findCad(Scan& s, std::string_view line, int lineNo) {
    if (!s.cad.empty()) return;
    const std::string low = lowerAscii(line);
    for (const CadName& n : kCadNames) {
        const std::string_view w(n.word);
        for (std::size_t at = low.find(w); at != std::string::npos; at = low.find(w, at + 1)) {
            const bool before = at == 0 || !isWordChar(low[at - 1]);
            const bool after = at + w.size() >= low.size() || !isWordChar(low[at + w.size()]);
            if (before && after) {
                s.cad = n.name;
                s.cadText = shortQuote(trim(line));
                s.cadLine = lineNo;
                return;
            }
        }
    }
    if (low.find(";layer_color=") == 0) {
        s.cad = "Altium";
        s.cadText = shortQuote(trim(line));
        s.cadLine = lineNo;
    }
}

// ";FILE_FORMAT=2:5" (Altium, Eagle) and "; FORMAT={2:4/ absolute / inch /
// keep zeros}" or "{-:-/ absolute / metric / decimal}" (KiCad).
void readFormatComment(Scan& s, std::string_view line, int lineNo) {
    const std::string up = upperAscii(line);
    const Evidence ev{Evidence::Comment, shortQuote(trim(line)), lineNo};
    auto digitsAfter = [&](std::size_t at) -> std::optional<Digits> {
        int a = 0, b = 0;
        std::size_t i = at;
        while (i < up.size() && up[i] == ' ') ++i;
        const std::size_t aStart = i;
        while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i])))
            a = std::min(a * 10 + (up[i++] - '0'), 100);  // more than 9 is no format anyway
        if (i == aStart || i >= up.size() || (up[i] != ':' && up[i] != '.')) return std::nullopt;
        const std::size_t bStart = ++i;
        while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i])))
            b = std::min(b * 10 + (up[i++] - '0'), 100);
        if (i == bStart || a > 9 || b > 9) return std::nullopt;
        return Digits{a, b};
    };
    if (const auto at = up.find("FILE_FORMAT="); at != std::string::npos) {
        if (auto d = digitsAfter(at + 12); d && !s.digits.known()) {
            s.digits = *d;
            s.digitsFrom = ev;
        }
        return;
    }
    const auto at = up.find("FORMAT={");
    if (at == std::string::npos) return;
    if (auto d = digitsAfter(at + 8); d && !s.digits.known()) {
        s.digits = *d;
        s.digitsFrom = ev;
    }
    if (up.find("DECIMAL", at) != std::string::npos) {
        s.decimalDeclared = true;
        s.decimalFrom = ev;
    }
    if (s.units == Units::Unknown) {
        if (up.find("/ INCH", at) != std::string::npos ||
            up.find("/INCH", at) != std::string::npos) {
            s.units = Units::Inch;
            s.unitsFrom = ev;
        } else if (up.find("METRIC", at) != std::string::npos) {
            s.units = Units::Mm;
            s.unitsFrom = ev;
        }
    }
    if (s.zeros == Zeros::Unknown) {
        Zeros z = Zeros::Unknown;
        if (up.find("SUPPRESS LEADING", at) != std::string::npos) z = Zeros::Leading;
        if (up.find("SUPPRESS TRAILING", at) != std::string::npos) z = Zeros::Trailing;
        if (up.find("KEEP ZEROS", at) != std::string::npos) z = Zeros::None;
        if (z != Zeros::Unknown) {
            s.zeros = z;
            s.zerosFrom = ev;
        }
    }
}

// "; Format  : 3.3 / Absolute / MM / Leading", as Mentor and Siemens tools
// spell the format out: digits, coordinates, units and the zeros left out.
void readSpelledFormat(Scan& s, std::string_view line, int lineNo) {
    std::string_view body = trim(line.substr(1));
    const std::string up = upperAscii(body);
    if (up.rfind("FORMAT", 0) != 0) return;
    std::string_view rest = trim(std::string_view(up).substr(6));
    if (rest.empty() || rest[0] != ':') return;
    const std::vector<std::string> parts = splitOn(rest.substr(1), '/');
    const Evidence ev{Evidence::Comment, shortQuote(trim(line)), lineNo};
    const std::string first(trim(parts[0]));
    if (first.size() == 3 && (first[1] == '.' || first[1] == ':') &&
        std::isdigit(static_cast<unsigned char>(first[0])) &&
        std::isdigit(static_cast<unsigned char>(first[2])) && !s.digits.known()) {
        s.digits = Digits{first[0] - '0', first[2] - '0'};
        s.digitsFrom = ev;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string p(trim(parts[i]));
        Units u = Units::Unknown;
        if (p == "MM" || p == "METRIC") u = Units::Mm;
        if (p == "INCH" || p == "INCHES" || p == "ENGLISH") u = Units::Inch;
        if (u != Units::Unknown && s.units == Units::Unknown) {
            s.units = u;
            s.unitsFrom = ev;
        }
        if (p == "INCREMENTAL") s.ops.push_back({OpKind::Incremental, lineNo});
        // The zero suppression as named: the zeros left out.
        Zeros z = Zeros::Unknown;
        if (p == "LEADING") z = Zeros::Leading;
        if (p == "TRAILING") z = Zeros::Trailing;
        if (p == "NONE") z = Zeros::None;
        if (z != Zeros::Unknown && s.zeros == Zeros::Unknown) {
            s.zeros = z;
            s.zerosFrom = ev;
        }
    }
}

// ";T01 Holesize 1. = 12.000000 Tolerance = +2.000000/-2.000000 PLATED MILS
// Quantity = 4", as Allegro lists its drills, often with no tool table at all:
// the size in a unit of its own, whatever the numbers of the file are in.
void readHoleSizeComment(Scan& s, std::string_view line, int lineNo) {
    const std::string up = upperAscii(line);
    if (up.size() < 3 || up[1] != 'T' || !std::isdigit(static_cast<unsigned char>(up[2])))
        return;
    std::size_t i = 2;
    int tool = 0;
    while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i])) && tool < 100000)
        tool = tool * 10 + (up[i++] - '0');
    const auto hs = up.find("HOLESIZE", i);
    if (hs == std::string::npos) return;
    const auto eq = up.find('=', hs);
    if (eq == std::string::npos) return;
    std::vector<std::string> tokens;
    for (const std::string& t : splitOn(up.substr(eq + 1), ' '))
        if (!t.empty()) tokens.push_back(t);
    if (tokens.empty()) return;
    double size = 0;
    const auto r = std::from_chars(tokens[0].data(), tokens[0].data() + tokens[0].size(), size);
    if (r.ec != std::errc() || r.ptr != tokens[0].data() + tokens[0].size() || !(size >= 0))
        return;
    double mmPer = 0;
    std::string unit;
    for (const std::string& t : tokens) {
        double per = 0;
        if (t == "MILS" || t == "MIL") per = 0.0254;
        if (t == "MM") per = 1;
        if (t == "INCH" || t == "INCHES") per = 25.4;
        if (t == "MICRONS" || t == "UM") per = 0.001;
        if (per > 0 && mmPer == 0) {
            mmPer = per;
            unit = t;
        }
    }
    if (mmPer == 0) return;
    Op op{OpKind::DefineTool, lineNo};
    op.value = tool;
    op.sizeMm = size * mmPer;
    op.sizeText = tokens[0] + " " + unit;
    s.ops.push_back(op);
}

// "INCH", "METRIC,TZ", "METRIC,LZ,000.000".
bool readUnitsLine(Scan& s, std::string_view line, int lineNo) {
    const std::string up = upperAscii(trim(line));
    Units u;
    std::size_t rest;
    if (up.rfind("INCH", 0) == 0) {
        u = Units::Inch;
        rest = 4;
    } else if (up.rfind("METRIC", 0) == 0) {
        u = Units::Mm;
        rest = 6;
    } else {
        return false;
    }
    if (rest < up.size() && up[rest] != ',') return false;
    const Evidence ev{Evidence::HeaderLine, shortQuote(trim(line)), lineNo};
    if (!s.unitsLineSeen) {
        s.unitsLineSeen = true;
        if (s.units != Units::Unknown && s.units != u)
            s.warnings.push_back("The header line \"" + ev.text + "\" contradicts \"" +
                                 s.unitsFrom.text + "\": the header line is followed.");
        s.units = u;
        s.unitsFrom = ev;
    }
    Op op{OpKind::SetUnits, lineNo};
    op.value = u == Units::Inch ? 0 : 1;
    s.ops.push_back(op);
    for (const std::string& part : splitOn(up.substr(rest), ',')) {
        if (part == "TZ" || part == "LZ") {
            // TZ keeps the trailing zeros (so the leading ones are left out), LZ the reverse.
            const Zeros z = part == "TZ" ? Zeros::Leading : Zeros::Trailing;
            if (s.zerosFrom.kind != Evidence::HeaderLine) {
                s.zeros = z;
                s.zerosFrom = ev;
            }
        } else if (!part.empty() && part.find_first_not_of("0.") == std::string::npos) {
            const auto dot = part.find('.');
            if (dot != std::string::npos && dot <= 9 && part.size() - dot - 1 <= 9 &&
                s.digitsFrom.kind != Evidence::HeaderLine) {
                s.digits = Digits{int(dot), int(part.size() - dot - 1)};
                s.digitsFrom = ev;
            }
        }
    }
    return true;
}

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
        if (readControlLine(s, line, up, lineNo, inHeader)) continue;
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

// ---------------------------------------------------------------------------
// Second pass: the operations in one number format.

// Coordinates within a thousand kilometres: beyond, a number is a misread
// that would only upset the arithmetic.
constexpr double kFarthest = 1e9;  // mm

struct Walk {
    bool tooMany = false;
    std::vector<Hole> holes;
    std::vector<Slot> slotList;
    std::vector<Tool> tools;
    std::vector<std::string> warnings;
};

double unitScale(Units u) {
    return u == Units::Inch ? 25.4 : 1.0;
}

// The second pass: the operations in order, as the machine would run them,
// with positions in mm. A routed path (G01 with M15 .. M16, or routing after a
// G00) becomes one slot from its start to its end.
class Walker {
  public:
    Walker(const NumberFormat& f, SlotMode mode) : f_(f), mode_(mode), units_(f.units) {}

    void step(const Op& op) {
        switch (op.kind) {
            case OpKind::DefineTool:
                defineTool(op);
                break;
            case OpKind::SelectTool:
                closePath();
                tool_ = op.value;
                if (tool_ != 0) toolAt(tool_);
                break;
            case OpKind::SetUnits:
                units_ = op.value == 0 ? Units::Inch : Units::Mm;
                break;
            case OpKind::Absolute:
                incremental_ = false;
                break;
            case OpKind::Incremental:
                incremental_ = true;
                break;
            case OpKind::DrillMode:
                closePath();
                routing_ = false;
                rapidLine_ = 0;
                break;
            case OpKind::Plunge:
                openPath(op.line);
                break;
            case OpKind::Retract:
                closePath();
                break;
            case OpKind::Offset: {
                double v;
                if (op.a.x && value(*op.a.x, v, op.line)) ox_ = v;
                if (op.a.y && value(*op.a.y, v, op.line)) oy_ = v;
                break;
            }
            case OpKind::Rapid:
                rapid(op);
                break;
            case OpKind::Route:
                routing_ = true;
                modal_ = op.value;
                hit(op);
                break;
            case OpKind::Hit:
                hit(op);
                break;
            case OpKind::Slot85:
                slot85(op);
                break;
            case OpKind::Repeat:
                repeat(op);
                break;
            case OpKind::End:
                break;
        }
    }

    Walk finish(bool report) {
        closePath();
        if (report && badNumbers_ > 0)
            w_.warnings.push_back(std::to_string(badNumbers_) +
                                  (badNumbers_ == 1 ? " number could" : " numbers could") +
                                  " not be read, the first at " + firstBad_ +
                                  ": the holes they belong to are left out.");
        return std::move(w_);
    }

  private:
    Tool& toolAt(int number) {
        auto it = toolIndex_.find(number);
        if (it == toolIndex_.end()) {
            it = toolIndex_.emplace(number, w_.tools.size()).first;
            Tool t;
            t.number = number;
            w_.tools.push_back(t);
        }
        return w_.tools[it->second];
    }

    void noteBad(int line, const std::string& what) {
        if (badNumbers_++ == 0) firstBad_ = "line " + std::to_string(line) + " (" + what + ")";
    }

    bool value(const std::string& t, double& out, int line) {
        const auto v = numberValue(t, f_);
        if (!v) {
            noteBad(line, "\"" + shortQuote(t, 24) + "\"");
            return false;
        }
        out = *v * unitScale(units_);
        return true;
    }

    // The position a coordinate word pair leads to from (bx, by): absent axes
    // carry over, incremental values add.
    bool resolve(const Coord& c, double bx, double by, double& rx, double& ry, int line) {
        rx = bx;
        ry = by;
        double v;
        if (c.x) {
            if (!value(*c.x, v, line)) return false;
            rx = incremental_ ? bx + v : v + ox_;
        }
        if (c.y) {
            if (!value(*c.y, v, line)) return false;
            ry = incremental_ ? by + v : v + oy_;
        }
        return true;
    }

    void addHole(double hx, double hy, int line, bool slotEnd) {
        if (!(std::fabs(hx) <= kFarthest && std::fabs(hy) <= kFarthest)) {
            noteBad(line, "far away");
            return;
        }
        if (w_.holes.size() >= kMostHoles) {
            w_.tooMany = true;
            return;
        }
        w_.holes.push_back(Hole{hx, hy, tool_, line, slotEnd});
        if (!slotEnd) ++toolAt(tool_).holes;
    }

    void addSlot(double x1, double y1, double x2, double y2, int line, int segs) {
        w_.slotList.push_back(Slot{x1, y1, x2, y2, tool_, line, segs});
        ++toolAt(tool_).slotCount;
        if (mode_ == SlotMode::Ends) {
            addHole(x1, y1, line, true);
            if (x1 != x2 || y1 != y2) addHole(x2, y2, line, true);
        }
    }

    // A path starts where the tool stands, and counts from the G00 that led
    // there when there was one.
    void openPath(int line) {
        if (pathOpen_) return;
        pathOpen_ = true;
        sx_ = x_;
        sy_ = y_;
        pathLine_ = rapidLine_ ? rapidLine_ : line;
    }

    void closePath() {
        if (pathOpen_ && segments_ > 0) addSlot(sx_, sy_, x_, y_, pathLine_, segments_);
        pathOpen_ = false;
        segments_ = 0;
    }

    void defineTool(const Op& op) {
        Tool& t = toolAt(op.value);
        if (t.defined) return;  // the first definition of a tool holds
        t.defined = true;
        t.sizeText = op.sizeText;
        if (op.sizeMm >= 0) {
            t.diameter = op.sizeMm;
            return;
        }
        const auto v = numberValue(op.sizeText, f_);
        t.diameter = v ? *v * unitScale(units_) : -1;
    }

    void rapid(const Op& op) {
        closePath();
        routing_ = true;
        modal_ = 0;
        rapidLine_ = op.line;
        double px, py;
        if (resolve(op.a, x_, y_, px, py, op.line)) {
            x_ = px;
            y_ = py;
        }
    }

    // A coordinate line: a hole while drilling, a segment of the path while
    // routing, a move without a hole after G00.
    void hit(const Op& op) {
        double px, py;
        if (!resolve(op.a, x_, y_, px, py, op.line)) return;
        if (routing_ && modal_ == 0) {
            closePath();
        } else if (routing_) {
            openPath(op.line);
            ++segments_;
        } else {
            addHole(px, py, op.line, false);
        }
        x_ = px;
        y_ = py;
    }

    void slot85(const Op& op) {
        double px, py, qx, qy;
        if (!resolve(op.a, x_, y_, px, py, op.line)) return;
        if (!resolve(op.b, px, py, qx, qy, op.line)) return;
        addSlot(px, py, qx, qy, op.line, 1);
        x_ = qx;
        y_ = qy;
    }

    // R: the step is always relative, repeated from where the tool stands.
    void repeat(const Op& op) {
        const bool was = incremental_;
        incremental_ = true;
        double px, py;
        if (resolve(op.a, 0, 0, px, py, op.line))
            for (int i = 0; i < op.value && !w_.tooMany; ++i) {
                x_ += px;
                y_ += py;
                addHole(x_, y_, op.line, false);
            }
        incremental_ = was;
    }

    const NumberFormat& f_;
    const SlotMode mode_;
    Walk w_;
    Units units_;
    bool incremental_ = false, routing_ = false, pathOpen_ = false;
    int modal_ = 0, tool_ = 0, segments_ = 0, pathLine_ = 0, rapidLine_ = 0;
    double x_ = 0, y_ = 0, ox_ = 0, oy_ = 0, sx_ = 0, sy_ = 0;
    int badNumbers_ = 0;
    std::string firstBad_;
    std::map<int, std::size_t> toolIndex_;
};

Walk walk(const Scan& s, const NumberFormat& f, SlotMode mode, bool report) {
    Walker walker(f, mode);
    for (const Op& op : s.ops) walker.step(op);
    return walker.finish(report);
}

// ---------------------------------------------------------------------------
// Weighing a reading: a board is a few to a few hundred mm across, its holes
// a few tenths of a mm to a few mm wide, neighbouring holes a pin pitch apart.
// What each of those is worth is in kWeights (judgement.h).

constexpr const ReadingWeights& W = kWeights;

// How many tenfolds v lies outside r.
double outside(double v, Range r) {
    if (!(v > 0)) return W.sizeOfNothing;
    if (v < r.low) return std::log10(r.low / v);
    if (v > r.high) return std::log10(v / r.high);
    return 0;
}

Candidate weigh(const Scan& s, const NumberFormat& f, const Walk& w, bool isDefault,
                bool zeroStats = true) {
    Candidate c;
    c.format = f;
    double penalty = 0;
    auto add = [&](ScoreTerm::Kind kind, double measured, double score) {
        penalty += score;
        c.terms.push_back({kind, measured, score});
    };
    double sum = 0;
    int sized = 0;
    for (const Tool& t : w.tools) {
        if (!(t.diameter > 0)) continue;
        sum += outside(t.diameter, W.holeSize);
        ++sized;
        c.smallestHole = c.smallestHole < 0 ? t.diameter : std::min(c.smallestHole, t.diameter);
        c.largestHole = std::max(c.largestHole, t.diameter);
    }
    if (sized > 0) add(ScoreTerm::HoleSize, sized, W.holeSizeWeight * sum / sized);
    const Extent e = extentOf(w.holes);
    c.width = e.width();
    c.height = e.height();
    double far = 0;
    for (const Hole& h : w.holes) far = std::max({far, std::fabs(h.x), std::fabs(h.y)});
    if (w.holes.size() >= W.boardSizeFromHoles) {
        const double size = std::max(c.width, c.height);
        add(ScoreTerm::BoardSize, size, W.boardSizeWeight * outside(size, W.boardSize));
    }
    if (!w.holes.empty())
        add(ScoreTerm::Farthest, far,
            W.farthestWeight * (far > W.farthest ? std::log10(far / W.farthest) : 0.0));
    if (w.holes.size() >= W.spacingFromHoles) {
        // Neighbouring holes lie a pin pitch apart, and a few hole widths:
        // the width of a hole does not change with the digits, its distance does.
        std::vector<double> dist, ratio;
        for (const auto& [i, d] : sampledNeighbourDistances(w.holes)) {
            dist.push_back(d);
            for (const Tool& t : w.tools)
                if (t.number == w.holes[i].tool && t.diameter > 0) ratio.push_back(d / t.diameter);
        }
        auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        if (!dist.empty()) {
            const double m = median(dist);
            add(ScoreTerm::Spacing, m, W.spacingWeight * outside(m, W.spacing));
        }
        if (ratio.size() >= W.spacingPerWidthFromHoles) {
            const double m = median(ratio);
            add(ScoreTerm::SpacingPerWidth, m,
                W.spacingPerWidthWeight * outside(m, W.spacingPerWidth));
        }
    }
    if (zeroStats && !f.decimal && s.integerTexts > 0 && !s.allOneLength()) {
        // A number that starts with a zero cannot come from a file that leaves
        // leading zeros out, nor one ending in zero from one that drops trailing zeros.
        // Numbers all of one length are written full width: read with or
        // without the zeros left out they give the same holes (gEDA PCB
        // states INCH,TZ and writes X000665Y023500), so they speak against neither.
        const double n = s.integerTexts;
        if (f.zeros == Zeros::Leading)
            add(ScoreTerm::Zeros, s.leadingZeroTexts / n, W.zerosWeight * s.leadingZeroTexts / n);
        if (f.zeros == Zeros::Trailing)
            add(ScoreTerm::Zeros, s.trailingZeroTexts / n,
                W.zerosWeight * s.trailingZeroTexts / n);
    }
    if (!isDefault) add(ScoreTerm::UnusualDigits, 0, W.unusualDigits);
    c.penalty = penalty;
    return c;
}

bool sameHoles(const Walk& a, const Walk& b) {
    if (a.holes.size() != b.holes.size() || a.tools.size() != b.tools.size()) return false;
    auto near = [](double p, double q) {
        return std::fabs(p - q) <= 1e-9 * std::max(1.0, std::fabs(p));
    };
    for (std::size_t i = 0; i < a.holes.size(); ++i)
        if (!near(a.holes[i].x, b.holes[i].x) || !near(a.holes[i].y, b.holes[i].y)) return false;
    for (std::size_t i = 0; i < a.tools.size(); ++i)
        if (!near(a.tools[i].diameter, b.tools[i].diameter)) return false;
    return true;
}

std::string describe(const Candidate& c) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s: board %.1f x %.1f mm", formatName(c.format).c_str(),
                  c.width, c.height);
    std::string out = buf;
    if (c.smallestHole > 0) {
        std::snprintf(buf, sizeof buf, ", holes %.2f to %.2f mm", c.smallestHole, c.largestHole);
        out += buf;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------

const Tool* DrillReading::tool(int number) const {
    for (const Tool& t : tools)
        if (t.number == number) return &t;
    return nullptr;
}

std::optional<double> numberValue(std::string_view text, const NumberFormat& f) {
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    const auto dot = t.find('.');
    std::string digits(t.substr(0, dot));
    std::string frac =
        dot == std::string_view::npos ? std::string() : std::string(t.substr(dot + 1));
    if (digits.size() + frac.size() == 0 || digits.size() + frac.size() > 18) return std::nullopt;
    for (char c : digits + frac)
        if (c < '0' || c > '9') return std::nullopt;
    double v;
    if (dot != std::string_view::npos || f.decimal) {
        const std::string norm =
            (digits.empty() ? "0" : digits) + "." + (frac.empty() ? "0" : frac);
        std::from_chars(norm.data(), norm.data() + norm.size(), v);
    } else {
        double n = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Trailing zeros left out: the point sits after the integer digits.
        // Otherwise it sits before the decimal digits, counted from the right.
        const int shift =
            f.zeros == Zeros::Trailing ? f.digits.integer - int(digits.size()) : -f.digits.decimals;
        v = shift >= 0 ? n * std::pow(10.0, shift) : n / std::pow(10.0, -shift);
    }
    // Nothing on a drilling machine lies a hundred kilometres away: such a
    // number is a misread, not a coordinate.
    if (!(v <= 1e8)) return std::nullopt;
    return negative ? -v : v;
}

std::string unitsName(Units u) {
    switch (u) {
        case Units::Inch:
            return "inch";
        case Units::Mm:
            return "mm";
        default:
            return "unknown units";
    }
}

std::string zerosName(Zeros z) {
    switch (z) {
        case Zeros::Leading:
            return "leading zeros left out";
        case Zeros::Trailing:
            return "trailing zeros left out";
        case Zeros::None:
            return "all zeros written";
        default:
            return "zeros unknown";
    }
}

std::string digitsName(Digits d) {
    return std::to_string(d.integer) + ":" + std::to_string(d.decimals);
}

std::string formatName(const NumberFormat& f) {
    if (f.decimal) return unitsName(f.units) + ", decimal numbers";
    return unitsName(f.units) + ", " + digitsName(f.digits) + ", " + zerosName(f.zeros);
}

namespace {

// Allegro's nc_param.txt: "FORMAT 2.5", "OUTPUT_UNITS ENGLISH" or "METRIC",
// "SUPPRESS_LEAD_ZEROES YES", "SUPPRESS_TRAIL_ZEROES NO". It tells what the
// drill file itself leaves unsaid; what the drill file says comes first.
void readSideParams(Scan& s, std::string_view text) {
    std::optional<bool> lead, trail;
    Evidence leadFrom, trailFrom;
    int lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view line = trim(nextLine(text, at));
        ++lineNo;
        if (line.empty() || line.size() > kLongestLine) continue;
        std::vector<std::string> t;
        for (const std::string& w : splitOn(upperAscii(line), ' '))
            if (!w.empty()) t.push_back(w);
        if (t.size() < 2) continue;
        const Evidence ev{Evidence::SideFile, shortQuote(line), lineNo};
        if (t[0] == "FORMAT" && t[1].size() == 3 && t[1][1] == '.' &&
            std::isdigit(static_cast<unsigned char>(t[1][0])) &&
            std::isdigit(static_cast<unsigned char>(t[1][2])) && !s.digits.known()) {
            s.digits = Digits{t[1][0] - '0', t[1][2] - '0'};
            s.digitsFrom = ev;
        } else if (t[0] == "OUTPUT_UNITS" && s.units == Units::Unknown) {
            if (t[1] == "ENGLISH" || t[1] == "INCH") s.units = Units::Inch;
            if (t[1] == "METRIC" || t[1] == "MM") s.units = Units::Mm;
            if (s.units != Units::Unknown) s.unitsFrom = ev;
        } else if (t[0] == "SUPPRESS_LEAD_ZEROES" || t[0] == "SUPPRESS_TRAIL_ZEROES") {
            const bool yes = t[1] == "YES";
            if (!yes && t[1] != "NO") continue;
            (t[0][9] == 'L' ? lead : trail) = yes;
            (t[0][9] == 'L' ? leadFrom : trailFrom) = ev;
        }
    }
    if (s.zeros != Zeros::Unknown || (!lead && !trail)) return;
    if (lead.value_or(false)) {
        s.zeros = Zeros::Leading;
        s.zerosFrom = leadFrom;
    } else if (trail.value_or(false)) {
        s.zeros = Zeros::Trailing;
        s.zerosFrom = trailFrom;
    } else if (lead && trail) {
        s.zeros = Zeros::None;
        s.zerosFrom = leadFrom;
    }
}

// What the options and the file say of the number format. The evidence for
// each part goes to the reading; the file's unit lines are dropped when the
// option overrides them, and decimal numbers found where whole ones were
// declared are warned of.
NumberFormat knownFormat(Scan& s, const ReadOptions& options, DrillReading& r) {
    NumberFormat known;
    known.units = s.units;
    r.unitsFrom = s.unitsFrom;
    if (options.units) {
        known.units = *options.units;
        r.unitsFrom = {Evidence::Override, "--units", 0};
        // The file's own unit lines are what the option corrects.
        s.ops.erase(std::remove_if(s.ops.begin(), s.ops.end(),
                                   [](const Op& op) { return op.kind == OpKind::SetUnits; }),
                    s.ops.end());
    }
    known.zeros = s.zeros;
    r.zerosFrom = s.zerosFrom;
    if (options.zeros) {
        known.zeros = *options.zeros;
        r.zerosFrom = {Evidence::Override, "--zeros", 0};
    }
    known.digits = s.digits;
    r.digitsFrom = s.digitsFrom;
    if (options.digits) {
        known.digits = *options.digits;
        r.digitsFrom = {Evidence::Override, "--digits", 0};
    }
    const bool overridden = options.zeros || options.digits;
    if (!overridden && (s.decimalDeclared || (s.withPoint > 0 && s.withPoint >= s.withoutPoint))) {
        known.decimal = true;
        const Evidence ev = s.decimalDeclared ? s.decimalFrom
                                              : Evidence{Evidence::NotNeeded,
                                                         "the numbers carry decimal points", 0};
        if (r.zerosFrom.kind != Evidence::HeaderLine) r.zerosFrom = ev;
        if (r.digitsFrom.kind != Evidence::HeaderLine) r.digitsFrom = ev;
        if (s.withoutPoint > 0)
            s.warnings.push_back(
                std::to_string(s.withoutPoint) +
                " numbers without a decimal point are read as whole " +
                (known.units == Units::Unknown ? std::string("units") : unitsName(known.units)) +
                ".");
    }
    return known;
}

struct Reading {
    NumberFormat format;
    bool isDefault;  // the usual digits for its units, preferred among equals
};

// Every reading still open, in the order of preference among equals.
std::vector<Reading> openReadings(const Scan& s, const NumberFormat& known) {
    const std::vector<Units> unitsList = known.units != Units::Unknown
                                             ? std::vector<Units>{known.units}
                                             : std::vector<Units>{Units::Inch, Units::Mm};
    std::vector<Reading> readings;
    for (Units u : unitsList) {
        // Numbers all of one length keep every zero: which ones a shorter
        // number would drop cannot be told, and does not matter.
        std::vector<Zeros> zs =
            known.decimal || known.zeros != Zeros::Unknown ? std::vector<Zeros>{known.zeros}
            : s.allOneLength()                                 ? std::vector<Zeros>{Zeros::None}
                           : std::vector<Zeros>{Zeros::Leading, Zeros::Trailing};
        std::vector<Digits> ds;
        if (known.decimal || known.digits.known())
            ds = {known.digits};
        else if (u == Units::Inch)
            ds.assign(W.inchDigits.begin(), W.inchDigits.end());
        else
            ds.assign(W.mmDigits.begin(), W.mmDigits.end());
        for (Zeros z : zs)
            for (std::size_t i = 0; i < ds.size(); ++i) {
                NumberFormat f = known;
                f.units = u;
                f.zeros = z;
                f.digits = ds[i];
                readings.push_back({f, i == 0});
            }
    }
    return readings;
}

// Weighs every open reading by the board it gives and takes the most
// plausible. Empty, with the reading's error set, when none is plausible or
// two different boards come out nearly equal.
std::optional<std::size_t> chooseReading(const Scan& s, const std::vector<Reading>& readings,
                                         const NumberFormat& known, DrillReading& r) {
    r.guessed = true;
    std::vector<Walk> walks;
    std::vector<Candidate> weighed;
    for (const Reading& reading : readings) {
        walks.push_back(walk(s, reading.format, SlotMode::Ends, false));
        weighed.push_back(weigh(s, reading.format, walks.back(), reading.isDefault));
    }
    std::size_t pick = 0;
    for (std::size_t i = 1; i < weighed.size(); ++i)
        if (weighed[i].penalty < weighed[pick].penalty) pick = i;
    r.chosen = weighed[pick];
    r.chosenIndex = int(pick);
    for (std::size_t i = 0; i < weighed.size(); ++i) {
        if (sameHoles(walks[i], walks[pick])) continue;
        if (!r.runnerUp || weighed[i].penalty < r.runnerUp->penalty) {
            r.runnerUp = weighed[i];
            r.runnerUpIndex = int(i);
        }
    }
    r.weighed = weighed;
    if (r.chosen->penalty > W.implausible) {
        r.error =
            "cannot tell how the numbers are written: no reading gives a plausible "
            "board (the closest is " +
            describe(*r.chosen) + "); give --units, --zeros and --digits";
        return std::nullopt;
    }
    if (r.runnerUp && r.runnerUp->penalty - r.chosen->penalty < W.margin) {
        r.error = "cannot tell how the numbers are written: " + describe(*r.chosen) + ", or " +
                  describe(*r.runnerUp) + "; give --units, --zeros and --digits";
        return std::nullopt;
    }
    if (r.runnerUp && walks[pick].holes.size() < W.fewHoles) {
        // What does not depend on where the holes lie: the drill sizes, the
        // zeros and the digits. Does it alone tell the two apart?
        auto sizeFree = [](const Candidate& c) {
            double sum = 0;
            for (const ScoreTerm& t : c.terms)
                if (t.kind == ScoreTerm::HoleSize || t.kind == ScoreTerm::Zeros ||
                    t.kind == ScoreTerm::UnusualDigits)
                    sum += t.score;
            return sum;
        };
        if (sizeFree(*r.runnerUp) - sizeFree(*r.chosen) < W.margin) {
            const std::size_t n = walks[pick].holes.size();
            r.doubt = "cannot tell how the numbers are written from only " + std::to_string(n) +
                      (n == 1 ? " hole: " : " holes: ") + describe(*r.chosen) + ", or " +
                      describe(*r.runnerUp) + "; give --units, --zeros and --digits";
        }
    }
    const Evidence guess{Evidence::Guess, "", 0};
    if (known.units == Units::Unknown) r.unitsFrom = guess;
    if (!known.decimal && known.zeros == Zeros::Unknown) r.zerosFrom = guess;
    if (!known.decimal && !known.digits.known()) r.digitsFrom = guess;
    return pick;
}

// The warnings of the lines not understood, the tools without a size and the
// first routed path, after those of the reading itself.
void addWarnings(DrillReading& r, const Scan& s, SlotMode slotMode) {
    if (s.unknownLines > 0)
        r.warnings.push_back(std::to_string(s.unknownLines) +
                             (s.unknownLines == 1 ? " line was" : " lines were") +
                             " not understood and left out, the first at line " +
                             std::to_string(s.firstUnknownLine) + ": \"" + s.firstUnknown + "\"");
    for (const Tool& t : r.tools) {
        if (t.holes + t.slotCount == 0) continue;
        const std::string what = std::to_string(t.holes) + (t.holes == 1 ? " hole" : " holes") +
                                 (t.slotCount > 0 ? " and " + std::to_string(t.slotCount) +
                                                        (t.slotCount == 1 ? " slot" : " slots")
                                                  : "");
        const std::string name =
            !t.isDrill() ? "Holes before any tool" : "Tool T" + std::to_string(t.number);
        if (t.diameter == 0)
            r.warnings.push_back(name + " has size 0 in the file: its " + what +
                                 " are written, but check which bit they need.");
        else if (t.diameter < 0)
            r.warnings.push_back(name + (!t.isDrill() ? " have" : " has") +
                                 " no size in the file: its " + what +
                                 " are written, but check which bit they need.");
    }
    for (const Slot& sl : r.slotList)
        if (sl.segments > 1) {
            r.warnings.push_back(
                "Line " + std::to_string(sl.line) + ": a routed path of " +
                std::to_string(sl.segments) + " segments (a cut-out?) cannot be drilled; " +
                (slotMode == SlotMode::Ends ? "only its two ends are." : "it is skipped."));
            break;
        }
}

}  // namespace

DrillReading readDrillFile(std::string_view text, const ReadOptions& options) {
    DrillReading r;
    r.slotMode = options.slotMode;
    Scan s = scan(text);
    r.cad = s.cad;
    r.cadText = s.cadText;
    r.cadLine = s.cadLine;
    if (!s.tooMany.empty()) {
        r.error = s.tooMany;
        return r;
    }
    if (!s.hasHoles) {
        r.error = "no holes found in the file (no coordinate lines such as X1000Y2000)";
        return r;
    }
    if (!options.sideParams.empty()) readSideParams(s, options.sideParams);

    const NumberFormat known = knownFormat(s, options, r);
    const std::vector<Reading> readings = openReadings(s, known);
    std::size_t pick = 0;
    if (readings.size() > 1) {
        const std::optional<std::size_t> chosen = chooseReading(s, readings, known, r);
        if (!chosen) return r;
        pick = *chosen;
    }
    r.format = readings[pick].format;

    Walk w = walk(s, r.format, options.slotMode, true);
    r.holes = std::move(w.holes);
    r.slotList = std::move(w.slotList);
    r.tools = std::move(w.tools);
    r.warnings = std::move(s.warnings);
    r.warnings.insert(r.warnings.end(), w.warnings.begin(), w.warnings.end());
    addWarnings(r, s, options.slotMode);
    if (w.tooMany) {
        r.error = "more than " + std::to_string(kMostHoles) +
                  " holes: this is no drill file for one board";
        r.holes.clear();
        r.slotList.clear();
        return r;
    }
    if (r.holes.empty()) {
        r.error = r.slotList.empty()
                      ? "no holes found in the file"
                      : "the file holds only slots, and they are skipped: nothing to "
                        "drill";
        return r;
    }
    if (!r.guessed) {
        // A format the file declares can still be wrong for the holes it holds.
        Walk check = walk(s, r.format, SlotMode::Ends, false);
        const Candidate c = weigh(s, r.format, check, true, false);
        r.weighed = {c};
        r.chosenIndex = 0;
        if (c.penalty > W.implausible)
            r.warnings.push_back("The file's numbers read as " + describe(c) +
                                 ": that does not look like a board. Check --units, --zeros "
                                 "and --digits.");
    }
    return r;
}

}  // namespace qv::prep
