#pragma once
// How far a board is, from its drill flags: the holes the drilling loop
// passes over, the holes drilled, and the numbers at a job's end.

#include <set>

#include "core/job_record.h"
#include "core/state.h"

namespace qv {

// Holes of 1..count the loop passes over: those the operator ignores, and the
// first of two holes at one place (the second is drilled); not those drilled.
std::set<int> holesSetAside(const DrillFlagTable& flags, int count);

// Holes of 1..count the machine confirmed.
int drilledCount(const DrillFlagTable& flags, int count);

// The numbers at the end of a job that took `seconds`, `notConfirmed` of its
// holes never confirmed: each hole counts once, drilled, set aside (as
// ignored) or still to drill.
JobEnd jobEndOf(const DrillFlagTable& flags, int count, int notConfirmed, qint64 seconds);

}  // namespace qv
