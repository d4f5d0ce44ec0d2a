// RUN, PAUSE and STOP. A job runs inside RUN's click; PAUSE and STOP are
// handled inside the job's waits and reach it only through the job flags.

#include "form/unit2.h"
#include "job/job_display.h"
#include "job/job_engine.h"
#include "machine/grbl_protocol.h"

namespace qv {

void TForm1::btRunJobClick() {
    if (JobStopped) {
        if (!MayStart(Operation::Release)) return;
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
    if (!MayStart(Operation::Run)) return;
    {
        // A jog step, Z step or spindle switch waiting underneath gives way:
        // the job's reset stops the machine, and the job's prompts need the
        // jog panel free.
        InterruptOperations();
        const auto job = activities_.enter(Busy::Job);
        job_->reset();
        CNC_MachineInit();
        JobPaused = false;
        JobStopped = false;
        JobRunning = true;
        CNC_RunJob();
        JobRunning = false;
    }
    if (!job_->stopReason().isEmpty()) ShowJobStopped();
}

// The job's last texts (a prompt shown while it unwound) must not hide why
// the machine stopped it; nor may the RUN panel still look busy, or the RUN
// button hide that its next click releases the stop.
void TForm1::ShowJobStopped() {
    ShowStatus1(clRed, clYellow, QStringLiteral("<<<<< JOB STOPPED >>>>>"));
    ShowStatus2(clRed, clYellow, job_->stopReason());
    pnRUN->setColor(clGreen);
    btRunJob->setText(QStringLiteral("RELEASE"));
    btPAUSE->setText(QStringLiteral("PAUSE"));
    pnPAUSE->setColor(clOrange);
    // The log's last line says what the operator does next.
    if (!job_->stopAdvice().isEmpty()) AddLog(job_->stopAdvice());
}

void TForm1::btPAUSEClick() {
    ProcessEvents();
    if (!MayStart(Operation::Pause)) return;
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
        if (!MayStart(Operation::StopIdle)) return;
        connection_->resetIdle();
        return;
    }
    WriteCOMport(QByteArray(1, kSoftReset));
    InterruptOperations();
    // The panel takes no press until the operator has released the stop.
    CNC_JogDisable();
    JobStopped = true;
    JobRunning = false;
    const auto stopping = activities_.enter(Busy::Stopping);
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
}

}  // namespace qv
