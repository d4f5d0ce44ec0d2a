// The guided drilling job, from the load position back to it: the operator
// confirms where the board goes on and where its origin is, the optional
// alignment measures the board against a second hole, then every hole is
// drilled and the machine returns to the load position.
//
// STOP (or a lost port) only sets JobStopped; the job notices it after each
// wait. From then on it sends no motion, but still leaves the work zero and
// the window in a known state.

#include "core/text.h"
#include "job/job_display.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::SendUnlessStopped(const QString& line) {
    if (!JobStopped) CNC_SendCommand(line);
}

// A lift the machine did not confirm leaves the drill where it was: at the
// board surface, or in it. A move across the board would drag it through, so
// the job stops; so it does when the machine is never seen standing after it.
void TForm1::LiftUnlessStopped(const QString& line) {
    if (JobStopped) return;
    if (!CNC_SendCommand(line)) {
        if (!JobStopped) StopJob(JobStop::LiftNotConfirmed);
        return;
    }
    WaitUnlessStopped();
}

// A move the controller refused leaves the machine where it stood, which is
// known; one it never answered, or never finished, leaves it nobody knows
// where, and the job cannot go on.
void TForm1::StopIfMoveLost(int drill) {
    if (JobStopped) return;
    if (!lastAnswered_)
        StopJob(JobStop::NotAnswering, drill);
    else if (lastWait_ == WaitEnd::TimedOut)
        StopJob(JobStop::NotFinished, drill);
}

void TForm1::WaitUnlessStopped() {
    if (JobStopped) return;
    if (!CNC_WaitFinished() && !JobStopped && lastWait_ == WaitEnd::TimedOut)
        StopJob(JobStop::NotFinished);
}

void TForm1::ConfirmStep(const QString& instruction) {
    ShowStatus1(clWhite, clBlue, instruction);
    WaitForConfirmation(QStringLiteral("Click HERE when finished!"));
}

// Over the nominal reference hole, at the board surface: while the operator
// jogs the drill onto the real hole, the rotation and size error it implies
// are shown every 100 ms. The last pass's values are the ones drilled with.
void TForm1::AdjustToReference() {
    ShowStatus1(clGreen, clWhite, QStringLiteral("AutoCorrection activated"));
    ShowStatus2(clGreen, clLime, QStringLiteral("Moving to Reference-Position"));
    if (!JobStopped && !CNC_MoveTo(RefPointX, RefPointY)) StopIfMoveLost(0);
    SendUnlessStopped(QStringLiteral("G91") + ZDNspeed + QStringLiteral("G1Z-") + ZPCBDistance);
    WaitUnlessStopped();

    ShowStatus1(clWhite, clBlue, QStringLiteral("Adjust Machine to Reference-Point!"));
    ShowConfirmationPrompt(QStringLiteral("Click HERE when finished!"));
    while (!JobStopped) {
        Delay(100);
        AngleError = CalcAngleError();
        SizeError = CalcSizeError();
        const LampColors lamp = sizeWarningColors(SizeError);
        shSizeWarning->setBrushColor(lamp.fill);
        shSizeWarning->setPenColor(lamp.outline);
        lbAngleErr->setText(angleErrorCaption(AngleError));
        lbSizeerr->setText(sizeErrorCaption(SizeError));
        if (UserConfirmed) break;
    }
    pnSTATUS2->setFrameColor(pnSTATUS2->color());

    // Back up with the down feed: the drill is still at the board surface.
    LiftUnlessStopped(QStringLiteral("G91") + ZDNspeed + QStringLiteral("G1Z+") + ZPCBDistance);
}

void TForm1::CNC_RunJob() {
    if (DrillCount == 0) return;
    if (!CNCConnected) {
        AddLog(QStringLiteral("****Connection Failed***"));
        ShowStatus2(clRed, clYellow, QStringLiteral("FAILED TO CONNECT TO GRBL-CNC"));
    } else {
        pnRUN->setColor(clLime);
        ShowStatus1(clGreen, clLime, QStringLiteral("CNC JOB STARTED"));
        ShowStatus2(clGreen, clLime, QString());
        FindDoubleDrills();
        ClearBoard();
        ShowDrillpoints();

        ConfirmStep(QStringLiteral("Adjust Machine to Load-Position!"));
        if (JobStopped) return;
        GetMachinePos();
        LoadPosX = MachineX;
        LoadPosY = MachineY;

        ConfirmStep(QStringLiteral("Adjust X-Y-Z to Board-Origin (Zero)"));
        if (JobStopped) return;
        // The drill tip touches the board at its origin: lift it by the
        // safety distance and make that point the work zero, so Z 0 is
        // ZPCBDistance above the board.
        ShowStatus2(clGreen, clLime, QStringLiteral("Moving to upper Drill-Position"));
        LiftUnlessStopped(QStringLiteral("G91") + ZUPspeed + QStringLiteral("G1Z+") + ZPCBDistance);
        CNC_SendCommand(QStringLiteral("G92X0Y0Z0"));
        PosX = 0;
        PosY = 0;

        if (AutoCorrect) {
            if (FindRef2Point()) {
                MarkDrillPoint(mkBox, clWhite, RefPointX, RefPointY);
            } else {
                AutoCorrect = false;
                ShowStatus2(clYellow, clRed,
                            QStringLiteral("No RefPoint found, No AutoCorrection!"));
            }
        }
        AddLog(AutoCorrect ? QStringLiteral("AutoCorrection = ON")
                           : QStringLiteral("AutoCorrection = OFF"));
        if (AutoCorrect) AdjustToReference();

        CNC_JogDisable();
        const qint64 started = clock.nowMs();
        if (!JobStopped) CNC_DrillAll();
        if (!unconfirmed_.empty()) AddLog(unconfirmedHolesLog(unconfirmed_));

        if (!JobStopped) pnSTATUS2->setCaption(QStringLiteral("- Returning to Load-Position -"));
        LiftUnlessStopped(QStringLiteral("G91") + ZUPspeed + QStringLiteral("G1Z+") + ZDrillIdle);
        // In machine coordinates, Y first, back to where the board was put on.
        SendUnlessStopped(QStringLiteral("G53") + XYspeed + QStringLiteral("G0Y") +
                          formatFixed(LoadPosY, 3));
        SendUnlessStopped(QStringLiteral("G53") + XYspeed + QStringLiteral("G0X") +
                          formatFixed(LoadPosX, 3));
        WaitUnlessStopped();
        CNC_SendCommand(QStringLiteral("G92X0Y0"));
        PosX = 0;
        PosY = 0;
        const qint64 ended = clock.nowMs();
        if (!JobStopped) {
            ShowStatus1(clWhite, clBlue, QStringLiteral("Job finished!"));
            ShowStatus2(clWhite, clBlue,
                        QStringLiteral("Time used= ") + elapsedTimeText(ended - started));
            Delay(100);
        }
    }
    CNC_JogEnable();
    pnRUN->setColor(clGreen);
}

}  // namespace qv
