/*
 * Writes a planned job as a metric drill file with absolute coordinates, and makes the tool labels
 * and file names that go with it. Comments on source, format and tools come first, then the tool
 * sizes, then the holes in the job's order, which is not changed here. Tools for which isDrill()
 * is false get no tool lines, yet their holes are still written.
 */
#include "prep/output.h"

#include "prep/text_util.h"
#include "prep/version.h"

namespace qv::prep {

std::string holeLine(const Hole& h) {
    // Goes through thousandths of a mm, so the three decimals printed are those of the rounded
    // value.
    return "X" + fixed(double(thousandths(h.x)) / 1000.0, 3) + "Y" +
           fixed(double(thousandths(h.y)) / 1000.0, 3);
}

std::string toolLabel(const Tool& t) {
    const std::string name = "T" + std::to_string(t.number);
    if (t.diameter < 0) return name + " (size unknown)";
    return name + " " + fixed(t.diameter, 3) + " mm";
}

std::string drillFileText(const Job& job, const DrillReading& reading, const Plan& plan,
                          const std::string& sourceName) {
    std::string out;
    auto line = [&](const std::string& l) { out += l + "\r\n"; };
    line("M48");
    line("; Holes for the Quorvandel drill controller, written by quorvandel-prep " +
         std::string(kPrepVersion));
    line("; Source: " + sourceName + (reading.cad.empty() ? "" : " (" + reading.cad + ")"));
    line("; Format found: " + formatName(reading.format) + (reading.guessed ? " (guessed)" : ""));
    std::string tools;
    for (int n : job.tools) {
        const Tool* t = reading.tool(n);
        if (!t || !t->isDrill()) continue;
        int holes = 0;
        // Counted from this job's holes, not taken from the tool's own count, so the number
        // matches the coordinate lines below, slot ends included.
        for (const Hole& h : job.holes) holes += h.tool == n;
        tools += (tools.empty() ? "" : ", ") + toolLabel(*t) + " (" + std::to_string(holes) +
                 (holes == 1 ? " hole)" : " holes)");
    }
    if (!tools.empty()) line("; Tools: " + tools);
    for (const std::string& d : plan.done) line("; " + d);
    line("METRIC");
    for (int n : job.tools) {
        const Tool* t = reading.tool(n);
        // A tool of unknown size gets no size line here but is still selected by number among the
        // holes.
        if (t && t->isDrill() && t->diameter >= 0)
            line("T" + std::to_string(n) + "C" + fixed(t->diameter, 3));
    }
    line("%");
    line("G90");
    line("G05");
    // No tool yet, so the first hole writes its T line. Holes of tools 1, 1, 2 give T1, two holes,
    // T2, one hole.
    int current = -1;
    for (const Hole& h : job.holes) {
        const Tool* t = reading.tool(h.tool);
        if (h.tool != current && t && t->isDrill()) line("T" + std::to_string(h.tool));
        // Updated even when no T line was written, so that returning to a drill after such holes
        // selects it again.
        current = h.tool;
        line(holeLine(h));
    }
    line("T0");
    line("M30");
    return out;
}

std::string perToolFileName(const std::string& base, const Job& job) {
    // The first tool names the file, or 0 when the job lists none: base "board", tool 1 and 0.8 mm
    // give "board-T1-0.80mm.drl".
    const int tool = job.tools.empty() ? 0 : job.tools.front();
    const std::string size = job.diameter >= 0 ? fixed(job.diameter, 2) + "mm" : "size-unknown";
    return base + "-T" + std::to_string(tool) + "-" + size + ".drl";
}

}  // namespace qv::prep
