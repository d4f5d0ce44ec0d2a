// Connecting to the machine, bringing GRBL into a known state, and watching
// that its port is still there: the connection engine's (machine/connection.h)
// members of the window, and how the window shows what it reports.

#include "form/connection_host.h"
#include "job/job_display.h"
#include "job/job_engine.h"

namespace qv {

namespace {

QString connectedCaption(const QString& device) {
    return QStringLiteral("Connected to Port ") + device + QLatin1Char(':');
}

QString lostCaption(const QString& device) {
    return QStringLiteral("CONNECTION LOST TO CNC (") + device + QStringLiteral(":)");
}

}  // namespace

void TForm1::CreateConnection() {
    connectionHost_ = std::make_unique<WindowConnectionHost>(*this);
    connection_ =
        std::make_unique<Connection>(link_, channel_, *this, activities_, *connectionHost_);
}

bool TForm1::CNC_MachineInit(bool resetSent) {
    return connection_->bringUp(resetSent);
}

void TForm1::CNC_Connect() {
    connection_->connectOrClose();
    pnCONNECTED->repaintNow();
}

void TForm1::ListCOMPorts() {
    const QStringList names = portListEntries(connection_->portNames());
    if (names.isEmpty()) return;  // an empty list never empties the box
    liCOMPORT->clear();
    for (const QString& name : names) {
        // The list is narrow: a long name shows shortened in the middle, and
        // whole in its tooltip.
        auto* item = new QListWidgetItem(name);
        item->setToolTip(name);
        liCOMPORT->addItem(item);
    }
    const QList<QListWidgetItem*> same = liCOMPORT->findItems(COMport, Qt::MatchExactly);
    if (same.isEmpty()) {
        liCOMPORT->setCurrentRow(-1);
        liCOMPORT->clearSelection();
    } else {
        liCOMPORT->setCurrentItem(same.first());
    }
}

// The port watch, every 2000 ms.
void TForm1::Timer1Timer() {
    connection_->watch();
}

void TForm1::CNC_ConnectionLost() {
    connection_->lost();
}

void TForm1::liCOMPORTClick() {
    if (!MayStart(Operation::PortChoice)) return;
    COMport = liCOMPORT->selectedText();
}

void TForm1::btCONNECTClick() {
    if (!MayStart(Operation::Connect)) return;
    ListCOMPorts();
    CNC_Connect();
}

// ---- What the connection reports --------------------------------------------

void TForm1::WindowConnectionHost::showDisconnected(TColor lamp) {
    w_.pnCONNECTED->setColor(lamp);
    w_.btCONNECT->setText(QStringLiteral("CONNECT"));
}

void TForm1::WindowConnectionHost::closed(const QString& device) {
    showDisconnected(clRed);
    w_.ShowStatus2(clWhite, clBlue,
                   QStringLiteral("Disconnected from Port ") + device + QLatin1Char(':'));
}

// The system's reason follows the colon: a port that does not exist, or one
// the operator may not open, wants different help.
void TForm1::WindowConnectionHost::openFailed(const QString& device, const QString& reason) {
    const QString failed = QStringLiteral("FAILED TO CONNECT ") + device + QLatin1Char(':') +
                           (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
    w_.ShowStatus2(clRed, clYellow, failed);
    w_.AddLog(failed);
    if (reason == QLatin1String("Permission denied"))
        w_.AddLog(
            QStringLiteral("Serial ports belong to the dialout group: "
                           "sudo usermod -aG dialout $USER, then log in again"));
    showDisconnected(clRed);
}

void TForm1::WindowConnectionHost::opened(const QString& device) {
    w_.ShowStatus2(clGreen, clWhite, connectedCaption(device));
    w_.btCONNECT->setText(QStringLiteral("CLOSE"));
    w_.pnCONNECTED->setColor(clLime);
    const QList<QListWidgetItem*> same = w_.liCOMPORT->findItems(device, Qt::MatchExactly);
    if (!same.isEmpty()) w_.liCOMPORT->setCurrentItem(same.first());
}

void TForm1::WindowConnectionHost::noResponse() {
    w_.ShowStatus2(clRed, clYellow, QStringLiteral("NO RESPONSE FROM GRBL-CNC"));
    showDisconnected(clOrange);
}

void TForm1::WindowConnectionHost::notConnected() {
    w_.pnCONNECTED->setColor(clRed);
    w_.pnCONNECTED->repaintNow();
}

void TForm1::WindowConnectionHost::lost(const QString& device) {
    w_.ShowStatus2(clRed, clYellow, lostCaption(device));
    showDisconnected(clRed);
    w_.pnCONNECTED->repaintNow();
}

void TForm1::WindowConnectionHost::alarmed(const QString& alarm) {
    w_.ShowStatus2(clRed, clYellow, QStringLiteral("CNC ALARM: ") + alarm);
    w_.AddLog(QStringLiteral("CNC ALARM: ") + alarm +
              QStringLiteral(" - STOP or RUN resets the machine"));
}

void TForm1::WindowConnectionHost::restarted(const QString& banner, bool outsideJob) {
    w_.AddLog(banner);
    w_.AddLog(QStringLiteral("CNC restarted by itself: its work position is lost"));
    if (outsideJob) w_.ShowStatus2(clRed, clYellow, QStringLiteral("CONTROLLER RESTARTED"));
}

void TForm1::WindowConnectionHost::noProgress() {
    w_.ShowStatus2(clYellow, clRed, QStringLiteral("CNC DOES NOT MOVE - WAITING"), true);
    w_.AddLog(QStringLiteral("CNC reports it is busy but does not move"));
}

void TForm1::WindowConnectionHost::unlocked(const QString& device) {
    w_.ShowStatus2(clGreen, clWhite, connectedCaption(device));
}

// The spindle button shows the spindle on in yellow.
void TForm1::WindowConnectionHost::spindleStopped() {
    if (w_.btJOGDrillMotor->brushColor() == clYellow) w_.btJOGDrillMotor->setBrushColor(clWhite);
}

// The job hears why it stops; the panels show it as the job unwinds.
void TForm1::WindowConnectionHost::stopJob(MachineStop why, const QString& detail) {
    switch (why) {
        case MachineStop::PortLost:
            w_.job_->setStopReason(lostCaption(detail), portLostStopAdvice());
            w_.AddLog(QStringLiteral("Job stopped: the connection to the machine was lost"));
            break;
        case MachineStop::Alarm:
            w_.AddLog(QStringLiteral("CNC ALARM: ") + detail);
            w_.StopJobBecause(QStringLiteral("CNC ALARM: ") + detail, alarmStopAdvice());
            break;
        case MachineStop::Restarted:
            w_.StopJob(JobStop::Restarted);
            break;
    }
}

}  // namespace qv
