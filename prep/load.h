#pragma once
// Opening a CAD drill file as a program with an operator does: the file read
// within bounds (with Allegro's nc_param.txt when it lies beside it), its
// number format found or weighed, its holes planned without moving any, and
// what was read said in the few lines quorvandel-prep prints. The answer says
// whether the holes can be used as they are, only once the operator has
// confirmed the number format, or not at all, and why.
//
// Plain C++, no Qt: a window calls loadDrillFile(path) and shows the verdict.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prep/excellon.h"
#include "prep/plan.h"

namespace qv::prep {

enum class LoadVerdict {
    Ready,    // the file states its format (or the guess is sure): use the holes
    Confirm,  // the format was guessed, or no reading could be taken unasked:
              // ask before using the holes
    Refused,  // nothing to read (no coordinates, too many holes ...): say `refusal`
};

// One reading of the numbers as the operator is shown it.
struct FormatChoice {
    NumberFormat format;
    std::string name;  // "inch, 2:4, leading zeros left out"
    double width = 0;  // mm: the extent of the holes in this reading
    double height = 0;
    std::string text;  // "inch, 2:4, leading zeros left out: board 56.7 x 33.2 mm"
};

struct LoadedHole {
    double x = 0;  // mm, where the file places it (nothing moved or mirrored)
    double y = 0;
    int tool = 0;
    double diameter = -1;  // mm, of its tool; negative when the file gives no size
    int line = 0;          // of the file
};

struct LoadedTool {
    int number = 0;
    double diameter = -1;  // mm; negative when the file gives no size
    int holes = 0;
    int slotCount = 0;  // routed or G85 slots
};

struct DrillLoad {
    LoadVerdict verdict = LoadVerdict::Refused;
    // Refused: one line, "cannot read board.drl: it is a folder" or
    // "board.drl: no holes found in the file (...)", in words for the
    // operator at the window as much as at the command line.
    std::string refusal;
    bool unreadable = false;  // refused before anything was read (no such file, too large ...)
    // The file (its header, its comments, its side file) or the options
    // state units, zeros and digits: nothing was guessed.
    bool declared = false;
    bool needsConfirmation() const { return verdict == LoadVerdict::Confirm; }
    // Confirm: why the operator is asked, one sentence.
    std::string question;
    // Confirm: no reading gives a plausible board, or two different boards
    // come out nearly equal. The holes are the likeliest reading's; the
    // command line refuses such a file with `reading.error`.
    bool undecided = false;
    // The reading used (Ready), offered (Confirm) or closest (Refused when
    // readings were weighed), and the best one giving other holes.
    std::optional<FormatChoice> chosen;
    std::optional<FormatChoice> runnerUp;
    // In mm, in the file's order, each place drilled once per tool; empty
    // when refused.
    std::vector<LoadedHole> holes;
    std::vector<LoadedTool> tools;  // those with holes or slots, as they appear
    // quorvandel-prep's summary line by line: the file, the CAD program, the
    // units, zeros and digits with where each came from, the guess and its
    // runner-up, the board, the holes and drill sizes, the warnings, without
    // the command line's advice to give --units, --zeros and --digits. Empty
    // when refused.
    std::vector<std::string> summary;
    std::vector<std::string> warnings;  // also in the summary
    DrillReading reading;               // all that was read, for --explain
    Plan plan;                          // the holes as planned with `LoadOptions::plan`
};

struct LoadOptions {
    ReadOptions read;  // overrides of the format, slots; sideParams is filled in
    PlanOptions plan;  // nothing moved unless asked; the machine's travel
};

// Reads `path` ("-": `standardInput`, when given) and judges it.
DrillLoad loadDrillFile(const std::string& path, const LoadOptions& options = {},
                        std::istream* standardInput = nullptr);

// The same for text already read; `name` heads the summary.
DrillLoad loadDrillText(std::string_view text, const std::string& name,
                        const LoadOptions& options = {});

}  // namespace qv::prep
