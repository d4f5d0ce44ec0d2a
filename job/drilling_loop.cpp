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
            const TDrillPoint target = CorrectDrillPoint(DrillPoints[i]);
            if (!JobStopped) {
                // The red mark goes on the nominal place, where the operator looks.
                MarkDrillPoint(mkCrossBox, clRed, DrillPoints[i].X, DrillPoints[i].Y);
                pnSTATUS2->setFontColor(clLime);
                pnSTATUS2->setColor(clGreen);
            }
            pnSTATUS2->setFrameColor(pnSTATUS2->color());
            if (!JobStopped) {
                pnSTATUS2->setCaption(QStringLiteral("Moving... %1/%2").arg(i).arg(DrillCount));
                CNC_MoveTo(target.X, target.Y);
            }
            if (!JobStopped)
                pnSTATUS2->setCaption(QStringLiteral("Drilling... %1/%2").arg(i).arg(DrillCount));
            SendUnlessStopped(plunge);
            if (!JobStopped) CNC_WaitFinished();
            ProcessEvents();
            SendUnlessStopped(retract);
            if (!JobStopped) CNC_WaitFinished();
            ProcessEvents();
            // A hole counts as drilled only when its plunge and retract were
            // both sent and no STOP came before the retract had finished. A
            // hole STOP interrupted stays one to drill (or keeps the mark of
            // an earlier job), so the operator sees it and can choose it again.
            if (!JobStopped) {
                DrillFlags[i] |= dfDrilled;
                ShowDrillpoints();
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
