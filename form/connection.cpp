// Connecting to the machine, bringing GRBL into a known state, and watching
// that its port is still there.

#include "form/unit2.h"
#include "job/job_engine.h"
#include "machine/grbl_protocol.h"

namespace qv {

bool TForm1::CNC_MachineInit(bool resetSent) {
    if (!channel_.bringUp(resetSent)) return false;
    controllerLocked_ = false;  // reset and "$X": the controller takes lines again
    return true;
}

void TForm1::CNC_Connect() {
    JobRunning = false;
    const auto showLamp = [this](TColor c) { pnCONNECTED->setColor(c); };
    if (CNCConnected) {
        link_.close();
        btCONNECT->setText(QStringLiteral("CONNECT"));
        CNCConnected = false;
        showLamp(clRed);
        ShowStatus2(
            clWhite, clBlue,
            QStringLiteral("Disconnected from Port ") + link_.device() + QLatin1Char(':'));
        CNC_JogDisable();
    } else {
        // Clicks that would start, end or reset a connection meanwhile are
        // refused: they would run nested inside its waits.
        const auto connecting = activities_.enter(Busy::Connecting);
        link_.setDevice(COMport);
        if (!OpenCOMport(COMport)) {
            // The system's reason follows the colon: a port that does not
            // exist, or one the operator may not open, wants different help.
            const QString reason = link_.openError();
            const QString failed = QStringLiteral("FAILED TO CONNECT ") + link_.device() +
                                   QLatin1Char(':') +
                                   (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
            ShowStatus2(clRed, clYellow, failed);
            AddLog(failed);
            if (reason == QLatin1String("Permission denied"))
                AddLog(QStringLiteral("Serial ports belong to the dialout group: "
                                      "sudo usermod -aG dialout $USER, then log in again"));
            showLamp(clRed);
            btCONNECT->setText(QStringLiteral("CONNECT"));
            CNC_JogDisable();
        } else {
            CNCConnected = true;
            ShowStatus2(
                clGreen, clWhite,
                QStringLiteral("Connected to Port ") + link_.device() + QLatin1Char(':'));
            btCONNECT->setText(QStringLiteral("CLOSE"));
            showLamp(clLime);
            const QList<QListWidgetItem*> same =
                liCOMPORT->findItems(link_.device(), Qt::MatchExactly);
            if (!same.isEmpty()) liCOMPORT->setCurrentItem(same.first());
            // Without the banner the connect ends as a silent controller,
            // also when the port watch closed the port during the exchange.
            // A port lost after the banner keeps the watch's "lost" row, and
            // the jog panel stays off (CNC_JogEnable needs a connection).
            if (CNC_MachineInit()) {
                CNC_JogEnable();
            } else {
                CNCConnected = false;
                link_.close();
                btCONNECT->setText(QStringLiteral("CONNECT"));
                ShowStatus2(clRed, clYellow, QStringLiteral("NO RESPONSE FROM GRBL-CNC"));
                showLamp(clOrange);
                CNC_JogDisable();
            }
        }
    }
    pnCONNECTED->repaintNow();
}

void TForm1::ListCOMPorts() {
    const QString list = link_.portNames();
    if (list.isEmpty()) return;  // an empty list never empties the box
    liCOMPORT->clear();
    // Every piece between commas is an entry, an empty one too; only the text
    // after the last comma is left out when it is empty.
    QStringList names = list.split(QLatin1Char(','));
    if (names.last().isEmpty()) names.removeLast();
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

// The port watch, every 2000 ms. Not connected it keeps the port list in step
// with the system; connected it checks that the machine's port is still
// there, so that an unplugged machine ends the connection and stops a job.
// With nothing else under way it also reads what the controller said
// unasked: an alarm or a restart shows even while nobody works the machine.
void TForm1::Timer1Timer() {
    if (!CNCConnected) {
        pnCONNECTED->setColor(clRed);
        pnCONNECTED->repaintNow();
        if (link_.portNames() != LastPortList) {
            ListCOMPorts();
            LastPortList = link_.portNames();
        }
    }
    if (CNCConnected) {
        const QStringList ports =
            link_.portNames().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The name must be listed exactly: ttyUSB1 is gone even while ttyUSB10
        // is listed. A port the serial layer closed after an error is gone too.
        if (ports.contains(link_.device()) && link_.isOpen()) {
            // Only outside every wait: a read inside one would take what the
            // waiting exchange is owed.
            if (activities_.idle() && !JobBusy())
                ReadCOMport();
            return;
        }
        CNC_ConnectionLost();
        ProcessEvents();
    }
}

void TForm1::CNC_ConnectionLost() {
    if (!CNCConnected) return;
    link_.close();
    CNCConnected = false;
    const QString lost =
        QStringLiteral("CONNECTION LOST TO CNC (") + link_.device() + QStringLiteral(":)");
    if (JobRunning) {
        JobRunning = false;
        JobStopped = true;
        job_->setStopReason(lost, portLostStopAdvice());
        AddLog(QStringLiteral("Job stopped: the connection to the machine was lost"));
    }
    ShowStatus2(clRed, clYellow, lost);
    pnCONNECTED->setColor(clRed);
    pnCONNECTED->repaintNow();
    btCONNECT->setText(QStringLiteral("CONNECT"));
    InterruptOperations();
    CNC_JogDisable();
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

}  // namespace qv
