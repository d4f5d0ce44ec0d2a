// Start-up, EXIT, FILE and the Auto-Correction box.

#include <QCoreApplication>

#include "machine/serial_port.h"
#include "ui/unit2.h"

namespace qv {

// The start-up sequence, at the first activation of the window only: later
// activations (after the file dialog, after the operator comes back from
// another program) must neither reset the drills nor touch the connection.
void TForm1::FormActivate() {
    if (activated_) return;
    activated_ = true;
    HoverDrill = 0;
    DrillCount = 0;
    NextDrill = 1;
    JogStep = 0.1L;
    AutoCorrect = cbAutoCorrect->isChecked();
    Platine->clear(clOlive);
    CNC_JogDisable();
    LoadSettings();
    LazSerial1.setDevice(COMport);
    ListCOMPorts();
    lbSizeerr->setText(QString());
    lbAngleErr->setText(QString());
    const QStringList ports = LazSerial1.portNames().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The configured port must be listed under exactly its name: a machine on
    // ttyUSB1 is not present because ttyUSB10 is.
    if (ports.contains(LazSerial1.device())) CNC_Connect();
}

void TForm1::btEXITClick() {
    Delay(100);
    ProcessEvents();
    // Not behind a running job, and not while a connection is being made.
    if (JobBusy() || Connecting || exiting_) return;
    ShowStatus1(clWhite, clBlue, QStringLiteral("Program Exit by User"));
    ShowStatus2(clWhite, clBlue, QStringLiteral("GOOD BYE!"));
    ProcessEvents();
    Delay(500);
    if (JobBusy() || Connecting || exiting_) return;  // something started while we waited
    if (!SaveSettings()) return;                      // the window stays open; the error was shown
    exiting_ = true;
    close();
    QCoreApplication::quit();
}

void TForm1::btFILEClick() {
    if (JobBusy()) return;
    const QString fileName = dialogs.openFile(OpenDialogFilter);
    // The dialog runs its own event loop: a job may have started meanwhile.
    if (fileName.isEmpty() || JobBusy()) return;
    LoadFile(fileName);
}

void TForm1::cbAutoCorrectChange() {
    AutoCorrect = cbAutoCorrect->isChecked();
}

}  // namespace qv
