/*
 * Replays the scanned operations of a drill file one after another, keeping the machine's state
 * between them (position, offset, units, tool, routing mode) and turning it into holes, slots and
 * tools. walk() feeds the operations to step() in file order, and finish() then ends a path still
 * open and hands the result over. Coordinates pass through value() for the units and resolve() for
 * the position before addHole() or addSlot() records anything. Each operation is read under the
 * state the earlier ones left, so none can be skipped or reordered.
 */
#include "prep/hole_walker.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "prep/text_util.h"

namespace qv::prep::excellon {

namespace {

// Coordinates within a thousand kilometres: beyond, a number is a misread
// that would only upset the arithmetic.
constexpr double kFarthest = 1e9;  // mm

double unitScale(Units u) {
    return u == Units::Inch ? 25.4 : 1.0;
}

// The second pass: the operations in order, as the machine would run them,
// with positions in mm. A routed path (G01 with M15 .. M16, or routing after a
// G00) becomes one slot from its start to its end.
class Walker {
  public:
    // The format is kept by reference and must outlive the walker. Its units are only the starting
    // ones, as SetUnits can switch them midway.
    Walker(const NumberFormat& f, SlotMode mode) : f_(f), mode_(mode), units_(f.units) {}

    void step(const Op& op) {
        switch (op.kind) {
            case OpKind::DefineTool:
                defineTool(op);
                break;
            case OpKind::SelectTool:
                // The path is closed before the tool changes, because addSlot() books the slot on
                // whatever tool_ holds.
                closePath();
                tool_ = op.value;
                // A tool selected before or without a definition still gets its entry; selecting 0
                // creates none.
                if (tool_ != 0) toolAt(tool_);
                break;
            case OpKind::SetUnits:
                units_ = op.value == 0 ? Units::Inch : Units::Mm;
                break;
            case OpKind::Absolute:
                incremental_ = false;
                break;
            case OpKind::Incremental:
                incremental_ = true;
                break;
            case OpKind::DrillMode:
                closePath();
                routing_ = false;
                rapidLine_ = 0;
                break;
            case OpKind::Plunge:
                openPath(op.line);
                break;
            case OpKind::Retract:
                closePath();
                break;
            case OpKind::Offset: {
                double v;
                // An offset replaces the earlier one instead of adding to it, and an axis that is
                // absent or unreadable keeps its old offset.
                if (op.a.x && value(*op.a.x, v, op.line)) ox_ = v;
                if (op.a.y && value(*op.a.y, v, op.line)) oy_ = v;
                break;
            }
            case OpKind::Rapid:
                rapid(op);
                break;
            case OpKind::Route:
                routing_ = true;
                modal_ = op.value;
                hit(op);
                break;
            case OpKind::Hit:
                hit(op);
                break;
            case OpKind::Slot85:
                slot85(op);
                break;
            case OpKind::Repeat:
                repeat(op);
                break;
            case OpKind::End:
                break;
        }
    }

    Walk finish(bool report) {
        // Comes before the count below is looked at: the last slot's end holes may themselves be
        // noted as bad.
        closePath();
        if (report && badNumbers_ > 0)
            w_.warnings.push_back(std::to_string(badNumbers_) +
                                  (badNumbers_ == 1 ? " number could" : " numbers could") +
                                  " not be read, the first at " + firstBad_ +
                                  ": the holes they belong to are left out.");
        return std::move(w_);
    }

  private:
    // Adds the tool on first mention, so w_.tools keeps that order. The reference holds only until
    // another call adds a tool, since the vector may then move.
    Tool& toolAt(int number) {
        auto it = toolIndex_.find(number);
        if (it == toolIndex_.end()) {
            it = toolIndex_.emplace(number, w_.tools.size()).first;
            Tool t;
            t.number = number;
            w_.tools.push_back(t);
        }
        return w_.tools[it->second];
    }

    void noteBad(int line, const std::string& what) {
        if (badNumbers_++ == 0) firstBad_ = "line " + std::to_string(line) + " (" + what + ")";
    }

    bool value(const std::string& t, double& out, int line) {
        const auto v = numberValue(t, f_);
        if (!v) {
            noteBad(line, "\"" + shortQuote(t, 24) + "\"");
            return false;
        }
        // Scaled by the units in force at this operation; on failure above, out is left unset.
        out = *v * unitScale(units_);
        return true;
    }

    // The position a coordinate word pair leads to from (bx, by): absent axes
    // carry over, incremental values add.
    bool resolve(const Coord& c, double bx, double by, double& rx, double& ry, int line) {
        // Starting from the base lets an absent axis carry over. With the base at x = 10 and an
        // offset of 5, X2 leads to 12 when incremental and to 7 when absolute: the offset counts
        // for absolute values only.
        rx = bx;
        ry = by;
        double v;
        if (c.x) {
            if (!value(*c.x, v, line)) return false;
            rx = incremental_ ? bx + v : v + ox_;
        }
        if (c.y) {
            if (!value(*c.y, v, line)) return false;
            ry = incremental_ ? by + v : v + oy_;
        }
        return true;
    }

    void addHole(double hx, double hy, int line, bool slotEnd) {
        // Written as a negated "within range" so that a NaN, which fails every comparison, is
        // turned away too.
        if (!(std::fabs(hx) <= kFarthest && std::fabs(hy) <= kFarthest)) {
            noteBad(line, "far away");
            return;
        }
        if (w_.holes.size() >= kMostHoles) {
            w_.tooMany = true;
            return;
        }
        w_.holes.push_back(Hole{hx, hy, tool_, line, slotEnd});
        // Slot ends go into the list of holes but not into the tool's hole count; addSlot() counts
        // the slot once instead.
        if (!slotEnd) ++toolAt(tool_).holes;
    }

    void addSlot(double x1, double y1, double x2, double y2, int line, int segs) {
        w_.slotList.push_back(Slot{x1, y1, x2, y2, tool_, line, segs});
        ++toolAt(tool_).slotCount;
        // The slot is listed in either mode, and the mode only decides whether its ends are
        // drilled. A path that returns to its start gets one hole, not two on the same spot.
        if (mode_ == SlotMode::Ends) {
            addHole(x1, y1, line, true);
            if (x1 != x2 || y1 != y2) addHole(x2, y2, line, true);
        }
    }

    // A path starts where the tool stands, and counts from the G00 that led
    // there when there was one.
    void openPath(int line) {
        // The first route line after a plunge finds the path open already, and its start must stay
        // where the plunge was.
        if (pathOpen_) return;
        pathOpen_ = true;
        sx_ = x_;
        sy_ = y_;
        pathLine_ = rapidLine_ ? rapidLine_ : line;
    }

    void closePath() {
        // A plunge and retract with no move between leaves no slot. The end is the current
        // position, so callers must close the path before they move x_ and y_.
        if (pathOpen_ && segments_ > 0) addSlot(sx_, sy_, x_, y_, pathLine_, segments_);
        pathOpen_ = false;
        segments_ = 0;
    }

    void defineTool(const Op& op) {
        Tool& t = toolAt(op.value);
        if (t.defined) return;  // the first definition of a tool holds
        t.defined = true;
        t.sizeText = op.sizeText;
        // A size of zero or more is already in mm. Otherwise the text is read in the current
        // format and units, and -1 marks a size that could not be read.
        if (op.sizeMm >= 0) {
            t.diameter = op.sizeMm;
            return;
        }
        const auto v = numberValue(op.sizeText, f_);
        t.diameter = v ? *v * unitScale(units_) : -1;
    }

    void rapid(const Op& op) {
        // Ends the previous path where the tool stands, before the move. If the coordinates turn
        // out unreadable, the position stays but the rapid mode still applies.
        closePath();
        routing_ = true;
        modal_ = 0;
        rapidLine_ = op.line;
        double px, py;
        if (resolve(op.a, x_, y_, px, py, op.line)) {
            x_ = px;
            y_ = py;
        }
    }

    // A coordinate line: a hole while drilling, a segment of the path while
    // routing, a move without a hole after G00.
    void hit(const Op& op) {
        double px, py;
        // An unreadable number drops the whole line: no hole, no segment, and the position stays
        // as it was.
        if (!resolve(op.a, x_, y_, px, py, op.line)) return;
        if (routing_ && modal_ == 0) {
            closePath();
        } else if (routing_) {
            // Opened before x_ and y_ move, so the path starts where the segment does. From (0,
            // 0), routing to X10 and then to Y5 makes one slot from (0, 0) to (10, 5) with 2
            // segments.
            openPath(op.line);
            ++segments_;
        } else {
            addHole(px, py, op.line, false);
        }
        x_ = px;
        y_ = py;
    }

    void slot85(const Op& op) {
        double px, py, qx, qy;
        if (!resolve(op.a, x_, y_, px, py, op.line)) return;
        // The second pair counts from the first, so X10Y5 to X20 is a slot from (10, 5) to (20,
        // 5).
        if (!resolve(op.b, px, py, qx, qy, op.line)) return;
        addSlot(px, py, qx, qy, op.line, 1);
        x_ = qx;
        y_ = qy;
    }

    // R: the step is always relative, repeated from where the tool stands.
    void repeat(const Op& op) {
        const bool was = incremental_;
        // Resolving incrementally from (0, 0) yields the bare step: no offset is added and an
        // absent axis gives 0. The file's own mode is put back at the end.
        incremental_ = true;
        double px, py;
        if (resolve(op.a, 0, 0, px, py, op.line))
            for (int i = 0; i < op.value && !w_.tooMany; ++i) {
                x_ += px;
                y_ += py;
                addHole(x_, y_, op.line, false);
            }
        incremental_ = was;
    }

    const NumberFormat& f_;
    const SlotMode mode_;
    Walk w_;
    Units units_;
    bool incremental_ = false, routing_ = false, pathOpen_ = false;
    int modal_ = 0, tool_ = 0, segments_ = 0, pathLine_ = 0, rapidLine_ = 0;
    // All in mm, so a switch of units midway leaves the stored position, offset and path start
    // valid.
    double x_ = 0, y_ = 0, ox_ = 0, oy_ = 0, sx_ = 0, sy_ = 0;
    int badNumbers_ = 0;
    std::string firstBad_;
    // From a tool's number to its place in w_.tools.
    std::map<int, std::size_t> toolIndex_;
};

}  // namespace

Walk walk(const Scan& s, const NumberFormat& f, SlotMode mode, bool report) {
    // A fresh walker for each reading, so no state carries over from one format to the next.
    Walker walker(f, mode);
    for (const Op& op : s.ops) walker.step(op);
    return walker.finish(report);
}

}  // namespace qv::prep::excellon
