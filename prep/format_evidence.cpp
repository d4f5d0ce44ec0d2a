/*
 * Collects what a drill file's comments, its INCH or METRIC lines and the parameter file beside it
 * say of units, zeros and digits, and settles that against the operator's options. The readers
 * share one Scan and set each value together with the evidence that quotes its line. Comments and
 * side parameters fill only units, zeros and digits that are still unknown, while an INCH or
 * METRIC line replaces what a comment said. Some readers also append to the operations, so they
 * must meet the lines in file order. The side parameters belong after the scan, and knownFormat()
 * after both, since it copies the values as they then stand.
 */
#include "prep/format_evidence.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "prep/text_util.h"

namespace qv::prep::excellon {

namespace {

struct CadName {
    const char* word;  // lower case, matched as a whole word
    const char* name;
};

// Tried from top to bottom, so when a line names two programs the earlier entry here wins,
// wherever the words stand in the line. Several words may share one display name. A new word must
// be in lower case, because it is sought in a lowered copy of the line.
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

// Expects lowered text: a capital would count as a separator. Hyphen and underscore are separators
// too, so "kicad_pcb" still names KiCad.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

void findCad(Scan& s, std::string_view line, int lineNo) {
    // The first line that names a program settles it; later ones leave name, quote and line number
    // alone.
    if (!s.cad.empty()) return;
    const std::string low = lowerAscii(line);
    for (const CadName& n : kCadNames) {
        const std::string_view w(n.word);
        // A hit inside a longer word does not end the search: in "launchpads, pads" the first
        // "pads" fails for the "h" before it, and the search goes on one character later to find
        // the second.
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
    // Tried only after no name in the table matched, and only at the very start of the line.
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
    // Reads "2:4" or "2.4" at the given place, after any spaces, as Digits{2, 4}. Both numbers
    // must be there and at most 9, so KiCad's "{-:-/" yields nothing. The cap at 100 keeps a long
    // run of digits from overflowing the int while still failing the test against 9.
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
        // 12 is the length of "FILE_FORMAT=". Digits already known stay, so the first statement
        // wins.
        if (auto d = digitsAfter(at + 12); d && !s.digits.known()) {
            s.digits = *d;
            s.digitsFrom = ev;
        }
        return;
    }
    const auto at = up.find("FORMAT={");
    if (at == std::string::npos) return;
    // A failed read of the digits does not end the function: "{-:-/ absolute / metric / decimal}"
    // has none, yet still gives the units and the decimal mark below.
    if (auto d = digitsAfter(at + 8); d && !s.digits.known()) {
        s.digits = *d;
        s.digitsFrom = ev;
    }
    if (up.find("DECIMAL", at) != std::string::npos) {
        s.decimalDeclared = true;
        s.decimalFrom = ev;
    }
    // Units from an earlier line are kept. Those set here are provisional, as the first INCH or
    // METRIC line read later replaces them.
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
        // The tests are not exclusive: if a comment holds several of these phrases, the last test
        // that matches decides, so "keep zeros" beats both suppressions.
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
    // Drops the first character, taken to be the comment sign, without looking at it. The line
    // must not be empty, or substr() throws.
    std::string_view body = trim(line.substr(1));
    const std::string up = upperAscii(body);
    if (up.rfind("FORMAT", 0) != 0) return;
    // A view into `up`, which must therefore stay alive and unchanged until the parts are split
    // off.
    std::string_view rest = trim(std::string_view(up).substr(6));
    if (rest.empty() || rest[0] != ':') return;
    const std::vector<std::string> parts = splitOn(rest.substr(1), '/');
    const Evidence ev{Evidence::Comment, shortQuote(trim(line)), lineNo};
    const std::string first(trim(parts[0]));
    // Exactly one digit on each side: "3.3" gives Digits{3, 3}, while "2.10" is passed over and
    // the remaining parts are still read.
    if (first.size() == 3 && (first[1] == '.' || first[1] == ':') &&
        std::isdigit(static_cast<unsigned char>(first[0])) &&
        std::isdigit(static_cast<unsigned char>(first[2])) && !s.digits.known()) {
        s.digits = Digits{first[0] - '0', first[2] - '0'};
        s.digitsFrom = ev;
    }
    // The parts after the digits are known by their words, not by their position, so they may come
    // in any order or be absent. Words not listed, such as "ABSOLUTE", change nothing.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string p(trim(parts[i]));
        Units u = Units::Unknown;
        if (p == "MM" || p == "METRIC") u = Units::Mm;
        if (p == "INCH" || p == "INCHES" || p == "ENGLISH") u = Units::Inch;
        if (u != Units::Unknown && s.units == Units::Unknown) {
            s.units = u;
            s.unitsFrom = ev;
        }
        // Becomes an operation rather than a field of the scan, so it takes its place among the
        // operations already read.
        if (p == "INCREMENTAL") s.ops.emplace_back(OpKind::Incremental, lineNo);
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
    // The bound is tested before each digit is added, so the number stays below 1000000 and cannot
    // overflow.
    while (i < up.size() && std::isdigit(static_cast<unsigned char>(up[i])) && tool < 100000)
        tool = tool * 10 + (up[i++] - '0');
    const auto hs = up.find("HOLESIZE", i);
    if (hs == std::string::npos) return;
    // The "1." between "Holesize" and the sign is a running number, so the size is sought only
    // after the first "=" that follows the word.
    const auto eq = up.find('=', hs);
    if (eq == std::string::npos) return;
    std::vector<std::string> tokens;
    for (const std::string& t : splitOn(up.substr(eq + 1), ' '))
        if (!t.empty()) tokens.push_back(t);
    if (tokens.empty()) return;
    double size = 0;
    const auto r = std::from_chars(tokens[0].data(), tokens[0].data() + tokens[0].size(), size);
    // The whole word must be a number: "12.000000" passes, "12MM" does not. Writing the test as
    // !(size >= 0) turns away NaN along with negative sizes.
    if (r.ec != std::errc() || r.ptr != tokens[0].data() + tokens[0].size() || !(size >= 0))
        return;
    double mmPer = 0;
    std::string unit;
    // The unit stands some way behind the size, after the tolerance and the plating, so every word
    // is looked at and the first unit found counts.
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
    // Without a unit the size could not be turned into mm, so no tool is defined.
    if (mmPer == 0) return;
    // For the example above, 12 x 0.0254 gives a sizeMm of 0.3048 and a sizeText of "12.000000
    // MILS".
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
    // The keyword must end the line or be followed by a comma, so "INCHES" is not taken for a
    // units line.
    if (rest < up.size() && up[rest] != ',') return false;
    const Evidence ev{Evidence::HeaderLine, shortQuote(trim(line)), lineNo};
    // Only the first such line sets the units of the scan, over anything a comment said before.
    // Later ones bring no warning here, but each still adds its SetUnits operation below.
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
            // Tests where the value came from, not whether it is known: a header line replaces a
            // comment's zeros but not those of an earlier header line. The digits below follow the
            // same rule.
            if (s.zerosFrom.kind != Evidence::HeaderLine) {
                s.zeros = z;
                s.zerosFrom = ev;
            }
        } else if (!part.empty() && part.find_first_not_of("0.") == std::string::npos) {
            const auto dot = part.find('.');
            // The zeros are a picture of the number: "000.000" has its point at index 3 and 7 - 3
            // - 1 = 3 places behind it, giving Digits{3, 3}. A group without a point does not say
            // where to split and is ignored.
            if (dot != std::string::npos && dot <= 9 && part.size() - dot - 1 <= 9 &&
                s.digitsFrom.kind != Evidence::HeaderLine) {
                s.digits = Digits{int(dot), int(part.size() - dot - 1)};
                s.digitsFrom = ev;
            }
        }
    }
    return true;
}

namespace {

// What nc_param.txt says, line by line, before it is settled.
struct SideParams {
    // Optional, so that a stated NO can be told from a key that never appears; settleSideParams()
    // depends on the difference.
    std::optional<bool> lead, trail;
    Evidence leadFrom, trailFrom;
    std::optional<int> integerPlaces, decimalPlaces;
    Evidence placesFrom;
};

bool isDigit(char c) {
    // The cast is needed because isdigit() is undefined for a negative char, which a byte above
    // 127 can be.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// One line of nc_param.txt: its key (hyphens read as underscores) and value.
void readSideParam(Scan& s, SideParams& p, const std::string& key, const std::string& value,
                   const Evidence& ev) {
    // Key and value arrive in upper case. FORMAT and the units go straight to the scan, but the
    // separate places and the two zero keys wait in `p`, since each means little until its partner
    // has been seen. In the zero keys, index 9 is the first letter after "SUPPRESS_", L or T.
    if (key == "FORMAT" && value.size() == 3 && value[1] == '.' && isDigit(value[0]) &&
        isDigit(value[2]) && !s.digits.known()) {
        s.digits = Digits{value[0] - '0', value[2] - '0'};
        s.digitsFrom = ev;
    } else if ((key == "INTEGER_PLACES" || key == "DECIMAL_PLACES") && value.size() == 1 &&
               isDigit(value[0])) {
        (key[0] == 'I' ? p.integerPlaces : p.decimalPlaces) = value[0] - '0';
        // The evidence quotes the first of the two lines, and the other beside it.
        p.placesFrom = p.placesFrom.text.empty()
                           ? ev
                           : Evidence{Evidence::SideFile, p.placesFrom.text + ", " + ev.text,
                                      p.placesFrom.line};
    } else if (key == "OUTPUT_UNITS" && s.units == Units::Unknown) {
        if (value == "ENGLISH" || value == "INCH") s.units = Units::Inch;
        if (value == "METRIC" || value == "MM") s.units = Units::Mm;
        if (s.units != Units::Unknown) s.unitsFrom = ev;
    } else if ((key == "SUPPRESS_LEAD_ZEROES" || key == "SUPPRESS_TRAIL_ZEROES") &&
               (value == "YES" || value == "NO")) {
        (key[9] == 'L' ? p.lead : p.trail) = value == "YES";
        (key[9] == 'L' ? p.leadFrom : p.trailFrom) = ev;
    }
}

// The digits given apart, and the zeros: what the drill file leaves unsaid.
void settleSideParams(Scan& s, const SideParams& p) {
    // One of the two numbers alone is no format. A FORMAT line anywhere in the file goes first,
    // having set the digits before this runs.
    if (p.integerPlaces && p.decimalPlaces && !s.digits.known()) {
        s.digits = Digits{*p.integerPlaces, *p.decimalPlaces};
        s.digitsFrom = p.placesFrom;
    }
    if (s.zeros != Zeros::Unknown || (!p.lead && !p.trail)) return;
    // A YES for the leading zeros is taken before one for the trailing zeros, should both be
    // given.
    if (p.lead.value_or(false)) {
        s.zeros = Zeros::Leading;
        s.zerosFrom = p.leadFrom;
    } else if (p.trail.value_or(false)) {
        s.zeros = Zeros::Trailing;
        s.zerosFrom = p.trailFrom;
    } else if (p.lead && p.trail) {
        // Reached only when both keys say NO. A single NO leaves the zeros unknown, as it tells
        // nothing of the other end.
        s.zeros = Zeros::None;
        s.zerosFrom = p.leadFrom;
    }
}

}  // namespace

// Allegro's nc_param.txt: "FORMAT 2.5", "OUTPUT_UNITS ENGLISH" or "METRIC",
// "SUPPRESS_LEAD_ZEROES YES", "SUPPRESS_TRAIL_ZEROES NO". Allegro 16 and 17
// spell the keys with hyphens and give the digits apart ("INTEGER-PLACES 2",
// "DECIMAL-PLACES 4"): both spellings are read. It tells what the drill file
// itself leaves unsaid; what the drill file says comes first.
void readSideParams(Scan& s, std::string_view text) {
    SideParams p;
    int lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view line = trim(nextLine(text, at));
        // Counted before blank and overlong lines are skipped, so the evidence gives the true line
        // number.
        ++lineNo;
        if (line.empty() || line.size() > kLongestLine) continue;
        std::vector<std::string> t;
        for (const std::string& w : splitOn(upperAscii(line), ' '))
            if (!w.empty()) t.push_back(w);
        // A key without a value says nothing; words after the second are ignored.
        if (t.size() < 2) continue;
        // Only the key is respelled, so "INTEGER-PLACES" meets the name that readSideParam()
        // compares with.
        std::replace(t[0].begin(), t[0].end(), '-', '_');
        readSideParam(s, p, t[0], t[1], {Evidence::SideFile, shortQuote(line), lineNo});
    }
    settleSideParams(s, p);
}

// What the options and the file say of the number format. The evidence for
// each part goes to the reading; the file's unit lines are dropped when the
// option overrides them, and decimal numbers found where whole ones were
// declared are warned of.
NumberFormat knownFormat(Scan& s, const ReadOptions& options, DrillReading& r) {
    // The result is kept apart from the scan, whose own fields still hold what the files said
    // after an option has overruled them.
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
    // Either option means the operator wants the numbers read by zeros and digits, so decimal
    // reading is then not set even if points were declared. The units option has no such effect.
    const bool overridden = options.zeros || options.digits;
    // Without a declaration, at least half of the numbers must carry a point: 5 with and 5 without
    // count as decimal, 4 with and 5 without do not.
    if (!overridden && (s.decimalDeclared || (s.withPoint > 0 && s.withPoint >= s.withoutPoint))) {
        known.decimal = true;
        const Evidence ev = s.decimalDeclared ? s.decimalFrom
                                              : Evidence{Evidence::NotNeeded,
                                                         "the numbers carry decimal points", 0};
        // Only the evidence is replaced, to show why zeros and digits were not needed; their
        // values stay in `known`. A header line's own statement remains quoted.
        if (r.zerosFrom.kind != Evidence::HeaderLine) r.zerosFrom = ev;
        if (r.digitsFrom.kind != Evidence::HeaderLine) r.digitsFrom = ev;
        if (options.decimalMeansMm && known.units == Units::Unknown) {
            known.units = Units::Mm;
            r.unitsFrom = {Evidence::Assumed,
                           "the numbers carry decimal points and no line states inch", 0};
        }
        // Comes after the units may have been assumed, so that the warning can name them.
        if (s.withoutPoint > 0)
            s.warnings.push_back(
                std::to_string(s.withoutPoint) +
                " numbers without a decimal point are read as whole " +
                (known.units == Units::Unknown ? std::string("units") : unitsName(known.units)) +
                ".");
    }
    return known;
}

}  // namespace qv::prep::excellon
