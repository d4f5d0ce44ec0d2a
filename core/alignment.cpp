#include "core/alignment.h"

#include <cmath>
#include <numbers>

namespace qv {

namespace {

Real distance(Real x, Real y) {
    return std::sqrt(x * x + y * y);
}

}  // namespace

Real calcAngleError(const State& s) {
    if (!s.AutoCorrect) return 0;
    const Real n = distance(s.RefPointX, s.RefPointY);
    const Real m = distance(s.PosX, s.PosY);
    if (!(n > 0 && m > 0)) return 0;
    // Full-circle directions, so that a reference hole left of the origin is
    // not taken for its mirror image across the Y axis.
    Real angle = std::atan2(s.PosY, s.PosX) - std::atan2(s.RefPointY, s.RefPointX);
    // A small turn across the negative X axis is a small angle, not nearly 2 pi.
    constexpr Real pi = std::numbers::pi_v<Real>;
    if (angle > pi) angle -= 2 * pi;
    if (angle <= -pi) angle += 2 * pi;
    return angle;
}

Real calcSizeError(State& s) {
    s.ScaleX = 1;
    s.ScaleY = 1;
    if (!s.AutoCorrect) return 1;
    const Real n = distance(s.RefPointX, s.RefPointY);
    const Real m = distance(s.PosX, s.PosY);
    if (!(n > 0 && m > 0)) return 1;
    // One ratio for both axes: the rotation carries the direction, so a
    // measured point on an axis or left of the origin needs nothing else.
    const Real ratio = m / n;
    s.ScaleX = ratio;
    s.ScaleY = ratio;
    return ratio;
}

TDrillPoint correctDrillPoint(const State& s, TDrillPoint point) {
    if (!s.AutoCorrect) return point;
    const Real x = point.X * s.ScaleX;
    const Real y = point.Y * s.ScaleY;
    const Real c = std::cos(s.AngleError);
    const Real sn = std::sin(s.AngleError);
    return TDrillPoint{x * c - y * sn, x * sn + y * c};
}

}  // namespace qv
