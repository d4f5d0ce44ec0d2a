#pragma once
// The order the holes are drilled in: the file's, or the shortest the
// drill-file library finds (nearest neighbour over a grid, then 2-opt), size
// by size, smallest first, each size's tour starting at the board origin
// where the drill stands when that size begins. The holes keep their numbers
// (the file's); only the order of drilling changes.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/state.h"

namespace qv {

struct DrillOrder {
    // Every hole 1..count once: the State's DrillSequence.
    std::vector<std::int32_t> sequence;
    // mm the drill travels, size by size from the origin through the holes
    // of each: in the file's order, and in the sequence's.
    double fileOrderMm = 0;
    double shortestMm = 0;
};

// The shortest order of holes 1..count, size by size.
DrillOrder shortestDrillOrder(const DrillTable& points, const DrillSizeTable& sizes, int count);

// "Travel 41,724 mm in the file's order, 3,374 mm shortest": whole mm, the
// thousands set apart by a comma.
QString travelLogText(double fileOrderMm, double shortestMm);

}  // namespace qv
