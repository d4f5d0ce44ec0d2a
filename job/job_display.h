#pragma once
// What the window shows of a job that is not a command line: the live
// alignment read-out while the operator jogs onto the reference hole, and the
// time a job took.

#include <QString>
#include <QtGlobal>

#include "core/types.h"
#include "ui/colors.h"

namespace qv {

// The size-warning lamp beside the read-out: green while the board's size
// error is within 0.1 %, through yellow and orange to red beyond 0.4 %.
struct LampColors {
    TColor fill;
    TColor outline;
};
LampColors sizeWarningColors(Real sizeError);

// "AngleError= 0.34°": the angle error shown in degrees (of its arctangent).
QString angleErrorCaption(Real angleError);
// "SizeError= 0.25%": the size ratio as a deviation in per cent.
QString sizeErrorCaption(Real sizeError);

// An elapsed time as hours, minutes and seconds, "00:01:05"; parts of a
// second are dropped.
QString elapsedTimeText(qint64 ms);

}  // namespace qv
