#pragma once
// The analyses of the drill plan made at the start of a job: holes that occur
// twice, and the second reference point of the alignment.

#include <cstdint>

#include "core/state.h"

namespace qv {

// Sets dfDouble on every drill whose X and Y (compared exactly) occur again
// at a later drill, so that each position is drilled once, at its last drill.
// Returns the number of equal pairs (three drills at one place give 3).
// Clears nothing: a second run marks the same drills.
std::int32_t findDoubleDrills(State& state);

// Chooses the drill farthest from the board origin (the lowest number among
// equals) and writes its position to RefPointX/RefPointY. True, and dfRefPoint
// set on it, when it lies more than 10 mm away; false with fewer than two
// drills (nothing written) or when no drill is farther than 10 mm.
bool findRef2Point(State& state);

}  // namespace qv
