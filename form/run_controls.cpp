// RUN, PAUSE and STOP. A job runs inside RUN's click; PAUSE and STOP are
// handled inside the job's waits. The job engine starts, stops and releases
// the job (job/job_engine.h); PAUSE reaches it only through the job flags.

#include "form/unit2.h"
#include "job/job_engine.h"
#include "machine/grbl_protocol.h"

namespace qv {

// RUN starts a job, or releases a stopped one (the button says RELEASE).
void TForm1::btRunJobClick() {
    if (!MayStart(JobStopped ? Operation::Release : Operation::Run)) return;
    if (JobStopped)
        job_->release();
    else
        job_->start();
}

void TForm1::ShowJobStopped() {
    job_->showStopped();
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
    job_->stopByOperator();
}

}  // namespace qv
