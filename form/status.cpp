// The operator's feedback: the two status panels, the log, the waits that keep
// the window alive while the machine works, and the jog-panel switch.

#include <QCoreApplication>
#include <QRegularExpression>

#include "form/unit2.h"

namespace qv {

void TForm1::ShowStatus1(TColor background, TColor textColor, const QString& text) {
    showStatus(*pnSTATUS1, background, textColor, text);
}

void TForm1::ShowStatus2(TColor background, TColor textColor, const QString& text, bool keepFrame) {
    showStatusFramed(*pnSTATUS2, background, textColor, text, keepFrame);
}

void TForm1::ShowConfirmationPrompt(const QString& prompt) {
    pnSTATUS2->setColor(clSilver);
    pnSTATUS2->setFontColor(clBlack);
    pnSTATUS2->setCaption(prompt);
    pnSTATUS2->setFrameColor(clYellow);
    UserConfirmed = false;
}

void TForm1::WaitForConfirmation(const QString& prompt) {
    ShowConfirmationPrompt(prompt);
    do {
        Delay(10);
        ProcessEvents();
    } while (!UserConfirmed && !JobStopped);
    pnSTATUS2->setFrameColor(pnSTATUS2->color());
}

// The confirmation click. Outside a prompt it still turns the text white and
// sets the flag; the next prompt clears the flag before it waits.
void TForm1::pnSTATUS2Click() {
    if (!UserConfirmed) pnSTATUS2->setFontColor(clWhite);
    UserConfirmed = true;
}

void TForm1::AddLog(const QString& line) {
    // A text with line ends of its own (the controller's banner) becomes
    // several log lines, whichever line ends it uses.
    QString text = line;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->appendPlainText(text);
}

void TForm1::ClearLog() {
    Memo1->clear();
}

QStringList TForm1::LogLines() const {
    if (Memo1->document()->isEmpty()) return {};
    return Memo1->toPlainText().split(QLatin1Char('\n'));
}

// Waits in 10 ms steps, running the window's events after each, so that the
// operator's clicks and the port watch are served while the machine works.
// The time is counted in nominal steps, not read from a clock.
void TForm1::Delay(int ms) {
    const auto waiting = activities_.enter(Busy::Wait);
    clock.startWait();
    for (int counter = 0; counter < ms; counter += 10) {
        clock.sleepMs(10);
        ProcessEvents();
    }
}

void TForm1::ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Usable only while connected to a controller that takes lines: after a port
// lost during a job, right after the banner, or while an alarm locks the
// controller, white arrows would look ready and do nothing.
void TForm1::CNC_JogEnable() {
    const TColor fill = connection_->takesLines() ? clWhite : clForm;
    for (TShape* s :
         {btJOG_ZUP, btJOG_ZDN, btJOG_YUP, btJOG_YDN, btJOG_XUP, btJOG_XDN, btJOGDrillMotor})
        s->setBrushColor(fill);
    ProcessEvents();
}

void TForm1::CNC_JogDisable() {
    for (TShape* s :
         {btJOG_ZUP, btJOG_ZDN, btJOG_YUP, btJOG_YDN, btJOG_XUP, btJOG_XDN, btJOGDrillMotor})
        s->setBrushColor(clForm);
    ProcessEvents();
}

}  // namespace qv
