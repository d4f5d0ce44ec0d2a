#pragma once
// The analyses of the drill plan made at the start of a job: holes that occur
// twice, and the second reference point of the alignment. Both look at drills
// 1..count of the table.

#include <cstdint>

#include "core/state.h"

namespace qv {

// Sets dfDouble on every drill whose X and Y (compared exactly) occur again
// at a later drill, so that each position is drilled once, at its last drill.
// Returns the number of equal pairs (three drills at one place give 3).
// Clears nothing: a second run marks the same drills.
std::int32_t markDoubleDrills(const DrillTable& drills, std::int32_t count, DrillFlagTable& flags);

struct Ref2Choice {
    // The drill farthest from the board origin, the lowest number among
    // equals; 0 with fewer than two drills or when all lie at the origin.
    std::int32_t drill = 0;
    // It lies more than 10 mm away: far enough to measure the board by.
    bool farEnough = false;
};

Ref2Choice chooseRef2Point(const DrillTable& drills, std::int32_t count);

}  // namespace qv
