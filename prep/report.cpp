#include "prep/report.h"

#include <cstdio>

#include "prep/output.h"
#include "prep/text_util.h"

namespace qv::prep {

std::string evidenceText(const Evidence& e) {
    switch (e.kind) {
        case Evidence::HeaderLine:
            return "from header line " + std::to_string(e.line) + ": " + e.text;
        case Evidence::Comment:
            return "from comment line " + std::to_string(e.line) + ": " + e.text;
        case Evidence::Override:
            return "as given (" + e.text + ")";
        case Evidence::Guess:
            return "guessed from the holes";
        case Evidence::NotNeeded:
            return "not needed: " + e.text;
        default:
            return "not stated";
    }
}

namespace {

std::string candidateText(const Candidate& c) {
    std::string out = formatName(c.format) + " gives a board of " + fixed(c.width, 1) + " x " +
                      fixed(c.height, 1) + " mm";
    if (c.smallestHole > 0)
        out +=
            " with holes of " + fixed(c.smallestHole, 2) + " to " + fixed(c.largestHole, 2) + " mm";
    return out;
}

std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

std::string summaryText(const std::string& fileName, const DrillReading& r, const Plan& plan) {
    std::string out;
    auto line = [&](const std::string& l) { out += l + "\n"; };
    line(fileName);
    line("  CAD program  " +
         (r.cad.empty() ? std::string("not named in the file")
                        : r.cad + " (line " + std::to_string(r.cadLine) + ": " + r.cadText + ")"));
    line("  Units        " + unitsName(r.format.units) + ", " + evidenceText(r.unitsFrom));
    if (r.format.decimal) {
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
    std::size_t holes = 0;
    for (const Job& j : plan.jobs) holes += j.holes.size();
    int tools = 0;
    for (const Tool& t : r.tools) tools += t.holes + t.slotCount > 0;
    line("  Holes        " + std::to_string(holes) + " to drill, " + std::to_string(tools) +
         (tools == 1 ? " tool" : " tools"));
    for (const Tool& t : r.tools) {
        if (t.holes + t.slotCount == 0) continue;
        std::string l =
            "    " +
            pad(t.number == 0 ? std::string("no tool") : "T" + std::to_string(t.number), 6) +
            pad(t.diameter < 0 ? std::string("size ?") : fixed(t.diameter, 2) + " mm", 10) +
            std::to_string(t.holes) + (t.holes == 1 ? " hole" : " holes");
        if (t.slotCount > 0)
            l += ", " + std::to_string(t.slotCount) + (t.slotCount == 1 ? " slot" : " slots");
        if (t.diameter >= 0 && r.format.units == Units::Inch)
            l += "  (" + fixed(t.diameter / 25.4, 4) + " in)";
        line(l);
    }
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
    std::vector<std::string> warnings = r.warnings;
    warnings.insert(warnings.end(), plan.warnings.begin(), plan.warnings.end());
    if (r.guessed)
        warnings.insert(warnings.begin(),
                        "The number format is a guess (see above): check the board size before "
                        "drilling, or give --units, --zeros and --digits.");
    if (!warnings.empty()) {
        line("Warnings:");
        for (const std::string& w : warnings) line("  ! " + w);
    }
    return out;
}

}  // namespace qv::prep
