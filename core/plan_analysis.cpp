#include "core/plan_analysis.h"

#include <cmath>

namespace qv {

std::int32_t findDoubleDrills(State& state) {
    std::int32_t pairs = 0;
    for (std::int32_t i = 1; i < state.DrillCount; ++i) {
        const TDrillPoint& a = state.DrillPoints[i];
        for (std::int32_t j = i + 1; j <= state.DrillCount; ++j) {
            const TDrillPoint& b = state.DrillPoints[j];
            if (a.X == b.X && a.Y == b.Y) {
                state.DrillFlags[i] |= dfDouble;
                ++pairs;
            }
        }
    }
    return pairs;
}

bool findRef2Point(State& state) {
    if (state.DrillCount <= 1) return false;
    Real best = 0;
    std::int32_t candidate = 0;
    for (std::int32_t i = 1; i <= state.DrillCount; ++i) {
        const TDrillPoint& p = state.DrillPoints[i];
        const Real d = std::sqrt(p.X * p.X + p.Y * p.Y);
        // Only a strictly greater distance wins: among equals the first stays.
        if (d > best) {
            best = d;
            state.RefPointX = p.X;
            state.RefPointY = p.Y;
            candidate = i;
        }
    }
    // Closer than this the measured rotation and size would be mostly the
    // operator's jogging error.
    if (best > 10) {
        state.DrillFlags[candidate] |= dfRefPoint;
        return true;
    }
    return false;
}

}  // namespace qv
