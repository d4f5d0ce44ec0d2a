#pragma once
// The alignment correction: from the nominal second reference point
// (RefPointX, RefPointY) and where the operator found it on the machine
// (PosX, PosY), both seen from the board origin, the board's rotation and
// size error, and each hole's position corrected for them.

#include "core/state.h"

namespace qv {

// The rotation of the board in radians, in (-pi, pi]: the full-circle
// direction of the measured vector minus that of the nominal one. 0 while
// AutoCorrect is off or either point lies at the origin.
Real calcAngleError(const State& state);

// The size ratio m / n of the measured to the nominal distance from the
// origin. Sets ScaleX and ScaleY: first to 1 on every call, then both to m / n.
// 1 (factors 1) while AutoCorrect is off or either point lies at the origin.
Real calcSizeError(State& state);

// The position to drill a hole at: scaled by ScaleX/ScaleY, then turned by
// AngleError about the origin (counter-clockwise for a positive angle). The
// point unchanged while AutoCorrect is off.
TDrillPoint correctDrillPoint(const State& state, TDrillPoint point);

}  // namespace qv
