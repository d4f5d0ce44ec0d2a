#pragma once
// What the window shows of a job that is not a command line: what the job
// engine reports, by kind (a prompt, a screen, a step of a hole, a lamp), and
// the words for each; the live alignment read-out while the operator jogs onto
// the reference hole; the time a job took. The window picks the colours.

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace qv {

// What the job waits on the operator for: the instruction on the upper panel,
// the line to click on the lower one.
enum class JobPrompt {
    LoadPosition,    // the board is put on: where the job returns to
    BoardOrigin,     // the drill tip on the board's origin
    ReferencePoint,  // the drill jogged onto the second reference hole
    DrillMotor,      // the spindle was switched on: is it turning?
    ChangeBit,       // at the load position, the spindle off: the next size's bit goes in
    TouchBit,        // over the board origin: the new bit's tip jogged down onto the board
};
struct PromptTexts {
    QString instruction;
    QString click;
};
// The bit a job of several sizes puts in next: its diameter (JobDrillSize's
// meaning) and the holes it drills.
struct BitChange {
    Real size = 0;
    int holes = 0;
};
// `bit`: the bit the ChangeBit prompt asks for.
PromptTexts jobPromptTexts(JobPrompt prompt, const BitChange& bit = {});

// RUN's offer on a board of several sizes with "all sizes" chosen: the sizes
// one after another, smallest first, with a bit change between them, or every
// hole with the bit in the spindle. `sizes`: those still to drill, in order.
struct BitByBitOffer {
    QString question;
    QString bitByBit;  // the default button
    QString allHoles;
};
BitByBitOffer bitByBitOffer(const std::vector<BitChange>& sizes);

// The upper panel of a job of one size that finished its holes while other
// sizes are still to drill: "Ø0.80 done: 107 holes of 2 sizes left". Shown
// in the colours of an incomplete result, where a finished board says "Job
// finished!". A job that left holes of its own (`size` 0: begun at a later
// hole) says "Job ended: 12 holes left", in the same colours.
QString sizeDoneText(Real size, int holesLeft, int sizesLeft);

// The log line of a drill found off its height and put back: "Z back to the
// drilling height: it was 2.00 mm higher" (`higherBy` < 0: lower), or "to the
// idle height" for the height it moves over the board at.
QString zBackLog(Real higherBy, bool idleHeight = false);

// What the status panels show at a point of the job: the words of the upper
// and the lower panel. Which panels a screen changes, and in which colours,
// is the window's.
enum class JobScreen {
    NotConnected,      // RUN without a controller
    Started,           // the job begins
    LiftingToOrigin,   // the drill lifts off the origin by the safety distance
    NoReferencePoint,  // no hole far enough to align by
    AutoCorrection,    // on the way to the reference hole
    DrillingStarts,    // the spindle is switched on
    Running,           // the drilling loop runs
    Paused,            // waiting at a pause point
    Returning,         // back to the load position
    ToBitChange,       // a size is done: to the load position for the next bit
    ToBitOrigin,       // the new bit: over the board origin for its height
    UserBreak,         // the operator's STOP, while the machine is reset
    AwaitingRelease,   // a stopped job has unwound: RUN's next click releases it
    Released,          // RELEASE: the machine may move again
    PauseRequested,    // PAUSE clicked: the job stops at the next pause point
    Continuing,        // CONTINUE clicked: the spindle turns again, the job goes on
};
struct ScreenTexts {
    QString upper;
    QString lower;
};
// `fileName`: the board's file, for the running job's caption.
ScreenTexts jobScreenTexts(JobScreen screen, const QString& fileName = QString());

// One hole's steps as the operator sees them.
enum class HoleStep {
    Moving,      // on the way over the hole: its red mark, "Moving... 2/3"
    Drilling,    // over it: "Drilling... 2/3"
    Drilled,     // the machine confirmed it
    NotDrilled,  // STOP or the machine: it stays one to drill
};
// "Moving... 2/3", "Drilling... 2/3"; empty for the other steps.
QString holeStepText(HoleStep step, int drill, int count);

// The RUN lamp: ready for a job, a job runs, or an operation waits for the
// machine to stand. The PAUSE lamp blinks while a paused job waits.
enum class RunLamp { Ready, Running, Waiting };
// The lamp while a line's wait begins (`waiting`) or ends: the wait shows
// above all, and after it the lamp says whether a job runs.
RunLamp runLampFor(bool waiting, bool jobRunning);
enum class PauseLamp { Resting, Paused };

// The upper panel once the job is back at the load position: "Job finished!",
// or the holes the machine did not confirm; and the time it took.
QString jobEndText(int notConfirmed);
QString timeUsedText(qint64 ms);
// The upper panel while a job the machine stopped shows why.
QString jobStoppedText();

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
