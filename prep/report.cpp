/*
 * Puts a drill reading and its plan into words for a person, changing neither. The summary covers
 * the file, its holes, the changes made and the warnings, which can also be had as a list of their
 * own; a separate account explains how the number format was chosen. That account decides nothing
 * itself: it takes the stored scores, indices and doubt and holds them against the limits in
 * kWeights, so its branches have to stay in step with chooseReading. Columns are made with spaces
 * and line up only in a fixed-width font.
 */
#include "prep/report.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "prep/judgement.h"
#include "prep/output.h"
#include "prep/text_util.h"

namespace qv::prep {

std::string evidenceText(const Evidence& e) {
    switch (e.kind) {
        case Evidence::HeaderLine:
            return "from header line " + std::to_string(e.line) + ": " + e.text;
        case Evidence::Comment:
            return "from comment line " + std::to_string(e.line) + ": " + e.text;
        case Evidence::SideFile:
            return "from " + std::string(kSideParamsName) + " line " + std::to_string(e.line) +
                   ": " + e.text;
        case Evidence::Override:
            return "as given (" + e.text + ")";
        case Evidence::Guess:
            return "guessed from the holes";
        case Evidence::NotNeeded:
            return "not needed: " + e.text;
        case Evidence::Assumed:
            return "assumed: " + e.text;
        default:
            return "not stated";
    }
}

namespace {

std::string candidateText(const Candidate& c) {
    std::string out = formatName(c.format) + " gives a board of " + fixed(c.width, 1) + " x " +
                      fixed(c.height, 1) + " mm";
    // The smallest hole stays negative when no tool in the reading has a size; the sentence then
    // ends with the board.
    if (c.smallestHole > 0)
        out +=
            " with holes of " + fixed(c.smallestHole, 2) + " to " + fixed(c.largestHole, 2) + " mm";
    return out;
}

// Text as long as the column or longer comes back whole with no space after it, so a column needs
// to be wider than its longest entry to keep a gap.
std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A weight or a limit as written in the table: "0.15", "1500".
std::string shortest(double v) {
    char buf[64];
    // to_chars writes the fewest digits that read back as the same double, so 0.15 does not become
    // 0.150000. It adds no terminating zero, hence the string ends at r.ptr; 64 bytes are ample
    // for this form.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string rangeText(Range r, const char* unit) {
    return shortest(r.low) + " to " + shortest(r.high) + unit;
}

// One line of a reading's score: the term, what it cost, what was measured
// and what the table says of it.
std::string termText(const ScoreTerm& t, const Candidate& c) {
    const ReadingWeights& w = kWeights;
    // The score already has its weight in it. What was measured differs by kind: a number of
    // tools, millimetres, a ratio or a fraction.
    const std::string score = fixed(t.score, 3) + "  ";
    // Costs grow with the base-ten logarithm of the distance outside the free range: ten times the
    // upper limit costs the weight once, a hundred times costs it twice, and a value inside the
    // range costs nothing.
    const std::string per = " per tenfold beyond";
    switch (t.kind) {
        case ScoreTerm::HoleSize:
            // Here the measured value is the number of tools with a known size, and the sizes come
            // from the candidate. With a single tool the smallest and largest are the same, so one
            // figure is enough.
            return pad("drill sizes", 18) + score +
                   (t.measured == 1 ? fixed(c.smallestHole, 2) + " mm (1 tool); "
                                    : fixed(c.smallestHole, 2) + " to " + fixed(c.largestHole, 2) +
                                          " mm (" + fixed(t.measured, 0) + " tools, averaged); ") +
                   rangeText(w.holeSize, " mm") + " free, " + shortest(w.holeSizeWeight) + per;
        case ScoreTerm::BoardSize:
            return pad("board size", 18) + score + fixed(t.measured, 1) + " mm; " +
                   rangeText(w.boardSize, " mm") + " free, " + shortest(w.boardSizeWeight) +
                   per;
        case ScoreTerm::Farthest:
            return pad("farthest hole", 18) + score + fixed(t.measured, 1) +
                   " mm from the origin; up to " + shortest(w.farthest) + " mm free, " +
                   shortest(w.farthestWeight) + per;
        case ScoreTerm::Spacing:
            return pad("hole spacing", 18) + score + fixed(t.measured, 2) + " mm (median); " +
                   rangeText(w.spacing, " mm") + " free, " + shortest(w.spacingWeight) + per;
        case ScoreTerm::SpacingPerWidth:
            return pad("spacing / width", 18) + score + fixed(t.measured, 2) +
                   " hole widths (median); " + rangeText(w.spacingPerWidth, "") + " free, " +
                   shortest(w.spacingPerWidthWeight) + per;
        case ScoreTerm::Zeros:
            // A fraction from 0 to 1: if 30 of 40 whole numbers carry such a zero, it is 0.75,
            // shown as 75%, and costs three quarters of the weight.
            return pad("zeros", 18) + score + fixed(100 * t.measured, 0) +
                   "% of the whole numbers carry a zero it leaves out; " +
                   shortest(w.zerosWeight) + " when all do";
        case ScoreTerm::UnusualDigits:
            return pad("unusual digits", 18) + score + "not the usual digits for its units";
    }
    // Reached only if the kind matches none of the cases above; the term then has an empty text.
    return {};
}

}  // namespace

std::string explainText(const DrillReading& r) {
    const ReadingWeights& w = kWeights;
    std::string out = "How the numbers were read:\n";
    auto line = [&](const std::string& l) { out += "  " + l + "\n"; };
    // Has to leave early on an empty list, because further down chosenIndex is used as a position
    // in it.
    if (r.weighed.empty()) {
        line("nothing weighed: the file gives nothing to weigh.");
        return out;
    }
    if (r.guessed)
        line("the file does not say it all; " + std::to_string(r.weighed.size()) +
             " readings weighed, the lower the score the likelier:");
    else
        line("the file says it all; its reading is only checked for a board:");
    for (std::size_t i = 0; i < r.weighed.size(); ++i) {
        const Candidate& c = r.weighed[i];
        std::string mark;
        // In a guessed reading the two marks fall on different lines, as chooseReading passes over
        // readings with the same holes as the chosen one when it looks for a runner-up. An
        // unmarked line may therefore score lower than the runner-up.
        if (int(i) == r.chosenIndex) mark = r.guessed ? "  <- lowest" : "";
        if (int(i) == r.runnerUpIndex) mark = "  <- runner-up (other holes)";
        line(formatName(c.format) + ": " + fixed(c.penalty, 3) + mark);
        for (const ScoreTerm& t : c.terms) line("    " + termText(t, c));
    }
    const Candidate& best = r.weighed[std::size_t(r.chosenIndex)];
    const std::string bestScore = fixed(best.penalty, 3);
    const std::string limit = fixed(w.implausible, 3);
    // Plausibility is tested first, as in chooseReading, and for declared and guessed formats
    // alike. A score equal to the limit still passes.
    if (best.penalty > w.implausible) {
        line(std::string(r.guessed ? "none chosen" : "warned") + ": the lowest score, " +
             bestScore + ", is above " + limit + ", the most a board scores.");
        return out;
    }
    if (!r.guessed) {
        line("a board: " + bestScore + " is at most " + limit + ".");
        return out;
    }
    // chooseReading sets a doubt only after the limit and the margin have both been met, so asking
    // for it before the margin test below hides no failure.
    if (!r.doubt.empty()) {
        line("asked, not chosen: fewer than " + std::to_string(w.fewHoles) +
             " holes, and the drill sizes, zeros and digits do not set the runner-up " +
             fixed(w.margin, 3) + " behind: where so few holes lie is not enough.");
        return out;
    }
    // A negative index means that no weighed reading gave other holes. There is then no lead to
    // work out, and the index must not reach the lookup below.
    if (r.runnerUpIndex < 0) {
        line("chosen: " + formatName(best.format) + ", scoring " + bestScore + " (at most " +
             limit + "); every other reading gives the same holes.");
        return out;
    }
    // Scores of 0.120 and 0.450 give a lead of 0.330. The test uses the full values and rounds to
    // three decimals only for the text, so a lead just under the margin can print as the same
    // figure.
    const double lead = r.weighed[std::size_t(r.runnerUpIndex)].penalty - best.penalty;
    if (lead < w.margin) {
        line("none chosen: the runner-up scores only " + fixed(lead, 3) + " more than " +
             bestScore + ", less than the " + fixed(w.margin, 3) + " that tells them apart.");
        return out;
    }
    line("chosen: " + formatName(best.format) + ", scoring " + bestScore + " (at most " + limit +
         "), " + fixed(lead, 3) + " below the runner-up (at least " + fixed(w.margin, 3) +
         " needed).");
    return out;
}

namespace {

// A warning without the command line's advice that closes it.
std::string withoutOptionsAdvice(std::string w) {
    // Each pair holds a closing and what takes its place: the first is a clause and leaves the
    // full stop, the second a whole sentence and leaves nothing. They must match the warnings to
    // the letter; a warning worded differently passes through uncut.
    const std::pair<std::string_view, std::string_view> cuts[] = {
        {", or give --units, --zeros and --digits.", "."},
        {" Check --units, --zeros and --digits.", ""}};
    // The length is tested first because the subtraction is unsigned and would wrap around for a
    // warning shorter than the advice. A warning that consists of the advice alone is kept.
    for (const auto& [advice, end] : cuts)
        if (w.size() > advice.size() &&
            std::string_view(w).substr(w.size() - advice.size()) == advice)
            return w.replace(w.size() - advice.size(), advice.size(), end);
    return w;
}

}  // namespace

std::vector<std::string> summaryWarnings(const DrillReading& r, const Plan& plan,
                                         Audience audience) {
    std::vector<std::string> warnings = r.warnings;
    warnings.insert(warnings.end(), plan.warnings.begin(), plan.warnings.end());
    // Goes in front of the reader's and the plan's warnings, as it bears on every size and
    // position in the summary.
    if (r.guessed)
        warnings.insert(warnings.begin(),
                        "The number format is a guess (see above): check the board size before "
                        "drilling, or give --units, --zeros and --digits.");
    // Runs after the guess warning has been added, so that one is cut too and ends with "before
    // drilling." in the window.
    if (audience == Audience::Window)
        for (std::string& w : warnings) w = withoutOptionsAdvice(w);
    return warnings;
}

std::string summaryText(const std::string& fileName, const DrillReading& r, const Plan& plan,
                        Audience audience) {
    std::string out;
    auto line = [&](const std::string& l) { out += l + "\n"; };
    line(fileName);
    line("  CAD program  " +
         (r.cad.empty() ? std::string("not named in the file")
                        : r.cad + " (line " + std::to_string(r.cadLine) + ": " + r.cadText + ")"));
    line("  Units        " + unitsName(r.format.units) + ", " + evidenceText(r.unitsFrom));
    if (r.format.decimal) {
        // Takes the bare text for NotNeeded, since evidenceText would put "not needed: " in front
        // of it.
        line("  Numbers      decimal, " + (r.digitsFrom.kind == Evidence::NotNeeded
                                               ? r.digitsFrom.text
                                               : evidenceText(r.digitsFrom)));
    } else {
        line("  Zeros        " + zerosName(r.format.zeros) + ", " + evidenceText(r.zerosFrom));
        line("  Digits       " + digitsName(r.format.digits) + ", " + evidenceText(r.digitsFrom));
    }
    if (r.guessed && r.chosen) {
        line("  Guess        the file does not say it all; the likeliest reading, " +
             candidateText(*r.chosen));
        if (r.runnerUp) line("               runner-up: " + candidateText(*r.runnerUp));
    }
    const Extent& e = plan.extent;
    line("  Board        " + fixed(e.width(), 1) + " x " + fixed(e.height(), 1) +
         " mm (holes from X " + fixed(e.minX, 3) + ", Y " + fixed(e.minY, 3) + " to X " +
         fixed(e.maxX, 3) + ", Y " + fixed(e.maxY, 3) + ")");
    // Counted from the jobs, so after duplicates were dropped, while the lines per tool below use
    // the counts of the reading. The two need not add up to the same number.
    std::size_t holes = 0;
    for (const Job& j : plan.jobs) holes += j.holes.size();
    int tools = 0;
    // The addition binds tighter than the comparison, so what is added is true or false: a tool
    // with 12 holes and 2 slots counts as one, a tool with neither as none.
    for (const Tool& t : r.tools) tools += t.holes + t.slotCount > 0;
    line("  Holes        " + std::to_string(holes) + " to drill, " + std::to_string(tools) +
         (tools == 1 ? " tool" : " tools"));
    for (const Tool& t : r.tools) {
        if (t.holes + t.slotCount == 0) continue;
        // Columns of 6 and 10 characters keep the counts aligned: "T1", 0.8 mm and 12 holes give
        // "T1    0.80 mm   12 holes" after the indent.
        std::string l =
            "    " +
            pad(!t.isDrill() ? std::string("no tool") : "T" + std::to_string(t.number), 6) +
            pad(t.diameter < 0 ? std::string("size ?") : fixed(t.diameter, 2) + " mm", 10) +
            std::to_string(t.holes) + (t.holes == 1 ? " hole" : " holes");
        if (t.slotCount > 0)
            l += ", " + std::to_string(t.slotCount) + (t.slotCount == 1 ? " slot" : " slots");
        // Diameters are held in mm whatever the file uses, so for an inch file the size is
        // converted back: 0.8 mm is shown as 0.0315 in. An unknown size is negative and gets no
        // such figure.
        if (t.diameter >= 0 && r.format.units == Units::Inch)
            l += "  (" + fixed(t.diameter / 25.4, 4) + " in)";
        line(l);
    }
    // The slots are listed even when they are skipped, so the summary can say how many were left
    // out.
    if (!r.slotList.empty()) {
        if (r.slotMode == SlotMode::Ends)
            line("  Slots        " + std::to_string(r.slotList.size()) +
                 ", drilled only at their two ends (--slots skip leaves them out)");
        else
            line("  Slots        " + std::to_string(r.slotList.size()) +
                 ", skipped (--slots skip)");
    }
    if (!plan.done.empty()) {
        line("Done:");
        for (const std::string& d : plan.done) line("  " + d);
    }
    // Taken from summaryWarnings and not from the reading directly, so that the plan's warnings
    // are included and the text agrees with the list a caller gets for the same audience.
    const std::vector<std::string> warnings = summaryWarnings(r, plan, audience);
    if (!warnings.empty()) {
        line("Warnings:");
        for (const std::string& w : warnings) line("  ! " + w);
    }
    return out;
}

}  // namespace qv::prep
