// RUN, PAUSE and STOP. A job runs inside RUN's click; PAUSE and STOP are
// handled inside the job's waits and reach it only through the job flags.

#include "machine/grbl_protocol.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::btRunJobClick() {
    if (JobRunning) return;
    // A stopped job unwinds after STOP has cleared JobRunning, and STOP's own
    // reset sequence takes seconds: releasing under either would clear
    // JobStopped while the old job still tests it. Nor may a job start inside
    // the waits of a connection being made.
    if (jobActive_ || stopping_ || Connecting) return;
    if (JobStopped) {
        JobStopped = false;
        Delay(200);
        ProcessEvents();
        ShowStatus1(clYellow, clRed, QStringLiteral("CNC released after STOP"));
        ShowStatus2(clYellow, clRed, QStringLiteral("Check Machine-Status!"));
        btRunJob->setText(QStringLiteral("RUN"));
        pnRUN->setColor(clGreen);
        CNC_JogEnable();
        return;
    }
    if (!CNCConnected || DrillFileName.isEmpty()) return;
    jobActive_ = true;
    jobStopReason_.clear();
    CNC_MachineInit();
    JobPaused = false;
    JobStopped = false;
    JobRunning = true;
    CNC_RunJob();
    JobRunning = false;
    jobActive_ = false;
    // The job's last texts (a prompt shown while it unwound) must not hide
    // why the machine stopped it; nor may the RUN panel still look busy.
    if (!jobStopReason_.isEmpty()) {
        ShowStatus2(clRed, clYellow, jobStopReason_);
        pnRUN->setColor(clGreen);
    }
}

void TForm1::StopJobBecause(const QString& reason) {
    JobRunning = false;
    JobStopped = true;
    jobStopReason_ = reason;
    ShowStatus2(clRed, clYellow, reason);
}

void TForm1::btPAUSEClick() {
    ProcessEvents();
    if (!JobRunning) return;
    if (JobPaused) {
        CNC_JogDisable();
        btPAUSE->setText(QStringLiteral("PAUSE"));
        pnPAUSE->setColor(clOrange);
        pnPAUSE->repaintNow();
        ShowStatus2(clWhite, clBlack, QStringLiteral("CNC CONTINUES DRILLING"), true);
        CNC_SendCommand(QStringLiteral("M3"));  // at the speed the spindle last had
        JobPaused = false;
    } else {
        CNC_JogEnable();  // the operator may jog while the job is paused
        pnSTATUS2->setColor(clYellow);
        pnSTATUS2->setFontColor(clBlack);
        btPAUSE->setText(QStringLiteral("CONTINUE"));
        pnPAUSE->setColor(clYellow);
        pnPAUSE->repaintNow();
        pnSTATUS2->setCaption(QStringLiteral("CNC STOPPS WITH NEXT DRILL"));
        JobPaused = true;
    }
    Delay(10);
    ProcessEvents();
}

void TForm1::btSTOPClick() {
    if (!JobRunning) {
        // No job, but the machine may still be moving a long jog step or
        // turning the spindle: the emergency button stops it all the same,
        // and leaves the job's state alone.
        // Not while a job starts (RUN's own reset) or a stopped job unwinds:
        // a second reset and re-initialisation would nest inside the first.
        if (!CNCConnected || Connecting || stopping_ || jobActive_) return;
        WriteCOMport(QByteArray(1, kSoftReset));
        stopping_ = true;
        CNC_MachineInit();
        stopping_ = false;
        // The reset stopped the spindle; the spindle button must not say otherwise.
        if (btJOGDrillMotor->brushColor() == clYellow) btJOGDrillMotor->setBrushColor(clWhite);
        return;
    }
    WriteCOMport(QByteArray(1, kSoftReset));
    JobStopped = true;
    JobRunning = false;
    stopping_ = true;
    Delay(200);
    ProcessEvents();
    ShowStatus1(clRed, clYellow, QStringLiteral("<<<<< USER BREAK! >>>>>"));
    ShowStatus2(clRed, clYellow, QStringLiteral("<<<<< CNC STOPPED >>>>>"));
    Delay(2000);
    CNC_MachineInit();
    Delay(1000);
    btPAUSE->setText(QStringLiteral("PAUSE"));
    pnPAUSE->setColor(clOrange);
    btRunJob->setText(QStringLiteral("RELEASE"));
    pnRUN->setColor(clGreen);
    stopping_ = false;
}

}  // namespace qv
