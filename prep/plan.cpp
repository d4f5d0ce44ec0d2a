/*
 * Turns the holes of a drill reading into the jobs to be drilled, and gathers in one Plan what was
 * changed and what to warn about. makePlan works on a single vector of holes: repeats go out, the
 * rest are mirrored and shifted, the extent is taken and checked, and only then are the holes
 * copied into jobs and reordered inside them. The steps share the Plan and append their sentences
 * to it, so the order of the calls is also the order of the messages. Holes out of reach, or too
 * many for one file, stay in the plan and only give a warning.
 */
#include "prep/plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "prep/text_util.h"

namespace qv::prep {

namespace {

std::string mm(double v) {
    return fixed(v, 3);
}

// One takes the singular and every other number, zero included, the plural: 1 gives "1 duplicate
// hole", 3 gives "3 duplicate holes". The words may carry the verb too, as in "place has" and
// "places have".
std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<Point> pointsOf(const std::vector<Hole>& holes) {
    std::vector<Point> p;
    p.reserve(holes.size());
    for (const Hole& h : holes) p.push_back({h.x, h.y});
    return p;
}

// Measures the holes as they stand in the vector by handing pathLength the order 0, 1, 2 and so
// on, starting from the origin. orderJobs uses it before and after reordering, so its two figures
// can be compared.
double travelOf(const std::vector<Hole>& holes) {
    std::vector<std::size_t> order(holes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    return pathLength(pointsOf(holes), order, {0, 0});
}

// Orders the holes tool by tool (in the order the tools first appear), each
// tool's holes in a short path on from where the last tool ended.
std::vector<Hole> orderShort(const std::vector<Hole>& holes) {
    std::vector<int> tools;
    for (const Hole& h : holes)
        if (std::find(tools.begin(), tools.end(), h.tool) == tools.end()) tools.push_back(h.tool);
    std::vector<Hole> out;
    out.reserve(holes.size());
    Point at{0, 0};
    for (int t : tools) {
        std::vector<Hole> group;
        for (const Hole& h : holes)
            if (h.tool == t) group.push_back(h);
        const std::vector<Point> p = pointsOf(group);
        // The indices count within p, and fit group as well because pointsOf keeps both the number
        // and the order of the holes.
        for (std::size_t i : shortOrder(p, at)) out.push_back(group[i]);
        // A tool is in the list only because some hole uses it, so its group has at least one hole
        // and there is a last one to go on from.
        at = {out.back().x, out.back().y};
    }
    return out;
}

}  // namespace

// Rounds to the nearest thousandth, halves away from zero, so that places and sizes can be
// compared as integers: 12.3456 gives 12346, -6.7891 gives -6789.
long long thousandths(double v) {
    return std::llround(v * 1000.0);
}

namespace {

// The same place twice with the same bit is drilled once; a place with holes
// of two or more bits keeps them all, and both are said.
std::vector<Hole> dropDuplicates(const std::vector<Hole>& all, Plan& plan) {
    std::vector<Hole> holes;
    holes.reserve(all.size());
    // With one tool and the same Y, holes at X 10.0001 and X 10.0004 both give 10000, so the
    // second is a repeat. The first one met is kept, with its own unrounded coordinates.
    std::set<std::tuple<int, long long, long long>> seen;
    // Keyed by the place without the tool, so a set with more than one number marks a place that
    // several tools share.
    std::map<std::pair<long long, long long>, std::set<int>> toolsAt;
    for (const Hole& h : all) {
        const long long x = thousandths(h.x), y = thousandths(h.y);
        if (!seen.insert({h.tool, x, y}).second) {
            ++plan.duplicatesDropped;
            continue;
        }
        toolsAt[{x, y}].insert(h.tool);
        holes.push_back(h);
    }
    if (plan.duplicatesDropped > 0)
        plan.warnings.push_back(count(plan.duplicatesDropped, "duplicate hole", "duplicate holes") +
                                " (same place, same tool) dropped: each place is drilled once.");
    int shared = 0;
    for (const auto& [at, tools] : toolsAt)
        if (tools.size() > 1) ++shared;
    if (shared > 0)
        plan.warnings.push_back(count(shared, "place has", "places have") +
                                " holes of two or more tools: kept, the larger bit decides.");
    return holes;
}

// Mirroring and the lower-left origin, as the options ask, each said.
void moveHoles(std::vector<Hole>& holes, const PlanOptions& options, Plan& plan) {
    Extent e = extentOf(holes);
    if (options.mirror != Mirror::None) {
        const bool x = options.mirror == Mirror::X;
        // Subtracting from the sum of both edges reflects about their middle: with X from 10 to 50
        // the sum is 60, a hole at 10 goes to 50, one at 20 goes to 40, and the extent stays where
        // it was.
        const double sum = x ? e.minX + e.maxX : e.minY + e.maxY;
        for (Hole& h : holes) (x ? h.x : h.y) = sum - (x ? h.x : h.y);
        plan.done.push_back(
            std::string("Mirrored ") + (x ? "left to right (X)" : "top to bottom (Y)") +
            " within the holes' extent, " + (x ? "X " : "Y ") + mm(x ? e.minX : e.minY) + " to " +
            mm(x ? e.maxX : e.maxY) + " mm, for drilling from the bottom side.");
    }
    if (options.originLowerLeft && !holes.empty()) {
        // The corner is taken after mirroring, since mirroring changes which hole lies nearest to
        // it.
        e = extentOf(holes);
        double dx = e.minX, dy = e.minY;
        if (options.originOnHole) {
            // The nearest to the corner; of holes as near, the first in the file.
            const Hole* pick = &holes.front();
            double best = INFINITY;
            for (const Hole& h : holes) {
                const double d = std::hypot(h.x - e.minX, h.y - e.minY);
                if (d < best) {
                    best = d;
                    pick = &h;
                }
            }
            // Copied by value because pick points into the vector shifted below: read through the
            // pointer, the offset would become zero as soon as that hole itself had moved.
            dx = pick->x;
            dy = pick->y;
            plan.done.push_back("Origin moved onto the hole nearest the lower-left corner (X " +
                                mm(dx) + ", Y " + mm(dy) + " in the file, line " +
                                std::to_string(pick->line) + "): every hole shifted by X " +
                                mm(-dx) + ", Y " + mm(-dy) + " mm.");
        } else {
            plan.done.push_back("Origin moved to the lower-left corner of the holes (X " +
                                mm(dx) + ", Y " + mm(dy) + " in the file): every hole shifted by X " +
                                mm(-dx) + ", Y " + mm(-dy) + " mm.");
        }
        for (Hole& h : holes) {
            h.x -= dx;
            h.y -= dy;
        }
    }
}

// Holes beyond the machine: left of or below the origin, or farther than the travel.
void warnOutsideTravel(const std::vector<Hole>& holes, const PlanOptions& options, Plan& plan) {
    const Extent& x = plan.extent;
    int outside = 0;
    // The edges belong to the travel: a hole at exactly 0 or exactly travelWidth is not counted,
    // and one that is out in both X and Y counts once.
    for (const Hole& h : holes)
        if (h.x < 0 || h.y < 0 || h.x > options.travelWidth || h.y > options.travelHeight)
            ++outside;
    if (outside > 0) {
        std::string w = count(outside, "hole lies", "holes lie") +
                        " outside the machine's travel of " + fixed(options.travelWidth, 0) +
                        " x " + fixed(options.travelHeight, 0) + " mm from the origin";
        // A span of 170 mm on a travel of 160 mm fails wherever the origin lies, so that case
        // comes first and suggests no option. Negative positions come next, with advice that
        // depends on whether the origin was already moved. What remains is a board that would fit
        // but lies too far right or up.
        if (x.width() > options.travelWidth || x.height() > options.travelHeight)
            w += "; the holes span " + fixed(x.width(), 1) + " x " + fixed(x.height(), 1) +
                 " mm, more than the machine can reach at all.";
        else if ((x.minX < 0 || x.minY < 0) && options.originLowerLeft)
            w += " (negative X or Y: left of or below the hole the origin is on); --origin "
                 "lower-left puts the origin at the lower-left corner of the holes instead.";
        else if (x.minX < 0 || x.minY < 0)
            w += " (negative X or Y); --origin lower-left puts the origin at the lower-left "
                 "corner of the holes, --origin lower-left-hole on the hole nearest it.";
        else
            w += ".";
        plan.warnings.push_back(w);
    }
}

// The jobs: one for the whole board, or one per drill size.
void splitJobs(const std::vector<Hole>& holes, const DrillReading& reading,
               const PlanOptions& options, Plan& plan) {
    if (!options.perTool) {
        Job job;
        // Goes through the tool table rather than the holes, so the numbers keep the table's order
        // and tools without a remaining hole are left out. The diameter stays at -1, as the job
        // may mix sizes.
        for (const Tool& t : reading.tools)
            if (std::any_of(holes.begin(), holes.end(),
                            [&](const Hole& h) { return h.tool == t.number; }))
                job.tools.push_back(t.number);
        job.holes = holes;
        plan.jobs.push_back(std::move(job));
    } else {
        // Tools of one size share a job; the smallest bit goes first.
        std::map<long long, Job> bySize;  // key: diameter in thousandths, -1 for unknown
        for (const Tool& t : reading.tools) {
            // Known sizes meet at the thousandth: T1 and T4, both 0.8 mm, share key 800. Each tool
            // of unknown size gets a key of its own, T3 for instance -4, so that two unknown bits
            // do not end up in one job.
            const long long key = t.diameter >= 0 ? thousandths(t.diameter) : -1 - t.number;
            Job& job = bySize[key];
            job.diameter = t.diameter;
            job.tools.push_back(t.number);
        }
        for (const Hole& h : holes) {
            const Tool* t = reading.tool(h.tool);
            // Has to build the key just as the loop above does, or holes would miss the job their
            // tool opened. A tool number that is not in the table counts as unknown, and its job
            // is opened here.
            const long long key = t && t->diameter >= 0 ? thousandths(t->diameter) : -1 - h.tool;
            Job& job = bySize[key];
            if (job.tools.empty()) job.tools.push_back(h.tool);
            job.holes.push_back(h);
        }
        std::vector<Job> unknown;
        // The map runs from the lowest key up, which puts the smallest known bit first but
        // negative keys before it. Those jobs are set aside and appended at the end; a job without
        // holes is skipped.
        for (auto& [key, job] : bySize) {
            if (job.holes.empty()) continue;
            (key < 0 ? unknown : plan.jobs).push_back(std::move(job));
        }
        plan.jobs.insert(plan.jobs.end(), unknown.begin(), unknown.end());
    }
}

// Each job's travel, ordered for a short one when asked, and a job too large
// for the controller said.
void orderJobs(const PlanOptions& options, Plan& plan) {
    for (Job& job : plan.jobs) {
        // Must be measured before the reordering, which overwrites the job's holes. Without the
        // shortest option both figures come out equal.
        job.travelBefore = travelOf(job.holes);
        if (options.shortest) job.holes = orderShort(job.holes);
        job.travelAfter = travelOf(job.holes);
        // Exactly 1500 holes still pass, 1501 give the warning; the job keeps them all either way.
        if (job.holes.size() > kControllerMaxHoles)
            plan.warnings.push_back(
                std::string(options.perTool ? "One drill size has " : "The board has ") +
                std::to_string(job.holes.size()) + " holes, but the controller loads at most " +
                std::to_string(kControllerMaxHoles) + " per file" +
                (options.perTool ? "." : ": --per-tool splits them by drill size."));
    }
    if (options.shortest) {
        // Each job is measured from the origin, so with one file per size the totals include a way
        // out from the origin for every file.
        double before = 0, after = 0;
        for (const Job& j : plan.jobs) {
            before += j.travelBefore;
            after += j.travelAfter;
        }
        plan.done.push_back("Holes ordered for a short travel" +
                            std::string(options.perTool ? " in each file" : ", tool by tool") +
                            ": " + fixed(before, 1) + " mm in the file's order, " +
                            fixed(after, 1) + " mm now.");
    }
}

}  // namespace

Plan makePlan(const DrillReading& reading, const PlanOptions& options) {
    Plan plan;
    // Comes first so that no later count, travel length or job includes a repeat.
    std::vector<Hole> holes = dropDuplicates(reading.holes, plan);
    moveHoles(holes, options, plan);
    // Belongs between these two calls: it must describe the moved holes, and warnOutsideTravel
    // reads it.
    plan.extent = extentOf(holes);
    warnOutsideTravel(holes, options, plan);
    splitJobs(holes, reading, options, plan);
    orderJobs(options, plan);
    return plan;
}

}  // namespace qv::prep
