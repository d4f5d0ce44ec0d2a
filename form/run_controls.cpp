// RUN, PAUSE and STOP. A job runs inside RUN's click; PAUSE and STOP are
// handled inside the job's waits. The job engine starts, pauses, stops and
// releases the job (job/job_engine.h).

#include "form/unit2.h"
#include "job/job_engine.h"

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

// The job engine decides what PAUSE and CONTINUE do (JobEngine::pauseOrContinue).
void TForm1::btPAUSEClick() {
    ProcessEvents();
    if (!MayStart(Operation::Pause)) return;
    job_->pauseOrContinue();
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
