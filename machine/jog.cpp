#include "machine/jog.h"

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

QString zJogCommand(char direction, Real step) {
    // QString::number writes a point whatever the locale, and no blanks.
    return QStringLiteral("F100G91G0Z") + QLatin1Char(direction) +
           QString::number(double(step), 'f', 2);
}

}  // namespace qv
