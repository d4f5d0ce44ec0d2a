#pragma once
// Reads an Excellon drill file as the CAD programs write it: inch or mm,
// integer coordinates with leading or trailing zeros left out, any digit
// format, coordinates that carry over from the line before, tool tables,
// routed slots. Where the file does not say how its numbers are written, the
// reading that gives a board-sized plan with drill-sized holes is chosen.
//
// Plain C++: text in, holes and the facts about the file out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::prep {

// Bounds on what one reading takes in, so that a damaged or hostile file is
// refused in a moment instead of filling the memory: no board a small machine
// drills comes near them.
inline constexpr std::size_t kMostHoles = 100000;      // drill hits and slot ends
inline constexpr std::size_t kMostOperations = 400000;  // tools, moves and modes besides
inline constexpr std::size_t kLongestLine = 1000;       // characters; longer lines are not read
inline constexpr std::size_t kMostBytes = 32u << 20;    // of a drill file or standard input

enum class Units { Unknown, Inch, Mm };

// Which zeros a number written without a point leaves out. None: every digit
// is written (read like Leading).
enum class Zeros { Unknown, Leading, Trailing, None };

enum class SlotMode { Ends, Skip };

struct Digits {
    int integer = 0;  // digits before the implied point
    int decimals = 0;
    bool known() const { return integer > 0 || decimals > 0; }
    bool operator==(const Digits&) const = default;
};

struct NumberFormat {
    Units units = Units::Unknown;
    Zeros zeros = Zeros::Unknown;
    Digits digits;
    // Every number is written with a point (or is a whole number of units):
    // zeros and digits play no part.
    bool decimal = false;
};

// Where one part of the number format came from.
struct Evidence {
    // SideFile: Allegro's nc_param.txt beside the drill file.
    // Assumed: a rule of the reader, not the file (`text` says which).
    enum Kind { None, HeaderLine, Comment, Override, Guess, NotNeeded, SideFile, Assumed };
    Kind kind = None;
    std::string text;  // the line or comment that said so, cut short when long
    int line = 0;      // 1-based line number, 0 when not from the file
};

struct Tool {
    int number = 0;
    double diameter = -1;  // mm; negative when the file gives no size
    std::string sizeText;  // the size as written
    bool defined = false;  // has an entry in the tool table
    int holes = 0;         // drill hits with this tool
    int slotCount = 0;     // routed or G85 slots with this tool
    // T0 usually unloads the drill, and holes before any tool carry number 0;
    // a T0 the file gives a size (T0C0.006) is a drill like any other.
    bool isDrill() const { return number != 0 || defined; }
};

struct Hole {
    double x = 0;  // mm
    double y = 0;
    int tool = 0;
    int line = 0;  // line of the file that made it
    bool slotEnd = false;
};

struct Slot {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // mm
    int tool = 0;
    int line = 0;
    int segments = 1;  // a routed path of several segments is a cut-out rather than a slot
};

// One part of a reading's score: what was measured, and what it cost.
struct ScoreTerm {
    enum Kind { HoleSize, BoardSize, Farthest, Spacing, SpacingPerWidth, Zeros, UnusualDigits };
    Kind kind = HoleSize;
    // HoleSize: the tools with a size; BoardSize, Farthest, Spacing: mm;
    // SpacingPerWidth: hole widths; Zeros: the share of the whole numbers
    // written with a zero the reading says is left out; UnusualDigits: 0.
    double measured = 0;
    double score = 0;
};

// One reading of the numbers, as weighed when the file is silent.
struct Candidate {
    NumberFormat format;
    double penalty = 0;  // lower is more plausible
    std::vector<ScoreTerm> terms;  // what the penalty is made of, in the order added
    double width = 0;    // mm, extent of the holes
    double height = 0;
    double smallestHole = -1;  // mm, of the tools with a size
    double largestHole = -1;
};

struct DrillReading {
    std::string error;  // not empty: the file gives nothing to drill
    std::string cad;    // the CAD program as the file names it; empty when it does not
    std::string cadText;
    int cadLine = 0;
    NumberFormat format;
    Evidence unitsFrom, zerosFrom, digitsFrom;
    bool guessed = false;
    std::optional<Candidate> chosen;    // set when something was guessed
    std::optional<Candidate> runnerUp;  // the best reading that gives other holes
    // Not empty when the guess rests on too little to be taken unasked: a few
    // holes, and only where they lie tells the readings apart. The holes are
    // then those of `chosen`; a program that can ask its operator shows chosen
    // and runnerUp, the command line refuses with this reason.
    std::string doubt;
    // The readings were weighed and none is taken: none gives a plausible
    // board, or two different boards come out nearly equal (`error` says
    // which, in the command line's words). The holes are still those of the
    // likeliest reading, `chosen`, for a program that lets its operator pick
    // among the readings weighed; the command line refuses.
    bool undecided = false;
    // Every reading weighed, in the order tried: all the open ones when the
    // format was guessed, the one declared when it was only checked.
    std::vector<Candidate> weighed;
    int chosenIndex = -1;    // in weighed: the lowest score, taken unless error is set
    int runnerUpIndex = -1;  // in weighed; -1 when every reading gives the same holes
    std::vector<Tool> tools;            // in the order they appear
    std::vector<Hole> holes;  // drill hits, and slot ends when slots are drilled at their ends
    std::vector<Slot> slotList;
    SlotMode slotMode = SlotMode::Ends;
    std::vector<std::string> warnings;

    const Tool* tool(int number) const;
};

struct ReadOptions {
    std::optional<Units> units;
    std::optional<Zeros> zeros;
    std::optional<Digits> digits;
    SlotMode slotMode = SlotMode::Ends;
    // The text of Allegro's nc_param.txt when it lies beside the drill file:
    // it states the format Allegro wrote the file in. Empty when there is none.
    std::string sideParams{};
    // Numbers with decimal points in a file that states no units are
    // millimetres: inch is offered for them only when the file says inch.
    // The window reads so; the command line weighs both unless told.
    bool decimalMeansMm = false;
};

// The parameter file Allegro writes beside its drill files.
inline constexpr const char* kSideParamsName = "nc_param.txt";

DrillReading readDrillFile(std::string_view text, const ReadOptions& options = {});

// The value of one number as written ("-0125", "2.54", "55.") in the file's
// own unit; nothing when it is no number or too long to be a coordinate.
std::optional<double> numberValue(std::string_view text, const NumberFormat& format);

// Words for the summary: "inch", "mm"; "leading zeros left out"; "2:4".
std::string unitsName(Units u);
std::string zerosName(Zeros z);
std::string digitsName(Digits d);
// "inch, 2:4, leading zeros left out" or "mm, decimal numbers".
std::string formatName(const NumberFormat& f);

}  // namespace qv::prep
