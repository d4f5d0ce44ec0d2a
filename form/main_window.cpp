// Start-up, EXIT, FILE and the Auto-Correction box.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <optional>

#include "core/last_folder.h"
#include "form/unit2.h"

namespace qv {

namespace {

// The farewell on the two status panels.
const QString kFarewell1 = QStringLiteral("Program Exit by User");
const QString kFarewell2 = QStringLiteral("GOOD BYE!");

// A status panel as it was, to be shown again when the program goes on.
struct PanelLook {
    TPanel* panel;
    TColor color, fontColor;
    QString caption;
    std::optional<TColor> frame;
};

PanelLook lookOf(TPanel* p) {
    return PanelLook{p, p->color(), p->fontColor(), p->caption(), p->frameColor()};
}

// The panel as it was, unless something replaced `farewell` on it meanwhile.
void showAgainUnlessReplaced(const PanelLook& look, const QString& farewell) {
    if (look.panel->caption() != farewell) return;
    look.panel->setColor(look.color);
    look.panel->setFontColor(look.fontColor);
    look.panel->setCaption(look.caption);
    look.panel->setFrameColor(look.frame.value_or(look.color));
}

}  // namespace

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
    connection_->setDevice(COMport);
    ListCOMPorts();
    lbSizeerr->setText(QString());
    lbAngleErr->setText(QString());
    // The configured port must be listed under exactly its name: a machine on
    // ttyUSB1 is not present because ttyUSB10 is.
    if (connection_->portListed()) CNC_Connect();
}

void TForm1::btEXITClick() {
    // Not twice at once: a second click or a desktop close that arrives while
    // EXIT waits or asks is this same EXIT.
    if (!MayStart(Operation::Exit)) return;
    const auto exit = activities_.enter(Busy::Exit);
    Delay(100);
    ProcessEvents();
    // Not behind a running job, and not while a connection is being made.
    if (!MayStart(Operation::Leave)) {
        LogLeaveRefused();
        return;
    }
    const PanelLook before1 = lookOf(pnSTATUS1);
    const PanelLook before2 = lookOf(pnSTATUS2);
    ShowStatus1(clWhite, clBlue, kFarewell1);
    ShowStatus2(clWhite, clBlue, kFarewell2);
    ProcessEvents();
    Delay(500);
    if (!MayStart(Operation::Leave)) {  // something started while we waited
        LogLeaveRefused();
        return;
    }
    if (!SaveSettings()) {
        // Not saved, and the operator chose to stay (he was shown why): the
        // program goes on, so the farewell goes where nothing replaced it.
        showAgainUnlessReplaced(before1, kFarewell1);
        showAgainUnlessReplaced(before2, kFarewell2);
        return;
    }
    activities_.enterForGood(Busy::Closing);
    close();
    QCoreApplication::quit();
}

void TForm1::btFILEClick() {
    if (!MayStart(Operation::File)) return;
    const QString workFolder = QDir::currentPath();
    const QString fileName = dialogs.openFile(
        OpenDialogFilter, fileDialogFolder(DrillFileName, readLastFolder(workFolder)));
    // The dialog runs its own event loop: a job may have started meanwhile.
    if (fileName.isEmpty() || !MayStart(Operation::File)) return;
    // Where the operator keeps his boards, for the dialog after a restart.
    // Not kept (a full disk, a folder that cannot be written), the dialog
    // opens in the home folder next time: nothing else depends on it.
    writeLastFolder(workFolder, QFileInfo(fileName).absolutePath());
    LoadFile(fileName);
}

void TForm1::cbAutoCorrectChange() {
    AutoCorrect = cbAutoCorrect->isChecked();
}

}  // namespace qv
