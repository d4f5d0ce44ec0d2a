/*
 * Turns a drill file, or text already read, into a DrillLoad with its holes, tools, summary and
 * verdict. loadDrillFile() fetches the text and the side parameters and hands both to
 * loadDrillText(), which reads, plans and then judges. A refusal returns before planning and
 * relies on the verdict starting as Refused. Past that point a stated format gives Ready and a
 * guessed one gives Confirm, with a question for the operator.
 */
#include "prep/load.h"

#include "prep/judgement.h"
#include "prep/report.h"
#include "prep/source.h"
#include "prep/text_util.h"

namespace qv::prep {

namespace {

FormatChoice choiceOf(const Candidate& c) {
    FormatChoice f;
    f.format = c.format;
    f.name = formatName(c.format);
    f.width = c.width;
    f.height = c.height;
    f.text = f.name + ": board " + fixed(c.width, 1) + " x " + fixed(c.height, 1) + " mm";
    return f;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    // Blank lines are dropped, so "a\n\nb\n" gives just a and b.
    for (const std::string& l : splitOn(text, '\n'))
        if (!l.empty()) out.push_back(l);
    return out;
}

}  // namespace

DrillLoad loadDrillText(std::string_view text, const std::string& name,
                        const LoadOptions& options) {
    DrillLoad load;
    load.reading = readDrillFile(text, options.read);
    const DrillReading& r = load.reading;
    // The reading marked as chosen comes first; failing that, the index into the weighed ones,
    // where a negative index means there is none.
    if (r.chosen) load.chosen = choiceOf(*r.chosen);
    else if (r.chosenIndex >= 0) load.chosen = choiceOf(r.weighed[std::size_t(r.chosenIndex)]);
    if (r.runnerUp) load.runnerUp = choiceOf(*r.runnerUp);
    load.declared = !r.guessed;
    // An undecided reading goes on even with an error, since the operator can still settle it. The
    // choices are filled in above so that a refusal carries them too.
    if (!r.error.empty() && !r.undecided) {
        load.refusal = name + ": " + r.error;
        return load;
    }
    load.plan = makePlan(r, options.plan);
    for (const Job& job : load.plan.jobs)
        for (const Hole& h : job.holes) {
            const Tool* t = r.tool(h.tool);
            // The holes come from the planned jobs, in their order; -1 stands for a tool that is
            // not in the table.
            load.holes.push_back({h.x, h.y, h.tool, t ? t->diameter : -1, h.line});
        }
    for (const Tool& t : r.tools)
        if (t.holes + t.slotCount > 0)
            load.tools.push_back({t.number, t.diameter, t.holes, t.slotCount});
    // The window's words: no options the operator there cannot give.
    load.summary = linesOf(summaryText(name, r, load.plan, Audience::Window));
    load.warnings = summaryWarnings(r, load.plan, Audience::Window);
    if (!r.guessed) {
        load.verdict = LoadVerdict::Ready;
    } else if (r.undecided) {
        load.verdict = LoadVerdict::Confirm;
        load.undecided = true;
        // Decides only the wording: at the limit of 1.5, a penalty of 0.4 asks which reading is
        // the board, one of 2 asks whether any is.
        const bool plausible = r.chosen && r.chosen->penalty <= kWeights.implausible;
        load.question =
            plausible ? "The file does not say how its numbers are written, and more than one "
                        "reading gives a likely board: which is the board?"
                      : "The file does not say how its numbers are written, and no reading gives "
                        "a likely board: is one of them the board?";
    } else {
        load.verdict = LoadVerdict::Confirm;
        load.question =
            r.doubt.empty()
                ? "The file does not say how its numbers are written: is this the board?"
                : "Only " + std::to_string(r.holes.size()) +
                      (r.holes.size() == 1 ? " hole" : " holes") +
                      ", and where they lie is all that tells the readings apart: is this "
                      "the board?";
    }
    return load;
}

DrillLoad loadDrillFile(const std::string& path, const LoadOptions& options,
                        std::istream* standardInput) {
    std::string text, why;
    const bool fromStream = path == kStandardStream;
    if (readDrillSource(path, standardInput, text, why)) {
        LoadOptions withSide = options;
        // Side parameters given by the caller win; the file's folder is searched only when there
        // are none.
        if (withSide.read.sideParams.empty()) withSide.read.sideParams = sideParamsBeside(path);
        return loadDrillText(text, fromStream ? "standard input" : path, withSide);
    }
    DrillLoad load;
    // Tells a source that could not be read from one that was read and refused.
    load.unreadable = true;
    load.refusal =
        "cannot read " + (fromStream ? std::string("standard input") : path) + ": " + why;
    return load;
}

}  // namespace qv::prep
