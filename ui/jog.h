#pragma once
// The arithmetic of the jog panel, without the window: where one XY jog move
// goes, how far each move of a continuous jog reaches, and the Z jog line.

#include <QString>

#include "core/types.h"

namespace qv {

struct JogTarget {
    Real x = 0;
    Real y = 0;
};

// The target of one XY jog move by `step` from the last commanded position:
// `dx` and `dy` are -1, 0 or +1 (one of them 0), the direction of the arrow.
JogTarget jogTarget(Real posX, Real posY, int dx, int dy, Real step);

// Each move of a continuous jog: the chosen step, but never more than 1.0 mm,
// so that the machine stops close to where the operator lets go.
Real continuousJogStep(Real jogStep);

// The relative Z move at the fixed feed F100: "F100G91G0Z" + direction ('+'
// up, '-' down) + the step with two decimals, e.g. "F100G91G0Z-10.00".
QString zJogCommand(char direction, Real step);

}  // namespace qv
