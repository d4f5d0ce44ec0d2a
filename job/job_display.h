#pragma once
// What the window shows of a job that is not a command line: the live
// alignment read-out while the operator jogs onto the reference hole, and the
// time a job took.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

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

// Why the machine, not the operator, stopped a job. Each reason has a short
// text that fits the lower status panel, and a sentence for the log.
enum class JobStop {
    RetractNotConfirmed,  // the drill may still stand in the board
    LiftNotConfirmed,     // a lift was refused or swallowed: the drill is down
    Restarted,            // the controller restarted and lost the work offset
    NotAnswering,         // a line got no answer at all
    NotFinished,          // the machine never reported standing still
};
// `drill` of `count`: the hole the job was at (0 when none).
QString jobStopText(JobStop why, int drill = 0, int count = 0);
QString jobStopLog(JobStop why, int drill = 0);

// "Not confirmed: 3 holes: 5, 9, 12": the holes a job left to drill again.
QString unconfirmedHolesLog(const std::vector<std::int32_t>& holes);

// The upper panel of a job that ran to its end but left holes the machine
// did not confirm: "Job ended: 3 holes not confirmed". Shown in the warning
// colours (red on yellow), where a job that drilled everything it was asked
// to says "Job finished!".
QString jobEndedUnconfirmedText(int holes);

// What the operator does next, once the machine stopped a job: the log's
// last line, under the reason the panel shows.
QString jobStopAdvice(JobStop why);
QString alarmStopAdvice();     // the controller reported an alarm and is locked
QString portLostStopAdvice();  // the machine's port went away

}  // namespace qv
