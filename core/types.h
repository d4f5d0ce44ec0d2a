#pragma once
// Basic types of the drill job: the extended-precision real every coordinate
// and correction value is kept in, one drill position, and the flag bits of a
// drill.

#include <cstdint>

namespace qv {

// Every coordinate, length and correction value is kept in 80-bit precision.
using Real = long double;

struct TDrillPoint {
    Real X = 0;
    Real Y = 0;
};

// The drill table holds at most this many drills, numbered 1..MaxDrills.
inline constexpr int MaxDrills = 1500;

// Bits of a drill's flag word. No other bit is used.
enum : std::int32_t {
    dfDrilled = 1,     // the hole has been drilled
    dfOrigin = 2,      // the drill lies exactly at X 0, Y 0
    dfRefPoint = 4,    // the drill is the second reference point of the alignment
    dfIgnored = 8,     // the operator excluded the drill from drilling
    dfDouble = 16,     // a later drill has exactly the same X and Y
    dfOtherSize = 32,  // not in this job: another drill size than the bit chosen
};

}  // namespace qv
