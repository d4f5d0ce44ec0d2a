// What the job engine reports, as the window shows it: each screen, prompt,
// step of a hole and lamp in its panels' texts (job/job_display.h) and
// colours.

#include "form/job_host.h"

#include <cmath>

#include "core/drill_sizes.h"
#include "form/job_colors.h"
#include "machine/grbl_protocol.h"
#include "ui/board_geometry.h"

namespace qv {

namespace {
struct PanelColors {
    TColor background;
    TColor text;
};
}  // namespace

LampColors sizeWarningColors(Real sizeError) {
    const Real d = std::fabs(1 - sizeError);
    if (d > 0.004L) return {clRed, clOrange};
    if (d > 0.003L) return {clOrange, clYellow};
    if (d > 0.002L) return {clYellow, clWhite};
    if (d > 0.001L) return {clGreen, clLime};
    return {clLime, clGreen};
}

TColor runLampColor(RunLamp lamp) {
    switch (lamp) {
        case RunLamp::Waiting: return clYellow;
        case RunLamp::Running: return clLime;
        case RunLamp::Ready: break;
    }
    return clGreen;
}

void TForm1::WindowJobHost::show(JobScreen screen) {
    const ScreenTexts t = jobScreenTexts(screen, w_.DrillFileName);
    switch (screen) {
        case JobScreen::NotConnected:
            return w_.ShowStatus2(clRed, clYellow, t.lower);
        case JobScreen::Started:
            w_.ShowStatus1(clGreen, clLime, t.upper);
            return w_.ShowStatus2(clGreen, clLime, t.lower);
        case JobScreen::LiftingToOrigin:
            return w_.ShowStatus2(clGreen, clLime, t.lower);
        case JobScreen::NoReferencePoint:
            return w_.ShowStatus2(clYellow, clRed, t.lower);
        case JobScreen::AutoCorrection:
            w_.ShowStatus1(clGreen, clWhite, t.upper);
            return w_.ShowStatus2(clGreen, clLime, t.lower);
        case JobScreen::DrillingStarts:
            return w_.pnSTATUS1->setCaption(t.upper);
        case JobScreen::Running:
            // Bit by bit, the size that runs beside the board's name.
            return w_.ShowStatus1(clGreen, clWhite,
                                  w_.job_->bitByBit()
                                      ? t.upper + QLatin1Char(' ') + drillSizeText(w_.job_->bit().size)
                                      : t.upper);
        case JobScreen::Paused:
            return w_.ShowStatus2(clYellow, clBlack, t.lower);
        case JobScreen::Returning:
        case JobScreen::ToBitChange:
        case JobScreen::ToBitOrigin:
            return w_.pnSTATUS2->setCaption(t.lower);
        case JobScreen::UserBreak:
            w_.ShowStatus1(clRed, clYellow, t.upper);
            return w_.ShowStatus2(clRed, clYellow, t.lower);
        case JobScreen::Released:
            w_.ShowStatus1(clYellow, clRed, t.upper);
            w_.ShowStatus2(clYellow, clRed, t.lower);
            break;
        case JobScreen::PauseRequested:
            w_.pnSTATUS2->setColor(clYellow);
            w_.pnSTATUS2->setFontColor(clBlack);
            showPauseButton(QStringLiteral("CONTINUE"), clYellow);
            return w_.pnSTATUS2->setCaption(t.lower);
        case JobScreen::Continuing:
            showPauseButton(QStringLiteral("PAUSE"), clOrange);
            return w_.ShowStatus2(clWhite, clBlack, t.lower, true);
        case JobScreen::AwaitingRelease:
            break;
    }
    showScreenLamps(screen);
}

// A stopped job's next RUN click releases it; a released one's starts a job.
void TForm1::WindowJobHost::showScreenLamps(JobScreen screen) {
    switch (screen) {
        case JobScreen::AwaitingRelease:
            w_.btPAUSE->setText(QStringLiteral("PAUSE"));
            w_.pnPAUSE->setColor(clOrange);
            w_.btRunJob->setText(QStringLiteral("RELEASE"));
            w_.pnRUN->setColor(clGreen);
            return;
        case JobScreen::Released:
            w_.btRunJob->setText(QStringLiteral("RUN"));
            w_.pnRUN->setColor(clGreen);
            return;
        default:
            return;
    }
}

// PAUSE's button says what its next click does; the lamp is lit at once,
// before the job reaches its pause point.
void TForm1::WindowJobHost::showPauseButton(const QString& caption, TColor lamp) {
    w_.btPAUSE->setText(caption);
    w_.pnPAUSE->setColor(lamp);
    w_.pnPAUSE->repaintNow();
}

void TForm1::WindowJobHost::showStopReason(const QString& reason) {
    w_.ShowStatus1(clRed, clYellow, jobStoppedText());
    w_.ShowStatus2(clRed, clYellow, reason);
}

// Holes left to drill are a warning (red on yellow), not a finish.
void TForm1::WindowJobHost::showJobEnd(int notConfirmed, qint64 ms) {
    const PanelColors upper =
        notConfirmed == 0 ? PanelColors{clWhite, clBlue} : PanelColors{clYellow, clRed};
    w_.ShowStatus1(upper.background, upper.text, jobEndText(notConfirmed));
    w_.ShowStatus2(clWhite, clBlue, timeUsedText(ms));
}

// The bit change names the bit the engine asks for.
PromptTexts TForm1::WindowJobHost::promptTexts(JobPrompt prompt) const {
    return jobPromptTexts(prompt, w_.job_->bit());
}

void TForm1::WindowJobHost::showPrompt(JobPrompt prompt) {
    const PromptTexts t = promptTexts(prompt);
    w_.ShowStatus1(clWhite, clBlue, t.instruction);
    w_.ShowConfirmationPrompt(t.click);
}

void TForm1::WindowJobHost::waitForConfirmation(JobPrompt prompt) {
    const PromptTexts t = promptTexts(prompt);
    w_.ShowStatus1(clWhite, clBlue, t.instruction);
    w_.WaitForConfirmation(t.click);
}

void TForm1::WindowJobHost::endPrompt() {
    w_.pnSTATUS2->setFrameColor(w_.pnSTATUS2->color());
}

void TForm1::WindowJobHost::showRunLamp(RunLamp lamp) {
    w_.pnRUN->setColor(runLampColor(lamp));
}

void TForm1::WindowJobHost::showPauseLamp(PauseLamp lamp) {
    w_.pnPAUSE->setColor(lamp == PauseLamp::Paused ? clYellow : clOrange);
}

// The red mark goes on the nominal place, where the operator looks; a hole
// not drilled loses it (its pixels back to the background) and is drawn by
// its flags. A pause requested during the move keeps its yellow until the
// hole is done.
void TForm1::WindowJobHost::showHole(HoleStep step, std::int32_t drill) {
    const TDrillPoint at = w_.DrillPoints[drill];
    TPanel& status2 = *w_.pnSTATUS2;
    switch (step) {
        case HoleStep::Moving:
            w_.MarkDrillPoint(mkCrossBox, clRed, at.X, at.Y);
            w_.ShowStatus2(clGreen, clLime, holeStepText(step, drill, w_.DrillCount));
            return;
        case HoleStep::Drilling:
            if (!w_.JobPaused) {
                status2.setFontColor(clLime);
                status2.setColor(clGreen);
            }
            return status2.setCaption(holeStepText(step, drill, w_.DrillCount));
        case HoleStep::NotDrilled:
            w_.MarkDrillPoint(mkBox, clOlive, at.X, at.Y);
            w_.MarkDrillPoint(mkCross, clOlive, at.X, at.Y);
            break;
        case HoleStep::Drilled:
            break;
    }
    w_.ShowDrillpoints();
}

void TForm1::WindowJobHost::showReferencePoint(Real x, Real y) {
    w_.MarkDrillPoint(mkBox, clWhite, x, y);
}

void TForm1::WindowJobHost::showAlignment(Real angleError, Real sizeError) {
    const LampColors lamp = sizeWarningColors(sizeError);
    w_.shSizeWarning->setBrushColor(lamp.fill);
    w_.shSizeWarning->setPenColor(lamp.outline);
    w_.lbAngleErr->setText(angleErrorCaption(angleError));
    w_.lbSizeerr->setText(sizeErrorCaption(sizeError));
}

// Size by size is the default: a board of several sizes drilled with one bit
// is a wrong board.
bool TForm1::WindowJobHost::offerBitByBit(const std::vector<BitChange>& sizes) {
    const BitByBitOffer offer = bitByBitOffer(sizes);
    return w_.dialogs.question(offer.question, offer.bitByBit, offer.allHoles,
                               Dialogs::Default::Yes);
}

// The size choice, the board and the list show the size that runs now.
void TForm1::WindowJobHost::showJobSize() {
    w_.ShowDrillSizeChoice();
    w_.ClearBoard();
    w_.ShowDrillpoints();
    if (w_.JobDrillSize != 0) w_.AddLog(QStringLiteral("Drill size: ") + w_.cbDrillSize->currentText());
    if (w_.IsLoadedDrill(w_.NextDrill)) w_.liNEXTDRILL->selectAndScrollToTop(w_.NextDrill - 1);
}

// Holes of other sizes left: an incomplete result, in the warning colours.
void TForm1::WindowJobHost::showSizeDone(Real size, int holesLeft, int sizesLeft, qint64 ms) {
    w_.ShowStatus1(clYellow, clRed, sizeDoneText(size, holesLeft, sizesLeft));
    w_.ShowStatus2(clWhite, clBlue, timeUsedText(ms));
}

void TForm1::WindowJobHost::resetMachine() {
    w_.WriteCOMport(QByteArray(1, kSoftReset));
}

}  // namespace qv
