#pragma once
// The arithmetic of the jog panel, without the window: where one XY jog move
// goes, how far each move of a continuous jog reaches, and the Z jog line.

#include <QString>

#include "core/types.h"

namespace qv {

// A position in the XY plane (a target, or where the machine reports itself).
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

// How far a continuous jog still has to run: the distance commanded since it
// began (from `commandedFrom` to `commandedTo`) less the distance the machine
// has covered since its first report of the jog (from `machineFrom` to
// `machineNow`), both along the arrow's direction `dx`, `dy`. Only differences
// of positions enter, so work offsets and the report's kind of position
// (machine or work) do not matter.
Real jogDistanceLeft(JogTarget commandedFrom, JogTarget commandedTo, JogTarget machineFrom,
                     JogTarget machineNow, int dx, int dy);

// The next move of a continuous jog may go out once no more than one step is
// left to run (give or take the 0.001 mm the reports round to): the machine
// then never holds more than about two steps, so it stops within two steps of
// where the operator lets go, and GRBL's planner never fills (it would hold
// back its "ok"). With one step still running, the machine does not halt
// between the moves.
bool jogHasRoom(Real left, Real step);

// The relative Z move at the fixed feed F100: "F100G91G0Z" + direction ('+'
// up, '-' down) + the step with two decimals, e.g. "F100G91G0Z-10.00".
QString zJogCommand(char direction, Real step);

}  // namespace qv
