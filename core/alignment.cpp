#include "core/alignment.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

Real distance(TDrillPoint p) {
    return std::sqrt(p.X * p.X + p.Y * p.Y);
}

// A point at the origin has no direction: with it, neither a rotation nor a
// size can be measured.
bool measurable(TDrillPoint nominal, TDrillPoint measured) {
    return distance(nominal) > 0 && distance(measured) > 0;
}

}  // namespace

Real boardRotation(TDrillPoint nominal, TDrillPoint measured) {
    if (!measurable(nominal, measured)) return 0;
    // Full-circle directions, so that a reference hole left of the origin is
    // not taken for its mirror image across the Y axis.
    Real angle = std::atan2(measured.Y, measured.X) - std::atan2(nominal.Y, nominal.X);
    // A small turn across the negative X axis is a small angle, not nearly 2 pi.
    constexpr Real pi = std::numbers::pi_v<Real>;
    if (angle > pi) angle -= 2 * pi;
    if (angle <= -pi) angle += 2 * pi;
    return angle;
}

Real boardScale(TDrillPoint nominal, TDrillPoint measured) {
    if (!measurable(nominal, measured)) return 1;
    // One ratio for both axes: the rotation carries the direction, so a
    // measured point on an axis or left of the origin needs nothing else.
    return distance(measured) / distance(nominal);
}

TDrillPoint correctedPosition(TDrillPoint point, Real scaleX, Real scaleY, Real rotation) {
    const Real x = point.X * scaleX;
    const Real y = point.Y * scaleY;
    const Real c = std::cos(rotation);
    const Real s = std::sin(rotation);
    return TDrillPoint{x * c - y * s, x * s + y * c};
}

}  // namespace qv
