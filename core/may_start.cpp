#include "core/may_start.h"

namespace qv {

Activity activityNow(const Activities& busy, const State& state) {
    Activity now;
    now.connected = state.CNCConnected;
    now.connecting = busy.running(Busy::Connecting);
    now.jobRunning = state.JobRunning;
    now.jobActive = busy.running(Busy::Job);
    now.stopping = busy.running(Busy::Stopping);
    now.jobStopped = state.JobStopped;
    now.haveFile = !state.DrillFileName.isEmpty();
    now.exitRunning = busy.running(Busy::Exit);
    now.exiting = busy.running(Busy::Closing);
    return now;
}

bool startAllowed(Operation operation, const Activity& now) {
    switch (operation) {
        // Not under a job, a stopped job that unwinds, STOP's reset or a
        // connection being made: RUN's own reset and job would nest in their
        // waits. A job needs the machine and a drill file.
        case Operation::Run:
            return !now.jobStopped && !now.jobBusy() && !now.connecting && now.connected &&
                   now.haveFile;
        // Releasing under a job that still unwinds would clear the stop it
        // still tests.
        case Operation::Release:
            return now.jobStopped && !now.jobBusy() && !now.connecting;
        // Only a running job pauses.
        case Operation::Pause:
            return now.jobRunning;
        // STOP without a job still stops a long jog step or the spindle, but
        // not while a job starts or unwinds, nor inside a connection being
        // made or another STOP: a second reset would nest inside the first.
        case Operation::StopIdle:
            return !now.jobRunning && now.connected && !now.connecting && !now.stopping &&
                   !now.jobActive;
        // A second CONNECT would run nested in the first one's waits and pull
        // the port from under it; a job needs its port.
        case Operation::Connect:
            return !now.jobBusy() && !now.connecting;
        // The port may be chosen whenever no job uses it.
        case Operation::PortChoice:
            return !now.jobBusy();
        // A new drill file would replace the table a job drills from.
        case Operation::File:
            return !now.jobBusy();
        // A second EXIT while EXIT waits or asks is the same one.
        case Operation::Exit:
            return !now.exitRunning;
        // The program may end only with no job behind it (the spindle would
        // turn on), no connection being made, and not twice.
        case Operation::Leave:
            return !now.jobBusy() && !now.connecting && !now.exiting;
        // The desktop's close leaves as EXIT does, never behind a job.
        case Operation::DesktopClose:
            return !now.jobBusy();
        // The jog panel works wherever the machine is the operator's: not
        // while a connection is being made, while STOP resets the machine, or
        // while a stopped job still unwinds (its waits are ending). A press
        // while another jog-panel operation runs is allowed here: it is kept
        // and carried out once that one has ended (never nested in its waits).
        case Operation::JogXY:
        case Operation::JogZ:
        case Operation::Spindle:
            return now.connected && !now.connecting && !now.stopping &&
                   !(now.jobStopped && now.jobActive);
    }
    return false;
}

}  // namespace qv
