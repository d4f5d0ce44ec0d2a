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

// What a continuous jog will still have to run when its next move reaches
// the machine: `left` as the last report gave it, less what the machine
// covers at `speedMmPerS` (the report's own speed) in the `lagMs` between the
// report and the move's arrival; never below nothing. Taking the lag into
// account lets the move go out as soon as the machine will have no more than
// one step left when it arrives, not later, and so the machine runs on the
// most it is allowed to have queued.
Real jogLeftOnArrival(Real left, Real speedMmPerS, int lagMs);

// How long a continuous jog waits before it asks again when the machine has
// more than one step left: about the time until it will have one step left
// at `speedMmPerS`, less the `queryMs` the next report takes to come back,
// in whole 10 ms steps, from 10 to 50 ms (it may speed up meanwhile); 40 ms
// when the machine does not move (it is held up, and is asked again a
// little later).
int jogPaceMs(Real leftOnArrival, Real step, Real speedMmPerS, int queryMs);

// The relative Z move at the fixed feed F100: "F100G91G0Z" + direction ('+'
// up, '-' down) + the step with two decimals, e.g. "F100G91G0Z-10.00".
QString zJogCommand(char direction, Real step);

}  // namespace qv
