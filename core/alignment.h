#pragma once
// The alignment correction: from the nominal second reference point and where
// the operator found it on the machine, both seen from the board origin, the
// board's rotation and size error, and each hole's position corrected for them.

#include "core/types.h"

namespace qv {

// The rotation of the board in radians, in (-pi, pi]: the full-circle
// direction of the measured point minus that of the nominal one. 0 when
// either point lies at the origin.
Real boardRotation(TDrillPoint nominal, TDrillPoint measured);

// The size ratio m / n of the measured to the nominal distance from the
// origin; 1 when either point lies at the origin.
Real boardScale(TDrillPoint nominal, TDrillPoint measured);

// The position to drill a hole at: scaled by scaleX/scaleY, then turned by
// `rotation` radians about the origin (counter-clockwise for a positive angle).
TDrillPoint correctedPosition(TDrillPoint point, Real scaleX, Real scaleY, Real rotation);

}  // namespace qv
