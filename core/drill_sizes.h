#pragma once
// One drill size at a time. The machine holds one bit: a board with holes of
// several sizes is drilled in several jobs, one per bit, and each job again
// asks for the load position, the origin and the alignment, since changing
// the bit moves the tip. Between the jobs the holes of the other sizes stay
// on the board and in the list, flagged dfOtherSize, and what was drilled
// stays drilled.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/state.h"

namespace qv {

// JobDrillSize for the holes whose size the file does not give, when others
// have one: they need a bit of their own too.
inline constexpr Real NoDrillSizeGiven = -1;

struct DrillSizeGroup {
    Real diameter = 0;  // mm; 0: the file gives no size
    int holes = 0;
};

// The sizes of the holes whose diameters are given (0 or less: no size),
// smallest first, those without a size last.
std::vector<DrillSizeGroup> drillSizeGroups(const std::vector<Real>& diameters);
// The same for holes 1..count of the table.
std::vector<DrillSizeGroup> drillSizeGroups(const DrillSizeTable& sizes, int count);

// JobDrillSize for a group: its diameter, or NoDrillSizeGiven.
Real jobSizeOf(const DrillSizeGroup& group);

// Whether a hole of `holeSize` belongs to a job of `jobSize`.
bool inJobOfSize(Real holeSize, Real jobSize);

// Sets dfOtherSize on the holes that do not belong to a job of `jobSize` and
// clears it on those that do; no other bit changes.
void applyJobDrillSize(Real jobSize, const DrillSizeTable& sizes, DrillFlagTable& flags,
                       int count);

// The first hole the job drills: not drilled, not excluded, not of another
// size; count + 1 when none is left (as after a job that ran to its end).
int firstHoleToDrill(const DrillFlagTable& flags, int count);

// The sizes of holes 1..count that still have holes to drill (not drilled,
// not ignored, not the first of a double), each with how many, in the order
// of drillSizeGroups: the bits a job of every size still needs, in the order
// it changes them.
std::vector<DrillSizeGroup> sizesToDrill(const DrillSizeTable& sizes, const DrillFlagTable& flags,
                                         int count);

// "Ø0.80" (two decimals, as drill bits are sold), "Ø?" without a size.
QString drillSizeText(Real diameter);

// An entry of the size choice: "Ø0.80 mm: 23 holes", "no size given: 2
// holes"; "all sizes: 40 holes".
QString drillSizeChoiceText(const DrillSizeGroup& group);
QString allSizesChoiceText(int holes);

// The size choice above the drill list for holes 1..count.
struct DrillSizeChoice {
    QStringList entries;      // "all sizes: 40 holes" when there are several, then one per size
    std::vector<Real> sizes;  // the JobDrillSize behind each entry (0: every hole)
    int current = 0;          // the entry of the job size given, or the first
    bool choosable = false;   // more than one size: something to choose
    bool shown = false;       // the file gives sizes: a file without keeps the window as it was
};
DrillSizeChoice drillSizeChoice(const DrillSizeTable& sizes, int count, Real jobSize);

}  // namespace qv
