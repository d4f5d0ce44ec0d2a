#pragma once
// The GRBL line protocol as the program speaks it: judging an answer, the log
// form of an answer, reading a status report, and building the move line.

#include <QString>
#include <optional>

#include "core/types.h"

namespace qv {

// Soft reset (Ctrl-X) and the status query, written alone without a CR.
inline constexpr char kSoftReset = '\x18';
inline constexpr char kStatusQuery = '?';

// The answer as the log shows it: every LF and CR removed.
QString answerForLog(const QString& answer);

// The position a status report gives, in either form
// (<Idle|MPos:1.000,2.000,0.000|FS:0,0> or <Idle,MPos:1.000,2.000,0.000,WPos:...>):
// X between the first colon and the next comma, Y up to the comma after it,
// Z up to the next comma, '|' or '>'. Each is empty when its text does not
// convert; all are empty when the answer is no report at all (no colon, or
// no comma after it).
struct StatusPosition {
    std::optional<Real> x;
    std::optional<Real> y;
    std::optional<Real> z;
    bool operator==(const StatusPosition&) const = default;
};
StatusPosition parseStatusPosition(const QString& answer);

// The speed the machine moves at as a GRBL 1.1 status report gives it, in
// mm/min: the first number of its "FS:" field ("F:" without a spindle).
// Empty when the report has no such field (GRBL 0.9) or it does not convert.
std::optional<Real> parseStatusFeed(const QString& answer);

// The controller's alarm, when the answer reports one: the text of an
// "ALARM:" line (GRBL 1.1 "ALARM:1" gives "1", 0.9 "ALARM: Hard limit" gives
// "Hard limit"), or "Alarm" for a status report in that state (<Alarm|...>).
// Empty when the answer holds neither.
std::optional<QString> alarmIn(const QString& answer);

// "G90" + feed word + "G0X" + x + "Y" + y, coordinates with three decimals.
QString moveCommand(const QString& xySpeed, Real x, Real y);

}  // namespace qv
