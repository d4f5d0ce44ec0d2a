// The window's side of the job: the members the operator's actions call,
// each a short call into the job engine (job/job_engine.h) or the command
// channel (machine/command_channel.h), and the engine's host, which shows
// what the job does on the window's panels, board and list.

#include "form/job_colors.h"
#include "form/job_host.h"

namespace qv {

CommandChannel::Host TForm1::ChannelHost() {
    return {
        [this](const QString& line) { AddLog(line); },
        [this](bool waiting) { pnRUN->setColor(runLampColor(runLampFor(waiting, JobRunning))); },
        [this] { return WaitsEnd(); },
        [this] { ProcessEvents(); },
    };
}

void TForm1::CreateJobEngine() {
    jobHost_ = std::make_unique<WindowJobHost>(*this);
    job_ = std::make_unique<JobEngine>(*this, channel_, clock, activities_, *jobHost_);
}

void TForm1::CNC_RunJob() {
    job_->run();
}
void TForm1::CNC_DrillAll() {
    job_->drillAll();
}
void TForm1::CNC_WaitToContinue() {
    job_->waitToContinue();
}
void TForm1::StopJobBecause(const QString& reason, const QString& advice) {
    job_->stopBecause(reason, advice);
}
void TForm1::StopJob(JobStop why, int drill) {
    job_->stop(why, drill);
}

void TForm1::FindDoubleDrills() {
    job_->findDoubleDrills();
}
bool TForm1::FindRef2Point() {
    return job_->findRef2Point();
}
Real TForm1::CalcAngleError() {
    return job_->calcAngleError();
}
Real TForm1::CalcSizeError() {
    return job_->calcSizeError();
}
TDrillPoint TForm1::CorrectDrillPoint(TDrillPoint point) {
    return job_->correctDrillPoint(point);
}

// Where the machine is, whether it has finished, and absolute moves.
void TForm1::GetMachinePos() {
    channel_.readMachinePosition();
}
bool TForm1::CNC_WaitFinished() {
    return channel_.waitFinished();
}
bool TForm1::CNC_MoveTo(Real x, Real y) {
    return channel_.moveTo(x, y);
}

}  // namespace qv
