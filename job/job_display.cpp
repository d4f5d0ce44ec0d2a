/*
 * Turns what a drilling job reports (prompts, screens, hole steps, stops, sizes, times) into the
 * English words for panels, dialog and log. Each function works from its arguments alone and
 * returns finished text, so nothing is remembered between calls and they may be called in any
 * order. One JobStop goes through three of them: jobStopText for the panel, jobStopLog for the
 * reason and jobStopAdvice for the way out, so a new reason needs a case in all three. The
 * switches have no default, which lets a compiler warn about a missing enumerator; the return
 * after each catches values outside the enum.
 */
#include "job/job_display.h"

#include <QStringList>

#include <cmath>
#include <numbers>

#include "core/drill_sizes.h"
#include "core/text.h"

namespace qv {

namespace {
// Only exactly 1 takes the singular, so 0 reads "0 holes".
QString holesText(int holes) {
    return QString::number(holes) + (holes == 1 ? QStringLiteral(" hole") : QStringLiteral(" holes"));
}
}  // namespace

// `bit` is read for ChangeBit alone; the other prompts can leave it at its default of size 0 and 0
// holes.
PromptTexts jobPromptTexts(JobPrompt prompt, const BitChange& bit) {
    const QString finished = QStringLiteral("Click HERE when finished!");
    switch (prompt) {
        case JobPrompt::LoadPosition:
            return {QStringLiteral("Adjust Machine to Load-Position!"), finished};
        case JobPrompt::BoardOrigin:
            return {QStringLiteral("Adjust X-Y-Z to Board-Origin (Zero)"), finished};
        case JobPrompt::ReferencePoint:
            return {QStringLiteral("Adjust Machine to Reference-Point!"), finished};
        case JobPrompt::DrillMotor:
            return {QStringLiteral("Check that Drill-Motor is running!"),
                    QStringLiteral("Click HERE to confirm!")};
        case JobPrompt::ChangeBit:
            // Both values go in through one two-argument arg() call, which fills %1 and %2 in a
            // single pass; text inserted for the size is not searched again for place markers. A
            // bit with 107 holes ends in "(107 holes)!".
            return {QStringLiteral("Change Drill to %1 (%2)!")
                        .arg(drillSizeText(bit.size), holesText(bit.holes)),
                    finished};
        case JobPrompt::TouchBit:
            return {QStringLiteral("Adjust Z: Drill-Tip onto the Board!"), finished};
    }
    return {};
}

// `fileName` matters to Running only, so the other screens can be asked for without it.
ScreenTexts jobScreenTexts(JobScreen screen, const QString& fileName) {
    switch (screen) {
        case JobScreen::NotConnected:
            return {QString(), QStringLiteral("FAILED TO CONNECT TO GRBL-CNC")};
        case JobScreen::Started:
            return {QStringLiteral("CNC JOB STARTED"), QStringLiteral("")};
        case JobScreen::LiftingToOrigin:
            return {QString(), QStringLiteral("Moving to upper Drill-Position")};
        case JobScreen::NoReferencePoint:
            return {QString(), QStringLiteral("No RefPoint found, No AutoCorrection!")};
        case JobScreen::AutoCorrection:
            return {QStringLiteral("AutoCorrection activated"),
                    QStringLiteral("Moving to Reference-Position")};
        case JobScreen::DrillingStarts:
            return {QStringLiteral("Job started..."), QString()};
        case JobScreen::Running:
            return {QStringLiteral("Running Job ") + shownFileName(fileName), QString()};
        case JobScreen::Paused:
            return {QString(), QStringLiteral("Job is PAUSED, click CONTINUE...")};
        case JobScreen::Returning:
            return {QString(), QStringLiteral("- Returning to Load-Position -")};
        case JobScreen::ToBitChange:
            return {QString(), QStringLiteral("- Moving to Load-Position -")};
        case JobScreen::ToBitOrigin:
            return {QString(), QStringLiteral("- Moving to Board-Origin -")};
        case JobScreen::UserBreak:
            return {QStringLiteral("<<<<< USER BREAK! >>>>>"),
                    QStringLiteral("<<<<< CNC STOPPED >>>>>")};
        // It brings no words of its own: JobEngine::showStopped shows the stop reason just before
        // this screen, and stopByOperator shows UserBreak before it.
        case JobScreen::AwaitingRelease:
            return {};
        case JobScreen::Released:
            return {QStringLiteral("CNC released after STOP"),
                    QStringLiteral("Check Machine-Status!")};
        case JobScreen::PauseRequested:
            return {QString(), QStringLiteral("CNC STOPPS WITH NEXT DRILL")};
        case JobScreen::Continuing:
            return {QString(), QStringLiteral("CNC CONTINUES DRILLING")};
    }
    return {};
}

// Chained arg() calls fill the lowest marker left, so `drill` must come before `count`: 2 and 3
// give "2/3".
QString holeStepText(HoleStep step, int drill, int count) {
    switch (step) {
        case HoleStep::Moving:
            return QStringLiteral("Moving... %1/%2").arg(drill).arg(count);
        case HoleStep::Drilling:
            return QStringLiteral("Drilling... %1/%2").arg(drill).arg(count);
        case HoleStep::Drilled:
        case HoleStep::NotDrilled:
            break;
    }
    return QString();
}

RunLamp runLampFor(bool waiting, bool jobRunning) {
    if (waiting) return RunLamp::Waiting;
    return jobRunning ? RunLamp::Running : RunLamp::Ready;
}

QString jobEndText(int notConfirmed) {
    // "Job finished!" only for a job that drilled every hole it was asked
    // to: holes the machine did not confirm are still to drill.
    return notConfirmed == 0 ? QStringLiteral("Job finished!")
                             : jobEndedUnconfirmedText(notConfirmed);
}

QString timeUsedText(qint64 ms) {
    return QStringLiteral("Time used= ") + elapsedTimeText(ms);
}

// The sizes are listed in the order given, while the question promises smallest first, so the
// caller must pass them ascending. With two sizes of 107 holes and 1 hole, %1 becomes 2 and %2 the
// joined list, ending in "107 holes" and "1 hole" for its entries. The & in the button labels
// marks the Qt shortcut letter, S and A, so the two must stay different.
BitByBitOffer bitByBitOffer(const std::vector<BitChange>& sizes) {
    QStringList list;
    for (const BitChange& b : sizes) list << drillSizeText(b.size) + QStringLiteral(": ") + holesText(b.holes);
    return {QStringLiteral("This board has %1 drill sizes to drill (%2).\n\nDrill them one after "
                           "another, smallest first, with a drill change between them? Or every "
                           "hole with the drill now in the spindle?")
                .arg(sizes.size())
                .arg(list.join(QStringLiteral(", "))),
            QStringLiteral("&Size by size"), QStringLiteral("&All with this drill")};
}

QString sizeDoneText(Real size, int holesLeft, int sizesLeft) {
    // An exact comparison is enough, because JobEngine::showEnd passes a plain 0 when the job left
    // holes of its own. `sizesLeft` is not used in that case.
    if (size == 0) return QStringLiteral("Job ended: %1 left").arg(holesText(holesLeft));
    return QStringLiteral("%1 done: %2 of %3 %4 left")
        .arg(drillSizeText(size), holesText(holesLeft))
        .arg(sizesLeft)
        .arg(sizesLeft == 1 ? QStringLiteral("size") : QStringLiteral("sizes"));
}

// The sign goes into the word and the number is printed without it: -1.5 gives "1.50 mm lower".
// JobEngine::keepHeight sends its correcting move with three decimals, so the two shown here can
// be coarser than the move itself.
QString zBackLog(Real higherBy, bool idleHeight) {
    return QStringLiteral("Z back to the %1 height: it was %2 mm %3")
        .arg(idleHeight ? QStringLiteral("idle") : QStringLiteral("drilling"),
             formatFixed(higherBy < 0 ? -higherBy : higherBy, 2),
             higherBy < 0 ? QStringLiteral("lower") : QStringLiteral("higher"));
}

QString jobStoppedText() {
    return QStringLiteral("<<<<< JOB STOPPED >>>>>");
}

// `angleError` is a tangent, not an angle, hence the arctangent before the change from radians to
// degrees: 0.01 shows as 0.57. The degree sign is given by its code so that it does not depend on
// the encoding of the source.
QString angleErrorCaption(Real angleError) {
    const Real degrees = std::atan(angleError) * 180 / std::numbers::pi_v<Real>;
    return QStringLiteral("AngleError= ") + formatFixed(degrees, 2) + QChar(0x00B0);
}

// The ratio 1, which JobEngine::calcSizeError returns when nothing is corrected, shows as 0.00%.
// The sign is kept: 1.0025 gives 0.25%, 0.99 gives -1.00%.
QString sizeErrorCaption(Real sizeError) {
    return QStringLiteral("SizeError= ") + formatFixed(sizeError * 100 - 100, 2) + QLatin1Char('%');
}

QString elapsedTimeText(qint64 ms) {
    // A negative span counts as zero, so no minus sign can get into the fields. The division drops
    // the rest: 65999 ms are 65 seconds, shown as 00:01:05.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Only the retract text names the hole; the other reasons ignore `drill` and `count`.
QString jobStopText(JobStop why, int drill, int count) {
    switch (why) {
        case JobStop::RetractNotConfirmed:
            return QStringLiteral("NO RETRACT AT %1/%2 - JOB STOPPED").arg(drill).arg(count);
        case JobStop::LiftNotConfirmed:
            return QStringLiteral("LIFT NOT CONFIRMED - JOB STOPPED");
        case JobStop::Restarted:
            return QStringLiteral("CONTROLLER RESTARTED - JOB STOPPED");
        case JobStop::NotAnswering:
            return QStringLiteral("CNC NOT ANSWERING - JOB STOPPED");
        case JobStop::NotFinished:
            return QStringLiteral("CNC DID NOT FINISH - JOB STOPPED");
    }
    return QString();
}

QString jobStopLog(JobStop why, int drill) {
    // Hole numbers start at 1, so 0 means no hole and the phrase drops out. JobEngine::lift stops
    // without a number and logs "a lift was not confirmed"; with 5 it would be "a lift at drill 5
    // was not confirmed".
    const QString at = drill > 0 ? QStringLiteral(" at drill %1").arg(drill) : QString();
    switch (why) {
        case JobStop::RetractNotConfirmed:
            return QStringLiteral("Job stopped: the retract") + at +
                   QStringLiteral(" was not confirmed, the drill may be in the board");
        case JobStop::LiftNotConfirmed:
            return QStringLiteral("Job stopped: a lift") + at +
                   QStringLiteral(" was not confirmed, the drill may be down");
        case JobStop::Restarted:
            return QStringLiteral("Job stopped: the controller restarted") + at +
                   QStringLiteral(" and lost the work position");
        case JobStop::NotAnswering:
            return QStringLiteral("Job stopped: the controller did not answer") + at;
        case JobStop::NotFinished:
            return QStringLiteral("Job stopped: the machine was never seen standing") + at;
    }
    return QString();
}

// The entries are counted and listed as they come, neither sorted nor merged.
// JobEngine::drillingPhase asks for this line only when there is at least one.
QString unconfirmedHolesLog(const std::vector<std::int32_t>& holes) {
    QStringList numbers;
    for (const std::int32_t i : holes) numbers << QString::number(i);
    return QStringLiteral("Not confirmed: %1 %2: %3")
        .arg(holes.size())
        .arg(holes.size() == 1 ? QStringLiteral("hole") : QStringLiteral("holes"))
        .arg(numbers.join(QStringLiteral(", ")));
}

QString jobEndedUnconfirmedText(int holes) {
    return QStringLiteral("Job ended: %1 %2 not confirmed")
        .arg(holes)
        .arg(holes == 1 ? QStringLiteral("hole") : QStringLiteral("holes"));
}

namespace {
// Every stop loses the work zero for the next job: it asks for the load
// position and the origin again, and drills the holes not confirmed.
const QString kNextJob = QStringLiteral("; the next job asks for the origin again");
}  // namespace

// The shared ending kNextJob begins with a semicolon, so the sentences before it must end without
// a full stop.
QString jobStopAdvice(JobStop why) {
    switch (why) {
        case JobStop::RetractNotConfirmed:
            return QStringLiteral("Next: lift the drill out of the board with the Z arrow, then "
                                  "RELEASE") +
                   kNextJob;
        // These two share the way out; only the panel text and the log line tell them apart.
        case JobStop::LiftNotConfirmed:
        case JobStop::Restarted:
            return QStringLiteral("Next: lift the drill with the Z arrow, then RELEASE") + kNextJob;
        // JobEngine::stop has already reset the machine for this reason and sends nothing more
        // into the silence, so the advice covers both a controller that wakes up and one that does
        // not.
        case JobStop::NotAnswering:
            return QStringLiteral("Next: once the CNC answers again, lift the drill with the Z "
                                  "arrow, then RELEASE; if it stays silent, CLOSE, switch the "
                                  "controller off and on, and CONNECT") +
                   kNextJob;
        // Here the controller did answer, and JobEngine::stop sends no reset for this reason; the
        // operator's STOP has to do it before the drill is lifted.
        case JobStop::NotFinished:
            return QStringLiteral("Next: STOP resets the machine, then lift the drill with the Z "
                                  "arrow and RELEASE") +
                   kNextJob;
    }
    return QString();
}

// STOP has to come before the Z arrow: a GRBL controller locked by an alarm refuses motion until
// it is unlocked.
QString alarmStopAdvice() {
    return QStringLiteral("Next: free the machine (a limit switch?), STOP resets and unlocks it, "
                          "then lift the drill with the Z arrow and RELEASE") +
           kNextJob;
}

// CONNECT comes first because no jog can reach the machine without its port.
QString portLostStopAdvice() {
    return QStringLiteral("Next: plug the machine in again and CONNECT, lift the drill with the Z "
                          "arrow, then RELEASE") +
           kNextJob;
}

}  // namespace qv
