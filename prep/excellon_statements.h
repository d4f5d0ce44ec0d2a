#pragma once
// The statement reader of an Excellon drill file: the file as a list of
// operations (tools, hits, slots, moves, modes) with every number kept as
// written, since how a number is read depends on a format that may only be
// settled once the whole file has been seen. Besides the operations, a scan
// gathers what the file says of its own format (format_evidence.h) and counts
// how its numbers are written, for the guess when it says nothing.
//
// Offers: Op and its kinds, Scan, scan() and nextLine(). Used only by the
// reader's own parts (excellon.cpp and its neighbours); not a public interface.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prep/excellon.h"

namespace qv::prep::excellon {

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

// The next line of `text` from `at` (a line ends at CR LF, LF or a lone CR),
// one at a time: a file of nothing but line ends costs no memory.
std::string_view nextLine(std::string_view text, std::size_t& at);

// The first pass over a drill file: its operations in order, up to its end
// (M30) or the bounds of kMostHoles and kMostOperations (then tooMany says why).
Scan scan(std::string_view text);

}  // namespace qv::prep::excellon
