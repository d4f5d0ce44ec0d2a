// The drilling stage of a job: spindle on, then hole after hole: move over
// it, plunge, retract, mark it drilled. The operator may pause before the
// next hole, skip holes and choose which hole comes next while it runs.

#include "core/text.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::CNC_DrillAll() {
    pnSTATUS1->setCaption(QStringLiteral("Job started..."));
    CNC_SendCommand(QStringLiteral("M3") + DRLidle);
    ShowStatus1(clWhite, clBlue, QStringLiteral("Check that Drill-Motor is running!"));
    WaitForConfirmation(QStringLiteral("Click HERE to confirm!"));
    pnSTATUS1->setFontColor(clWhite);
    pnSTATUS1->setColor(clGreen);
    pnSTATUS1->setCaption(QStringLiteral("Running Job ") + shownFileName(DrillFileName));
    if (JobStopped) return;

    const QString plunge = DRLspeed + ZDNspeed + QStringLiteral("G91G1Z-") + ZDrillDepth;
    const QString retract = QStringLiteral("G91") + ZUPspeed + QStringLiteral("G1Z+") + ZDrillDepth;
    for (;;) {
        ProcessEvents();
        if (JobStopped) return;
        if (JobPaused) CNC_WaitToContinue();  // pause point A
        std::int32_t i = NextDrill;
        // After a job that ran to its end NextDrill is one past the table:
        // nothing is left until the operator chooses a hole.
        if (i < 1 || i > DrillCount) {
            CNC_SendCommand(QStringLiteral("M5"));
            return;
        }
        liNEXTDRILL->selectAndScrollToTop(i - 1);
        AddLog(QStringLiteral("Drill Nr.: %1 from %2").arg(i).arg(DrillCount));
        if (DrillFlags[i] & (dfIgnored | dfDouble)) {
            AddLog(QStringLiteral(" IGNORED"));
        } else {
            if (DrillHole(i, plunge, retract)) {
                DrillFlags[i] |= dfDrilled;
                ShowDrillpoints();
            } else {
                ShowHoleNotDrilled(i);
            }
            if (JobPaused) CNC_WaitToContinue();  // pause point B
            SendUnlessStopped(DRLidle);
        }
        // A hole the operator chose during the step comes next; choosing the
        // one being drilled is no choice.
        i = (NextDrill == i) ? i + 1 : NextDrill;
        NextDrill = i;
        if (i > DrillCount || JobStopped) {
            CNC_SendCommand(QStringLiteral("M5"));
            return;
        }
    }
}

// One hole: move over it, plunge, retract. True only when the machine took
// the move, the plunge and the retract, was seen idle after each, and no STOP
// came before the retract had finished.
bool TForm1::DrillHole(std::int32_t i, const QString& plunge, const QString& retract) {
    const TDrillPoint target = CorrectDrillPoint(DrillPoints[i]);
    if (!JobStopped) {
        // The red mark goes on the nominal place, where the operator looks.
        MarkDrillPoint(mkCrossBox, clRed, DrillPoints[i].X, DrillPoints[i].Y);
        pnSTATUS2->setFontColor(clLime);
        pnSTATUS2->setColor(clGreen);
    }
    pnSTATUS2->setFrameColor(pnSTATUS2->color());
    bool moved = false;
    bool plunged = false;
    bool retracted = false;
    bool idle = true;
    if (!JobStopped) {
        pnSTATUS2->setCaption(QStringLiteral("Moving... %1/%2").arg(i).arg(DrillCount));
        lastWait_ = WaitEnd::Idle;
        // Only a machine seen standing after the move stands over the hole.
        moved = CNC_MoveTo(target.X, target.Y);
        if (!moved) StopIfMoveLost(i);
    }
    if (!JobStopped)
        pnSTATUS2->setCaption(QStringLiteral("Drilling... %1/%2").arg(i).arg(DrillCount));
    // Where the move was not taken the drill still stands over the last hole:
    // no plunge there.
    bool plungeQueued = false;
    bool plungeAnswered = false;
    bool plungeFinished = false;
    if (moved && !JobStopped) {
        plunged = CNC_SendCommand(plunge);
        // A plunge left unanswered may still be carried out later, and must be
        // followed by its retract; one refused never moves the drill, and a
        // retract would leave it a whole stroke higher: every later plunge
        // would end that much above the board.
        plungeQueued = plunged || !lastAnswer_.contains(QLatin1String("error:"));
        plungeAnswered = lastAnswered_;
        if (plungeQueued && !JobStopped) {
            CNC_WaitFinished();
            plungeFinished = lastWait_ == WaitEnd::Idle;
            idle = idle && plungeFinished;
        }
    }
    ProcessEvents();
    if (plungeQueued && !JobStopped) {
        retracted = CNC_SendCommand(retract);
        if (!retracted && !JobStopped) {
            // The drill may still stand in the board: the move to the next
            // hole would drag it through.
            StopJob(JobStop::RetractNotConfirmed, i);
        } else if (!JobStopped && (!plungeAnswered || !plungeFinished)) {
            // The plunge went unanswered or never ended: the retract is
            // queued behind it, but where the machine is nobody knows.
            StopJob(plungeAnswered ? JobStop::NotFinished : JobStop::NotAnswering, i);
        } else if (!JobStopped) {
            CNC_WaitFinished();
            idle = idle && lastWait_ == WaitEnd::Idle;
            if (lastWait_ == WaitEnd::TimedOut) StopJob(JobStop::NotFinished, i);
        }
    }
    ProcessEvents();
    return moved && plunged && retracted && idle && !JobStopped;
}

// A hole STOP interrupted, or one the machine did not confirm, stays one to
// drill (or keeps the mark of an earlier job). The red mark of the hole in
// progress comes off (its pixels back to the background), the hole is drawn
// by its flags, and the log says why, so that the operator can choose it again.
void TForm1::ShowHoleNotDrilled(std::int32_t i) {
    MarkDrillPoint(mkBox, clOlive, DrillPoints[i].X, DrillPoints[i].Y);
    MarkDrillPoint(mkCross, clOlive, DrillPoints[i].X, DrillPoints[i].Y);
    ShowDrillpoints();
    // The operator's STOP is no fault of the machine's.
    if (JobStopped && jobStopReason_.isEmpty()) {
        AddLog(QStringLiteral("Drill Nr.: %1 not drilled: STOP").arg(i));
        return;
    }
    AddLog(QStringLiteral("Drill Nr.: %1 not confirmed by the machine").arg(i));
    unconfirmed_.push_back(i);
}

// The waiting place of a paused job, at a pause point: the spindle stops and
// the PAUSE panel blinks until CONTINUE or STOP.
void TForm1::CNC_WaitToContinue() {
    if (JobStopped) return;
    ShowStatus2(clYellow, clBlack, QStringLiteral("Job is PAUSED, click CONTINUE..."));
    CNC_SendCommand(QStringLiteral("M5"));
    int counter = 0;
    while (JobPaused) {
        if (JobStopped) return;
        clock.sleepMs(10);
        ProcessEvents();
        ++counter;
        if (counter % 50 == 0)
            pnPAUSE->setColor(pnPAUSE->color() == clOrange ? clYellow : clOrange);
    }
}

}  // namespace qv
