#include "core/plan_analysis.h"

#include <cmath>

namespace qv {

std::int32_t markDoubleDrills(const DrillTable& drills, std::int32_t count, DrillFlagTable& flags) {
    std::int32_t pairs = 0;
    for (std::int32_t i = 1; i < count; ++i) {
        const TDrillPoint& a = drills[i];
        for (std::int32_t j = i + 1; j <= count; ++j) {
            const TDrillPoint& b = drills[j];
            if (a.X == b.X && a.Y == b.Y) {
                flags[i] |= dfDouble;
                ++pairs;
            }
        }
    }
    return pairs;
}

Ref2Choice chooseRef2Point(const DrillTable& drills, std::int32_t count) {
    if (count <= 1) return {};
    Real best = 0;
    Ref2Choice choice;
    for (std::int32_t i = 1; i <= count; ++i) {
        const TDrillPoint& p = drills[i];
        const Real d = std::sqrt(p.X * p.X + p.Y * p.Y);
        // Only a strictly greater distance wins: among equals the first stays.
        if (d > best) {
            best = d;
            choice.drill = i;
        }
    }
    // Closer than this the measured rotation and size would be mostly the
    // operator's jogging error.
    choice.farEnough = best > 10;
    return choice;
}

}  // namespace qv
