#include "machine/jog.h"

#include <cmath>

namespace qv {

JogTarget jogTarget(Real posX, Real posY, int dx, int dy, Real step) {
    return {posX + dx * step, posY + dy * step};
}

Real continuousJogStep(Real jogStep) {
    return jogStep > 1.0L ? 1.0L : jogStep;
}

Real jogDistanceLeft(JogTarget commandedFrom, JogTarget commandedTo, JogTarget machineFrom,
                     JogTarget machineNow, int dx, int dy) {
    const Real commanded =
        (commandedTo.x - commandedFrom.x) * dx + (commandedTo.y - commandedFrom.y) * dy;
    const Real covered = (machineNow.x - machineFrom.x) * dx + (machineNow.y - machineFrom.y) * dy;
    return commanded - covered;
}

bool jogHasRoom(Real left, Real step) {
    return left <= step + 0.001L;
}

Real jogLeftOnArrival(Real left, Real speedMmPerS, int lagMs) {
    const Real covered = speedMmPerS > 0 ? speedMmPerS * lagMs / 1000.0L : 0;
    return left - covered > 0 ? left - covered : 0;
}

int jogPaceMs(Real leftOnArrival, Real step, Real speedMmPerS, int queryMs) {
    constexpr int kStandingMs = 40;
    constexpr int kShortestMs = 10;
    // The machine speeds up meanwhile (the report gives only its speed now),
    // so a long wait would let it reach its last step before it is asked
    // again: it is asked again after no more than this.
    constexpr int kLongestMs = 50;
    if (!(speedMmPerS > 0)) return kStandingMs;
    const Real untilRoomMs = (leftOnArrival - step) / speedMmPerS * 1000.0L - queryMs;
    if (untilRoomMs <= kShortestMs) return kShortestMs;
    if (untilRoomMs >= kLongestMs) return kLongestMs;
    return int(std::lround(double(untilRoomMs))) / kShortestMs * kShortestMs;
}

QString zJogCommand(char direction, Real step) {
    // QString::number writes a point whatever the locale, and no blanks.
    return QStringLiteral("F100G91G0Z") + QLatin1Char(direction) +
           QString::number(double(step), 'f', 2);
}

}  // namespace qv
