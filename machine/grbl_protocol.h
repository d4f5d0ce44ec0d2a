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

// An answer is accepted when it begins with "ok" and holds no "error:"
// anywhere (a late "error:" after an "ok" rejects it too).
bool answerAccepted(const QString& answer);

// The answer as the log shows it: every LF and CR removed.
QString answerForLog(const QString& answer);

// The first two numbers of a status report, in either form
// (<Idle|MPos:1.000,2.000,0.000|FS:0,0> or <Idle,MPos:1.000,2.000,0.000,WPos:...>):
// X between the first colon and the next comma, Y up to the comma after it.
// Each is empty when its text does not convert; both are empty when the
// answer is no report at all (no colon, or no comma after it).
struct StatusPosition {
    std::optional<Real> x;
    std::optional<Real> y;
};
StatusPosition parseStatusPosition(const QString& answer);

// The controller's alarm, when the answer reports one: the text of an
// "ALARM:" line (GRBL 1.1 "ALARM:1" gives "1", 0.9 "ALARM: Hard limit" gives
// "Hard limit"), or "Alarm" for a status report in that state (<Alarm|...>).
// Empty when the answer holds neither.
std::optional<QString> alarmIn(const QString& answer);

// For a line sent before `text` was read and still waiting for its answer:
// the controller answers lines in order, so the first answer line in the text
// ("ok" or "error:...", with its line end) is that line's. It is taken out of
// `text` (Answer). A reset's banner before any answer line means the waiting
// lines were thrown away unanswered (Reset); `text` then stays as it was, as
// it does when it holds no answer line at all (None).
struct EarlierAnswer {
    enum Kind { None, Answer, Reset } kind = None;
    QString line;
};
EarlierAnswer takeEarlierAnswer(QString& text);

// "G90" + feed word + "G0X" + x + "Y" + y, coordinates with three decimals.
QString moveCommand(const QString& xySpeed, Real x, Real y);

}  // namespace qv
