#include "job/job_display.h"

#include <cmath>
#include <numbers>

#include "core/text.h"

namespace qv {

LampColors sizeWarningColors(Real sizeError) {
    const Real d = std::fabs(1 - sizeError);
    if (d > 0.004L) return {clRed, clOrange};
    if (d > 0.003L) return {clOrange, clYellow};
    if (d > 0.002L) return {clYellow, clWhite};
    if (d > 0.001L) return {clGreen, clLime};
    return {clLime, clGreen};
}

QString angleErrorCaption(Real angleError) {
    const Real degrees = std::atan(angleError) * 180 / std::numbers::pi_v<Real>;
    return QStringLiteral("AngleError= ") + formatFixed(degrees, 2) + QChar(0x00B0);
}

QString sizeErrorCaption(Real sizeError) {
    return QStringLiteral("SizeError= ") + formatFixed(sizeError * 100 - 100, 2) + QLatin1Char('%');
}

QString elapsedTimeText(qint64 ms) {
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace qv
