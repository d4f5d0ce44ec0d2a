// The drill reader's front: readDrillFile() puts its parts together (the
// statement reader, the format evidence, the choice of reading, the hole
// walker) and adds the warnings of the whole file; numberValue() and the
// words of a format for the summary live here too.
#include "prep/excellon.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "prep/excellon_statements.h"
#include "prep/format_evidence.h"
#include "prep/hole_walker.h"
#include "prep/judgement.h"
#include "prep/reading_choice.h"

namespace qv::prep {

// The first entry with this number, or null when the file has no such tool. The pointer goes into
// `tools`, so it is good only until that vector changes or the reading is destroyed.
const Tool* DrillReading::tool(int number) const {
    for (const Tool& t : tools)
        if (t.number == number) return &t;
    return nullptr;
}

// Splits the text into sign, digits before the point and digits after it, checks them, and only
// then converts. An empty text, a lone sign and a lone point are refused, as all three leave no
// digits.
std::optional<double> numberValue(std::string_view text, const NumberFormat& f) {
    std::string_view t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    const auto dot = t.find('.');
    // Without a point `dot` is npos and the whole text lands in `digits`.
    std::string digits(t.substr(0, dot));
    std::string frac =
        dot == std::string_view::npos ? std::string() : std::string(t.substr(dot + 1));
    if (digits.size() + frac.size() == 0 || digits.size() + frac.size() > 18) return std::nullopt;
    // A second point or a sign further in ends up in one of the two parts and is refused here:
    // "1.2.3" leaves "2.3" as the fraction. The conversions below therefore see digits only and
    // cannot stop halfway.
    for (char c : digits + frac)
        if (c < '0' || c > '9') return std::nullopt;
    double v;
    // A written point wins over the declared digits and zeros. Both sides are filled in, so "55."
    // is read as "55.0" and ".5" as "0.5".
    if (dot != std::string_view::npos || f.decimal) {
        const std::string norm =
            (digits.empty() ? "0" : digits) + "." + (frac.empty() ? "0" : frac);
        std::from_chars(norm.data(), norm.data() + norm.size(), v);
    } else {
        double n = 0;
        // The value of n loses the leading zeros, but the length of the text still counts them.
        // With 2:4, "0125" is 1.25 when trailing zeros are left out (shift 2 - 4 = -2) and 0.0125
        // otherwise (shift -4).
        std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Trailing zeros left out: the point sits after the integer digits.
        // Otherwise it sits before the decimal digits, counted from the right.
        const int shift =
            f.zeros == Zeros::Trailing ? f.digits.integer - int(digits.size()) : -f.digits.decimals;
        // Negative shifts divide by a whole power of ten, because 0.01 and its like have no exact
        // double: 125 / 100 is rounded once, 125 * 0.01 twice.
        v = shift >= 0 ? n * std::pow(10.0, shift) : n / std::pow(10.0, -shift);
    }
    // Nothing on a drilling machine lies a hundred kilometres away: such a
    // number is a misread, not a coordinate.
    if (!(v <= 1e8)) return std::nullopt;
    // The limit was tested on the size without its sign, so it holds on both sides of zero.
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

// The enum names the zeros that are missing, while the header words LZ and TZ of an Excellon file
// name the zeros that are kept.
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

using namespace excellon;

// The warnings of the lines not understood, the tools without a size and the
// first routed path, after those of the reading itself.
void addWarnings(DrillReading& r, const Scan& s, SlotMode slotMode) {
    if (s.unknownLines > 0)
        r.warnings.push_back(std::to_string(s.unknownLines) +
                             (s.unknownLines == 1 ? " line was" : " lines were") +
                             " not understood and left out, the first at line " +
                             std::to_string(s.firstUnknownLine) + ": \"" + s.firstUnknown + "\"");
    for (const Tool& t : r.tools) {
        // A tool table often lists tools that drill nothing; their sizes do not matter.
        if (t.holes + t.slotCount == 0) continue;
        const std::string what = std::to_string(t.holes) + (t.holes == 1 ? " hole" : " holes") +
                                 (t.slotCount > 0 ? " and " + std::to_string(t.slotCount) +
                                                        (t.slotCount == 1 ? " slot" : " slots")
                                                  : "");
        const std::string name =
            !t.isDrill() ? "Holes before any tool" : "Tool T" + std::to_string(t.number);
        // A size written as 0 and a missing size are different cases: `diameter` stays negative
        // when the file gives none.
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
            // One such warning stands for all the routed paths.
            break;
        }
}

}  // namespace

// Scans the text once into operations, settles the number format, then walks the operations in
// that format. Callers must look at `error` and not just at `holes`: an undecided reading carries
// both.
DrillReading readDrillFile(std::string_view text, const ReadOptions& options) {
    DrillReading r;
    r.slotMode = options.slotMode;
    Scan s = scan(text);
    // Copied before the first early return, so that a refused file can still name its CAD program.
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
    // These parameters go into the scan, so they have to be read before knownFormat() looks at it.
    if (!options.sideParams.empty()) readSideParams(s, options.sideParams);

    const NumberFormat known = knownFormat(s, options, r);
    const std::vector<Reading> readings = openReadings(s, known);
    std::size_t pick = 0;
    if (readings.size() > 1) {
        const std::optional<std::size_t> chosen = chooseReading(s, readings, known, r);
        // Undecided: the likeliest reading's holes are read all the same.
        r.undecided = !chosen;
        // When nothing is chosen, this relies on chooseReading() having set `chosenIndex`; its
        // default of -1 is no index.
        pick = chosen ? *chosen : std::size_t(r.chosenIndex);
    }
    r.format = readings[pick].format;

    Walk w = walk(s, r.format, options.slotMode, true);
    r.holes = std::move(w.holes);
    r.slotList = std::move(w.slotList);
    r.tools = std::move(w.tools);
    // The reason for an undecided reading is set aside while the walk's own errors are tested, and
    // put back below if none of them applies.
    const std::string undecidedError = r.error;
    r.error.clear();
    r.warnings = std::move(s.warnings);
    r.warnings.insert(r.warnings.end(), w.warnings.begin(), w.warnings.end());
    // Needs the tools and slots moved into `r` above, and comes last so that its warnings follow
    // those of the scan and the walk.
    addWarnings(r, s, options.slotMode);
    if (w.tooMany) {
        // An undecided reading promises holes to choose by, and there are none to offer here.
        r.undecided = false;
        r.error = "more than " + std::to_string(kMostHoles) +
                  " holes: this is no drill file for one board";
        r.holes.clear();
        r.slotList.clear();
        return r;
    }
    // The scan counts routes and slots as holes too, so a file of slots alone passes the earlier
    // test and ends here when they are skipped.
    if (r.holes.empty()) {
        r.undecided = false;
        r.error = r.slotList.empty()
                      ? "no holes found in the file"
                      : "the file holds only slots, and they are skipped: nothing to "
                        "drill";
        return r;
    }
    if (r.undecided) {
        r.error = undecidedError;
        return r;
    }
    if (!r.guessed) {
        // A format the file declares can still be wrong for the holes it holds.
        Walk check = walk(s, r.format, SlotMode::Ends, false);
        // The check walk takes slots at their ends even when they are skipped, so they count in
        // the weighing; `r.holes` is left as it was.
        const Candidate c = weigh(s, r.format, check, true, false);
        r.weighed = {c};
        r.chosenIndex = 0;
        // An implausible declared format only earns a warning: the holes stay and `error` remains
        // empty.
        if (c.penalty > kWeights.implausible)
            r.warnings.push_back("The file's numbers read as " + describe(c) +
                                 ": that does not look like a board. Check --units, --zeros "
                                 "and --digits.");
    }
    return r;
}

}  // namespace qv::prep
