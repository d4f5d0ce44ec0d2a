#include "job/job_engine.h"

#include "core/alignment.h"
#include "core/plan_analysis.h"
#include "core/text.h"

namespace qv {

JobEngine::JobEngine(State& state, CommandChannel& machine, Clock& clock,
                     Activities& activities, JobHost& host)
    : s_(state), machine_(machine), clock_(clock), activities_(activities), host_(host) {}

void JobEngine::reset() {
    stopReason_.clear();
    stopAdvice_.clear();
    unconfirmed_.clear();
}

// ---- The plan's analysis and the alignment ---------------------------------

void JobEngine::findDoubleDrills() {
    const std::int32_t pairs = markDoubleDrills(s_.DrillPoints, s_.DrillCount, s_.DrillFlags);
    if (pairs > 0) host_.log(QStringLiteral("Number of Double-Drills: ") + QString::number(pairs));
}

// The farthest drill becomes the nominal second reference point even when it
// is too close to the origin to measure by; only a usable one is marked.
bool JobEngine::findRef2Point() {
    const Ref2Choice choice = chooseRef2Point(s_.DrillPoints, s_.DrillCount);
    if (choice.drill == 0) return false;
    s_.RefPointX = s_.DrillPoints[choice.drill].X;
    s_.RefPointY = s_.DrillPoints[choice.drill].Y;
    if (!choice.farEnough) return false;
    s_.DrillFlags[choice.drill] |= dfRefPoint;
    return true;
}

// The measured second reference point is the work position the operator
// jogged to; with AutoCorrect off the holes are drilled where the file puts
// them.
Real JobEngine::calcAngleError() {
    if (!s_.AutoCorrect) return 0;
    return boardRotation({s_.RefPointX, s_.RefPointY}, {s_.PosX, s_.PosY});
}

// Sets both scale factors too, to 1 when there is nothing to correct, so no
// factor from an earlier alignment survives.
Real JobEngine::calcSizeError() {
    const Real ratio =
        s_.AutoCorrect ? boardScale({s_.RefPointX, s_.RefPointY}, {s_.PosX, s_.PosY}) : 1;
    s_.ScaleX = ratio;
    s_.ScaleY = ratio;
    return ratio;
}

TDrillPoint JobEngine::correctDrillPoint(TDrillPoint p) const {
    if (!s_.AutoCorrect) return p;
    return correctedPosition(p, s_.ScaleX, s_.ScaleY, s_.AngleError);
}

// ---- RUN, STOP and RELEASE -------------------------------------------------

void JobEngine::start() {
    {
        // A jog step, Z step or spindle switch waiting underneath gives way:
        // the job's reset stops the machine, and the job's prompts need the
        // jog panel free.
        host_.interruptOperations();
        const auto job = activities_.enter(Busy::Job);
        reset();
        host_.bringUpMachine();
        s_.JobPaused = false;
        s_.JobStopped = false;
        s_.JobRunning = true;
        run();
        s_.JobRunning = false;
    }
    if (!stopReason_.isEmpty()) showStopped();
}

// The job's last texts (a prompt shown while it unwound) must not hide why
// the machine stopped it; nor may the RUN panel still look busy, or the RUN
// button hide that its next click releases the stop.
void JobEngine::showStopped() {
    host_.showStopReason(stopReason_);
    host_.show(JobScreen::AwaitingRelease);
    // The log's last line says what the operator does next.
    if (!stopAdvice_.isEmpty()) host_.log(stopAdvice_);
}

// The emergency button: the reset goes out before anything else, whatever
// the job was waiting for; the job then unwinds inside its own waits and
// sends no more motion.
void JobEngine::stopByOperator() {
    host_.resetMachine();
    host_.interruptOperations();
    // The panel takes no press until the operator has released the stop.
    host_.enableJogPanel(false);
    s_.JobStopped = true;
    s_.JobRunning = false;
    const auto stopping = activities_.enter(Busy::Stopping);
    host_.delay(200);
    host_.processEvents();
    host_.show(JobScreen::UserBreak);
    host_.delay(2000);
    host_.bringUpMachine();
    host_.delay(1000);
    host_.show(JobScreen::AwaitingRelease);
}

void JobEngine::release() {
    s_.JobStopped = false;
    host_.delay(200);
    host_.processEvents();
    host_.show(JobScreen::Released);
    host_.enableJogPanel(true);
}

// PAUSE does not stop the machine at once: the job finishes the hole under
// way and waits at the next pause point, the spindle off, while the operator
// may jog. CONTINUE turns the spindle on again at the speed it last had; a
// job that had not reached its pause point yet just goes on.
void JobEngine::pauseOrContinue() {
    if (s_.JobPaused) {
        host_.enableJogPanel(false);
        host_.show(JobScreen::Continuing);
        machine_.send(QStringLiteral("M3"));
        s_.JobPaused = false;
    } else {
        host_.enableJogPanel(true);
        host_.show(JobScreen::PauseRequested);
        s_.JobPaused = true;
    }
    host_.delay(10);
    host_.processEvents();
}

// ---- Stopping ---------------------------------------------------------------

void JobEngine::stopBecause(const QString& reason, const QString& advice) {
    s_.JobRunning = false;
    s_.JobStopped = true;
    stopReason_ = reason;
    stopAdvice_ = advice;
    host_.showStopReason(reason);
    host_.interruptOperations();
}

// A job stops once: the first reason is the one shown.
void JobEngine::stop(JobStop why, std::int32_t drill) {
    if (stopped()) return;
    host_.log(jobStopLog(why, drill));
    stopBecause(jobStopText(why, drill, s_.DrillCount), jobStopAdvice(why));
    if (why == JobStop::NotAnswering) {
        // What the silent controller holds (the line it is stuck at, the
        // moves behind it) it would carry out the moment it woke, long after
        // the screen said the job stopped: the reset drops it all, and no
        // line (no M5, no G92) goes into the silence. Once it answers the
        // operator releases it as after STOP.
        machine_.resetUnanswered();
        host_.log(QStringLiteral("CNC reset: nothing more is sent to it until it answers"));
    }
}

// ---- Motion under the stop rule ---------------------------------------------

void JobEngine::motion(const QString& line) {
    if (!stopped()) machine_.send(line);
}

// A lift the machine did not confirm leaves the drill where it was: at the
// board surface, or in it. A move across the board would drag it through, so
// the job stops; so it does when the machine is never seen standing after it.
void JobEngine::lift(const QString& line) {
    if (stopped()) return;
    if (!machine_.send(line)) {
        stop(JobStop::LiftNotConfirmed);
        return;
    }
    settle();
}

void JobEngine::settle() {
    if (stopped()) return;
    if (!machine_.waitFinished() && machine_.lastWait() == CommandChannel::WaitEnd::TimedOut)
        stop(JobStop::NotFinished);
}

// True once the machine was seen standing at (x, y), and the job goes on.
bool JobEngine::moveOver(Real x, Real y, std::int32_t drill) {
    if (stopped()) return false;
    if (!machine_.moveTo(x, y)) {
        stopIfMoveLost(drill);
        return false;
    }
    return !stopped();
}

// A move the controller refused leaves the machine where it stood, which is
// known; one it never answered, or never finished, leaves it nobody knows
// where, and the job cannot go on.
void JobEngine::stopIfMoveLost(std::int32_t drill) {
    if (!machine_.lastAnswer().answered)
        stop(JobStop::NotAnswering, drill);
    else if (machine_.lastWait() == CommandChannel::WaitEnd::TimedOut)
        stop(JobStop::NotFinished, drill);
}

// ---- The phases -------------------------------------------------------------

bool JobEngine::confirmed(JobPrompt prompt) {
    host_.waitForConfirmation(prompt);
    return !stopped();
}

void JobEngine::run() {
    if (s_.DrillCount == 0) return;
    if (!s_.CNCConnected) {
        host_.log(QStringLiteral("****Connection Failed***"));
        host_.show(JobScreen::NotConnected);
    } else if (!runConnected()) {
        // Stopped at a prompt before the origin: the screen stays as the
        // stop left it.
        return;
    }
    host_.enableJogPanel(true);
    host_.showRunLamp(RunLamp::Ready);
}

// False when the job stopped before the machine had its work zero.
bool JobEngine::runConnected() {
    host_.showRunLamp(RunLamp::Running);
    host_.show(JobScreen::Started);
    findDoubleDrills();
    host_.clearBoard();
    host_.showDrillpoints();
    if (!loadPositionPhase() || !originPhase()) return false;
    alignmentPhase();
    host_.enableJogPanel(false);
    const qint64 started = clock_.nowMs();
    const bool drilled = drillingPhase();
    returnPhase(started);
    // The job's end, once the machine is back at the load position: the
    // same span as the time used shown.
    if (drilled) host_.drillingEnds(int(unconfirmed_.size()));
    return true;
}

bool JobEngine::loadPositionPhase() {
    if (!confirmed(JobPrompt::LoadPosition)) return false;
    machine_.readMachinePosition();
    s_.LoadPosX = s_.MachineX;
    s_.LoadPosY = s_.MachineY;
    return true;
}

// The drill tip touches the board at its origin: lift it by the safety
// distance and make that point the work zero, so Z 0 is ZPCBDistance above
// the board. The work zero is set even when the lift stopped the job.
bool JobEngine::originPhase() {
    if (!confirmed(JobPrompt::BoardOrigin)) return false;
    host_.show(JobScreen::LiftingToOrigin);
    lift(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZPCBDistance);
    machine_.send(QStringLiteral("G92X0Y0Z0"));
    s_.PosX = 0;
    s_.PosY = 0;
    return true;
}

// Only a second reference point far enough from the origin aligns the board.
void JobEngine::alignmentPhase() {
    if (s_.AutoCorrect) {
        if (findRef2Point()) {
            host_.showReferencePoint(s_.RefPointX, s_.RefPointY);
        } else {
            s_.AutoCorrect = false;
            host_.show(JobScreen::NoReferencePoint);
        }
    }
    host_.log(s_.AutoCorrect ? QStringLiteral("AutoCorrection = ON")
                             : QStringLiteral("AutoCorrection = OFF"));
    if (s_.AutoCorrect) adjustToReference();
}

// Over the nominal reference hole, at the board surface: while the operator
// jogs the drill onto the real hole, the rotation and size error it implies
// are shown every 100 ms. The last pass's values are the ones drilled with.
void JobEngine::adjustToReference() {
    host_.show(JobScreen::AutoCorrection);
    moveOver(s_.RefPointX, s_.RefPointY, 0);
    motion(QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z-") + s_.ZPCBDistance);
    settle();

    host_.showPrompt(JobPrompt::ReferencePoint);
    while (!stopped()) {
        host_.delay(100);
        s_.AngleError = calcAngleError();
        s_.SizeError = calcSizeError();
        host_.showAlignment(s_.AngleError, s_.SizeError);
        if (s_.UserConfirmed) break;
    }
    host_.endPrompt();

    // Back up with the down feed: the drill is still at the board surface.
    lift(QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z+") + s_.ZPCBDistance);
}

// False when the job had stopped before it: nothing was drilled.
bool JobEngine::drillingPhase() {
    if (stopped()) return false;
    host_.drillingStarts();
    drillAll();
    if (!unconfirmed_.empty()) host_.log(unconfirmedHolesLog(unconfirmed_));
    return true;
}

// In machine coordinates, Y first, back to where the board was put on; the
// work zero there, also after a stop.
void JobEngine::returnPhase(qint64 started) {
    if (!stopped()) host_.show(JobScreen::Returning);
    lift(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZDrillIdle);
    motion(QStringLiteral("G53") + s_.XYspeed + QStringLiteral("G0Y") +
           formatFixed(s_.LoadPosY, 3));
    motion(QStringLiteral("G53") + s_.XYspeed + QStringLiteral("G0X") +
           formatFixed(s_.LoadPosX, 3));
    settle();
    machine_.send(QStringLiteral("G92X0Y0"));
    s_.PosX = 0;
    s_.PosY = 0;
    const qint64 ended = clock_.nowMs();
    if (stopped()) return;
    host_.showJobEnd(int(unconfirmed_.size()), ended - started);
    host_.delay(100);
}

// ---- The drilling loop ------------------------------------------------------
// The operator may pause before the next hole, skip holes and choose which
// hole comes next while it runs.

void JobEngine::drillAll() {
    host_.show(JobScreen::DrillingStarts);
    machine_.send(QStringLiteral("M3") + s_.DRLidle);
    // A STOP at the prompt keeps its own words on the panel: "Running Job"
    // over them would tell the operator the job goes on.
    if (!confirmed(JobPrompt::DrillMotor)) return;
    host_.show(JobScreen::Running);

    const HoleLines lines{
        s_.DRLspeed + s_.ZDNspeed + QStringLiteral("G91G1Z-") + s_.ZDrillDepth,
        QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZDrillDepth};
    // The hole the job starts with, and a hole the operator chooses while it
    // runs, are drilled even when drilled before: he wants it again. The
    // holes that follow in order are passed over once drilled, so that a
    // board continued after a restart, or after a hole the machine did not
    // confirm, gets no hole twice.
    bool chosen = true;
    for (;;) {
        host_.processEvents();
        // A STOP in these events: the stop already stopped the spindle.
        if (stopped()) return;
        pausePoint();  // pause point A
        const std::int32_t i = s_.NextDrill;
        // After a job that ran to its end NextDrill is one past the table:
        // nothing is left until the operator chooses a hole.
        if (i < 1 || i > s_.DrillCount) break;
        drillOrPass(i, chosen, lines);
        // A hole the operator chose during the step comes next; choosing the
        // one being drilled is no choice.
        chosen = s_.NextDrill != i;
        if (!chosen) s_.NextDrill = i + 1;
        if (s_.NextDrill > s_.DrillCount || stopped()) break;
    }
    machine_.send(QStringLiteral("M5"));
}

void JobEngine::pausePoint() {
    if (s_.JobPaused) waitToContinue();
}

// A hole of another drill size is another bit's job: passed over as an
// ignored one is, without a move, and without a word in the log.
void JobEngine::drillOrPass(std::int32_t i, bool chosen, const HoleLines& lines) {
    const std::uint32_t flags = s_.DrillFlags[i];
    if (flags & dfOtherSize) return;
    host_.showDrillInList(i);
    host_.log(QStringLiteral("Drill Nr.: %1 from %2").arg(i).arg(s_.DrillCount));
    if (flags & (dfIgnored | dfDouble)) {
        host_.log(QStringLiteral(" IGNORED"));
    } else if ((flags & dfDrilled) && !chosen) {
        host_.log(QStringLiteral(" DRILLED BEFORE"));
    } else {
        settleHole(i, drillHole(i, lines));
        pausePoint();  // pause point B
        motion(s_.DRLidle);
    }
}

// One hole: move over it, plunge, retract, confirm. Drilled only when the
// machine took the move, the plunge and the retract, was seen idle after
// each, and no STOP came before the retract had finished.
JobEngine::HoleOutcome JobEngine::drillHole(std::int32_t i, const HoleLines& lines) {
    // Where the move was not taken the drill still stands over the last
    // hole: no plunge there.
    const Plunge plunge = moveOverHole(i) ? plungeHole(lines.plunge) : Plunge{};
    host_.processEvents();
    // A plunge left unanswered may still be carried out later, and must be
    // followed by its retract; one refused never moves the drill, and a
    // retract would leave it a whole stroke higher: every later plunge would
    // end that much above the board.
    const bool retracted = plunge.queued && retractHole(i, lines.retract, plunge);
    host_.processEvents();
    return holeOutcome(plunge.accepted && retracted);
}

// Only a machine seen standing after the move stands over the hole. The
// drilling caption comes with the arrival, or with a move refused: a notice
// shown during the move (a machine that did not get anywhere for seconds) is
// over once it arrived.
bool JobEngine::moveOverHole(std::int32_t i) {
    if (stopped()) return false;
    host_.showHole(HoleStep::Moving, i);
    machine_.forgetLastWait();
    const TDrillPoint target = correctDrillPoint(s_.DrillPoints[i]);
    const bool moved = moveOver(target.X, target.Y, i);
    if (!stopped()) host_.showHole(HoleStep::Drilling, i);
    return moved;
}

JobEngine::Plunge JobEngine::plungeHole(const QString& line) {
    Plunge p;
    p.accepted = machine_.send(line);
    p.queued = p.accepted || !machine_.lastAnswer().refused();
    p.answered = machine_.lastAnswer().answered;
    if (p.queued && !stopped()) {
        machine_.waitFinished();
        p.finished = machine_.lastWait() == CommandChannel::WaitEnd::Idle;
    }
    return p;
}

// True when the retract was taken and the machine seen standing after it.
bool JobEngine::retractHole(std::int32_t i, const QString& line, const Plunge& plunge) {
    if (stopped()) return false;
    if (!machine_.send(line)) {
        // The drill may still stand in the board: the move to the next hole
        // would drag it through.
        stop(JobStop::RetractNotConfirmed, i);
        return false;
    }
    if (stopped()) return false;
    if (!plunge.answered || !plunge.finished) {
        // The plunge went unanswered or never ended: the retract is queued
        // behind it, but where the machine is nobody knows.
        stop(plunge.answered ? JobStop::NotFinished : JobStop::NotAnswering, i);
        return false;
    }
    machine_.waitFinished();
    if (machine_.lastWait() == CommandChannel::WaitEnd::TimedOut) stop(JobStop::NotFinished, i);
    return machine_.lastWait() == CommandChannel::WaitEnd::Idle;
}

JobEngine::HoleOutcome JobEngine::holeOutcome(bool done) const {
    if (!stopped()) return done ? HoleOutcome::Drilled : HoleOutcome::NotConfirmed;
    // The operator's STOP is no fault of the machine's.
    return stopReason_.isEmpty() ? HoleOutcome::Stopped : HoleOutcome::NotConfirmed;
}

// A hole STOP interrupted, or one the machine did not confirm, stays one to
// drill (or keeps the mark of an earlier job). Its red mark comes off, and
// the log says why, so that the operator can choose it again.
void JobEngine::settleHole(std::int32_t i, HoleOutcome outcome) {
    switch (outcome) {
        case HoleOutcome::Drilled:
            s_.DrillFlags[i] |= dfDrilled;
            host_.holeDrilled(i);
            host_.showHole(HoleStep::Drilled, i);
            return;
        case HoleOutcome::Stopped:
            host_.showHole(HoleStep::NotDrilled, i);
            host_.log(QStringLiteral("Drill Nr.: %1 not drilled: STOP").arg(i));
            return;
        case HoleOutcome::NotConfirmed:
            host_.showHole(HoleStep::NotDrilled, i);
            host_.log(QStringLiteral("Drill Nr.: %1 not confirmed by the machine").arg(i));
            unconfirmed_.push_back(i);
            return;
    }
}

// At a pause point: the spindle stops and the PAUSE lamp blinks until
// CONTINUE or STOP.
void JobEngine::waitToContinue() {
    if (stopped()) return;
    host_.show(JobScreen::Paused);
    machine_.send(QStringLiteral("M5"));
    // PAUSE lit the lamp; every 50 steps it changes.
    PauseLamp lamp = PauseLamp::Paused;
    for (int counter = 1; s_.JobPaused && !stopped(); ++counter) {
        clock_.sleepMs(10);
        host_.processEvents();
        if (counter % 50 != 0) continue;
        lamp = lamp == PauseLamp::Paused ? PauseLamp::Resting : PauseLamp::Paused;
        host_.showPauseLamp(lamp);
    }
}

}  // namespace qv
