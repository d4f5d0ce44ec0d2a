#include "job/job_engine.h"

#include "core/alignment.h"
#include "core/plan_analysis.h"
#include "core/text.h"
#include "ui/board_geometry.h"

namespace qv {

JobEngine::JobEngine(State& state, CommandChannel& machine, Clock& clock, JobHost& host)
    : s_(state), machine_(machine), clock_(clock), host_(host) {}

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

// ---- Stopping ---------------------------------------------------------------

void JobEngine::stopBecause(const QString& reason, const QString& advice) {
    s_.JobRunning = false;
    s_.JobStopped = true;
    stopReason_ = reason;
    stopAdvice_ = advice;
    showStatus(host_.status1(), clRed, clYellow, QStringLiteral("<<<<< JOB STOPPED >>>>>"));
    showStatusFramed(host_.status2(), clRed, clYellow, reason, false);
    host_.interruptOperations();
}

void JobEngine::stop(JobStop why, std::int32_t drill) {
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

void JobEngine::sendUnlessStopped(const QString& line) {
    if (!s_.JobStopped) machine_.send(line);
}

// A lift the machine did not confirm leaves the drill where it was: at the
// board surface, or in it. A move across the board would drag it through, so
// the job stops; so it does when the machine is never seen standing after it.
void JobEngine::liftUnlessStopped(const QString& line) {
    if (s_.JobStopped) return;
    if (!machine_.send(line)) {
        if (!s_.JobStopped) stop(JobStop::LiftNotConfirmed);
        return;
    }
    waitUnlessStopped();
}

// A move the controller refused leaves the machine where it stood, which is
// known; one it never answered, or never finished, leaves it nobody knows
// where, and the job cannot go on.
void JobEngine::stopIfMoveLost(std::int32_t drill) {
    if (s_.JobStopped) return;
    if (!machine_.lastAnswer().answered)
        stop(JobStop::NotAnswering, drill);
    else if (machine_.lastWait() == CommandChannel::WaitEnd::TimedOut)
        stop(JobStop::NotFinished, drill);
}

void JobEngine::waitUnlessStopped() {
    if (s_.JobStopped) return;
    if (!machine_.waitFinished() && !s_.JobStopped &&
        machine_.lastWait() == CommandChannel::WaitEnd::TimedOut)
        stop(JobStop::NotFinished);
}

// ---- The job sequence -------------------------------------------------------

void JobEngine::confirmStep(const QString& instruction) {
    showStatus(host_.status1(), clWhite, clBlue, instruction);
    host_.waitForConfirmation(QStringLiteral("Click HERE when finished!"));
}

// Over the nominal reference hole, at the board surface: while the operator
// jogs the drill onto the real hole, the rotation and size error it implies
// are shown every 100 ms. The last pass's values are the ones drilled with.
void JobEngine::adjustToReference() {
    showStatus(host_.status1(), clGreen, clWhite, QStringLiteral("AutoCorrection activated"));
    showStatusFramed(host_.status2(), clGreen, clLime,
                     QStringLiteral("Moving to Reference-Position"), false);
    if (!s_.JobStopped && !machine_.moveTo(s_.RefPointX, s_.RefPointY)) stopIfMoveLost(0);
    sendUnlessStopped(QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z-") +
                      s_.ZPCBDistance);
    waitUnlessStopped();

    showStatus(host_.status1(), clWhite, clBlue,
               QStringLiteral("Adjust Machine to Reference-Point!"));
    host_.showPrompt(QStringLiteral("Click HERE when finished!"));
    while (!s_.JobStopped) {
        host_.delay(100);
        s_.AngleError = calcAngleError();
        s_.SizeError = calcSizeError();
        host_.showAlignment(s_.AngleError, s_.SizeError);
        if (s_.UserConfirmed) break;
    }
    host_.status2().setFrameColor(host_.status2().color());

    // Back up with the down feed: the drill is still at the board surface.
    liftUnlessStopped(QStringLiteral("G91") + s_.ZDNspeed + QStringLiteral("G1Z+") +
                      s_.ZPCBDistance);
}

void JobEngine::run() {
    if (s_.DrillCount == 0) return;
    if (!s_.CNCConnected) {
        host_.log(QStringLiteral("****Connection Failed***"));
        showStatusFramed(host_.status2(), clRed, clYellow,
                         QStringLiteral("FAILED TO CONNECT TO GRBL-CNC"), false);
    } else {
        host_.runLamp().setColor(clLime);
        showStatus(host_.status1(), clGreen, clLime, QStringLiteral("CNC JOB STARTED"));
        showStatusFramed(host_.status2(), clGreen, clLime, QString(), false);
        findDoubleDrills();
        host_.clearBoard();
        host_.showDrillpoints();

        confirmStep(QStringLiteral("Adjust Machine to Load-Position!"));
        if (s_.JobStopped) return;
        machine_.readMachinePosition();
        s_.LoadPosX = s_.MachineX;
        s_.LoadPosY = s_.MachineY;

        confirmStep(QStringLiteral("Adjust X-Y-Z to Board-Origin (Zero)"));
        if (s_.JobStopped) return;
        // The drill tip touches the board at its origin: lift it by the
        // safety distance and make that point the work zero, so Z 0 is
        // ZPCBDistance above the board.
        showStatusFramed(host_.status2(), clGreen, clLime,
                         QStringLiteral("Moving to upper Drill-Position"), false);
        liftUnlessStopped(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") +
                          s_.ZPCBDistance);
        machine_.send(QStringLiteral("G92X0Y0Z0"));
        s_.PosX = 0;
        s_.PosY = 0;

        if (s_.AutoCorrect) {
            if (findRef2Point()) {
                host_.markDrillPoint(mkBox, clWhite, s_.RefPointX, s_.RefPointY);
            } else {
                s_.AutoCorrect = false;
                showStatusFramed(host_.status2(), clYellow, clRed,
                                 QStringLiteral("No RefPoint found, No AutoCorrection!"), false);
            }
        }
        host_.log(s_.AutoCorrect ? QStringLiteral("AutoCorrection = ON")
                                 : QStringLiteral("AutoCorrection = OFF"));
        if (s_.AutoCorrect) adjustToReference();

        host_.enableJogPanel(false);
        const qint64 started = clock_.nowMs();
        const bool drilling = !s_.JobStopped;
        if (drilling) {
            host_.drillingStarts();
            drillAll();
            if (!unconfirmed_.empty()) host_.log(unconfirmedHolesLog(unconfirmed_));
        }

        if (!s_.JobStopped)
            host_.status2().setCaption(QStringLiteral("- Returning to Load-Position -"));
        liftUnlessStopped(QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") +
                          s_.ZDrillIdle);
        // In machine coordinates, Y first, back to where the board was put on.
        sendUnlessStopped(QStringLiteral("G53") + s_.XYspeed + QStringLiteral("G0Y") +
                          formatFixed(s_.LoadPosY, 3));
        sendUnlessStopped(QStringLiteral("G53") + s_.XYspeed + QStringLiteral("G0X") +
                          formatFixed(s_.LoadPosX, 3));
        waitUnlessStopped();
        machine_.send(QStringLiteral("G92X0Y0"));
        s_.PosX = 0;
        s_.PosY = 0;
        const qint64 ended = clock_.nowMs();
        if (!s_.JobStopped) {
            // "Job finished!" only for a job that drilled every hole it was
            // asked to: holes the machine did not confirm are still to drill.
            if (unconfirmed_.empty())
                showStatus(host_.status1(), clWhite, clBlue, QStringLiteral("Job finished!"));
            else
                showStatus(host_.status1(), clYellow, clRed,
                           jobEndedUnconfirmedText(int(unconfirmed_.size())));
            showStatusFramed(host_.status2(), clWhite, clBlue,
                             QStringLiteral("Time used= ") + elapsedTimeText(ended - started),
                             false);
            host_.delay(100);
        }
        // The job's end, once the machine is back at the load position: the
        // same span as the time used shown.
        if (drilling) host_.drillingEnds(int(unconfirmed_.size()));
    }
    host_.enableJogPanel(true);
    host_.runLamp().setColor(clGreen);
}

// ---- The drilling loop ------------------------------------------------------
// The operator may pause before the next hole, skip holes and choose which
// hole comes next while it runs.

void JobEngine::drillAll() {
    PanelView& status1 = host_.status1();
    status1.setCaption(QStringLiteral("Job started..."));
    machine_.send(QStringLiteral("M3") + s_.DRLidle);
    showStatus(status1, clWhite, clBlue, QStringLiteral("Check that Drill-Motor is running!"));
    host_.waitForConfirmation(QStringLiteral("Click HERE to confirm!"));
    status1.setFontColor(clWhite);
    status1.setColor(clGreen);
    status1.setCaption(QStringLiteral("Running Job ") + shownFileName(s_.DrillFileName));
    if (s_.JobStopped) return;

    const QString plunge =
        s_.DRLspeed + s_.ZDNspeed + QStringLiteral("G91G1Z-") + s_.ZDrillDepth;
    const QString retract =
        QStringLiteral("G91") + s_.ZUPspeed + QStringLiteral("G1Z+") + s_.ZDrillDepth;
    // The hole the job starts with, and a hole the operator chooses while it
    // runs, are drilled even when drilled before: he wants it again. The
    // holes that follow in order are passed over once drilled, so that a
    // board continued after a restart, or after a hole the machine did not
    // confirm, gets no hole twice.
    bool chosen = true;
    for (;;) {
        host_.processEvents();
        if (s_.JobStopped) return;
        if (s_.JobPaused) waitToContinue();  // pause point A
        std::int32_t i = s_.NextDrill;
        // After a job that ran to its end NextDrill is one past the table:
        // nothing is left until the operator chooses a hole.
        if (i < 1 || i > s_.DrillCount) {
            machine_.send(QStringLiteral("M5"));
            return;
        }
        // A hole of another drill size is another bit's job: passed over as
        // an ignored one is, without a move, and without a word in the log.
        const bool otherSize = (s_.DrillFlags[i] & dfOtherSize) != 0;
        if (!otherSize) {
            host_.showDrillInList(i);
            host_.log(QStringLiteral("Drill Nr.: %1 from %2").arg(i).arg(s_.DrillCount));
        }
        if (s_.DrillFlags[i] & (dfIgnored | dfDouble | dfOtherSize)) {
            if (!otherSize) host_.log(QStringLiteral(" IGNORED"));
        } else if ((s_.DrillFlags[i] & dfDrilled) && !chosen) {
            host_.log(QStringLiteral(" DRILLED BEFORE"));
        } else {
            if (drillHole(i, plunge, retract)) {
                s_.DrillFlags[i] |= dfDrilled;
                host_.holeDrilled(i);
                host_.showDrillpoints();
            } else {
                showHoleNotDrilled(i);
            }
            if (s_.JobPaused) waitToContinue();  // pause point B
            sendUnlessStopped(s_.DRLidle);
        }
        // A hole the operator chose during the step comes next; choosing the
        // one being drilled is no choice.
        chosen = s_.NextDrill != i;
        i = chosen ? s_.NextDrill : i + 1;
        s_.NextDrill = i;
        if (i > s_.DrillCount || s_.JobStopped) {
            machine_.send(QStringLiteral("M5"));
            return;
        }
    }
}

// One hole: move over it, plunge, retract. True only when the machine took
// the move, the plunge and the retract, was seen idle after each, and no STOP
// came before the retract had finished.
bool JobEngine::drillHole(std::int32_t i, const QString& plunge, const QString& retract) {
    using WaitEnd = CommandChannel::WaitEnd;
    PanelView& status2 = host_.status2();
    const TDrillPoint target = correctDrillPoint(s_.DrillPoints[i]);
    if (!s_.JobStopped) {
        // The red mark goes on the nominal place, where the operator looks.
        host_.markDrillPoint(mkCrossBox, clRed, s_.DrillPoints[i].X, s_.DrillPoints[i].Y);
        status2.setFontColor(clLime);
        status2.setColor(clGreen);
    }
    status2.setFrameColor(status2.color());
    bool moved = false;
    bool plunged = false;
    bool retracted = false;
    bool idle = true;
    if (!s_.JobStopped) {
        status2.setCaption(QStringLiteral("Moving... %1/%2").arg(i).arg(s_.DrillCount));
        machine_.forgetLastWait();
        // Only a machine seen standing after the move stands over the hole.
        moved = machine_.moveTo(target.X, target.Y);
        if (!moved) stopIfMoveLost(i);
    }
    if (!s_.JobStopped) {
        // The drilling colours come back with the caption: a notice shown
        // during the move (a machine that did not get anywhere for seconds)
        // is over once it arrived. A pause requested meanwhile keeps its
        // yellow until the hole is done.
        if (!s_.JobPaused) {
            status2.setFontColor(clLime);
            status2.setColor(clGreen);
        }
        status2.setCaption(QStringLiteral("Drilling... %1/%2").arg(i).arg(s_.DrillCount));
    }
    // Where the move was not taken the drill still stands over the last hole:
    // no plunge there.
    bool plungeQueued = false;
    bool plungeAnswered = false;
    bool plungeFinished = false;
    if (moved && !s_.JobStopped) {
        plunged = machine_.send(plunge);
        // A plunge left unanswered may still be carried out later, and must be
        // followed by its retract; one refused never moves the drill, and a
        // retract would leave it a whole stroke higher: every later plunge
        // would end that much above the board.
        plungeQueued = plunged || !machine_.lastAnswer().refused();
        plungeAnswered = machine_.lastAnswer().answered;
        if (plungeQueued && !s_.JobStopped) {
            machine_.waitFinished();
            plungeFinished = machine_.lastWait() == WaitEnd::Idle;
            idle = idle && plungeFinished;
        }
    }
    host_.processEvents();
    if (plungeQueued && !s_.JobStopped) {
        retracted = machine_.send(retract);
        if (!retracted && !s_.JobStopped) {
            // The drill may still stand in the board: the move to the next
            // hole would drag it through.
            stop(JobStop::RetractNotConfirmed, i);
        } else if (!s_.JobStopped && (!plungeAnswered || !plungeFinished)) {
            // The plunge went unanswered or never ended: the retract is
            // queued behind it, but where the machine is nobody knows.
            stop(plungeAnswered ? JobStop::NotFinished : JobStop::NotAnswering, i);
        } else if (!s_.JobStopped) {
            machine_.waitFinished();
            idle = idle && machine_.lastWait() == WaitEnd::Idle;
            if (machine_.lastWait() == WaitEnd::TimedOut) stop(JobStop::NotFinished, i);
        }
    }
    host_.processEvents();
    return moved && plunged && retracted && idle && !s_.JobStopped;
}

// A hole STOP interrupted, or one the machine did not confirm, stays one to
// drill (or keeps the mark of an earlier job). The red mark of the hole in
// progress comes off (its pixels back to the background), the hole is drawn
// by its flags, and the log says why, so that the operator can choose it again.
void JobEngine::showHoleNotDrilled(std::int32_t i) {
    host_.markDrillPoint(mkBox, clOlive, s_.DrillPoints[i].X, s_.DrillPoints[i].Y);
    host_.markDrillPoint(mkCross, clOlive, s_.DrillPoints[i].X, s_.DrillPoints[i].Y);
    host_.showDrillpoints();
    // The operator's STOP is no fault of the machine's.
    if (s_.JobStopped && stopReason_.isEmpty()) {
        host_.log(QStringLiteral("Drill Nr.: %1 not drilled: STOP").arg(i));
        return;
    }
    host_.log(QStringLiteral("Drill Nr.: %1 not confirmed by the machine").arg(i));
    unconfirmed_.push_back(i);
}

// At a pause point: the spindle stops and the PAUSE lamp blinks until
// CONTINUE or STOP.
void JobEngine::waitToContinue() {
    if (s_.JobStopped) return;
    showStatusFramed(host_.status2(), clYellow, clBlack,
                     QStringLiteral("Job is PAUSED, click CONTINUE..."), false);
    machine_.send(QStringLiteral("M5"));
    PanelView& pause = host_.pauseLamp();
    int counter = 0;
    while (s_.JobPaused) {
        if (s_.JobStopped) return;
        clock_.sleepMs(10);
        host_.processEvents();
        ++counter;
        if (counter % 50 == 0) pause.setColor(pause.color() == clOrange ? clYellow : clOrange);
    }
}

}  // namespace qv
