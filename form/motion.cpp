// Where the machine is, whether it has finished, and absolute moves. GRBL is
// asked with its real-time status query "?"; "Idle" means nothing is pending.

#include "machine/grbl_protocol.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::GetMachinePos() {
    const StatusPosition pos = link_.machinePosition();
    if (pos.x) MachineX = *pos.x;
    if (pos.y) MachineY = *pos.y;
}

bool TForm1::CNC_WaitFinished() {
    lastWait_ = WaitEnd::Stopped;
    if (JobStopped) return true;
    pnRUN->setColor(clYellow);
    lastWait_ = link_.waitIdle().end;
    pnRUN->setColor(JobRunning ? clLime : clGreen);
    // Ended by an alarm or a lost port, or still going at the limit, the
    // machine was not seen to finish.
    return lastWait_ == WaitEnd::Idle || lastWait_ == WaitEnd::Stopped;
}

bool TForm1::CNC_MoveTo(Real x, Real y) {
    const int resets = link_.resets();
    const int alarms = link_.alarms();
    const QString line = moveCommand(XYspeed, x, y);
    // A continuous jog's moves are judged by their own answers, however late:
    // an "ok" credited to the next move would leave PosX/PosY behind the machine.
    if (!(JogContinuous ? CNC_SendCommandAwaitAnswer(line) : CNC_SendCommand(line))) return false;
    // A continuous jog streams its moves without waiting for the machine.
    if (!JogContinuous) CNC_WaitFinished();
    ProcessEvents();
    // An alarm (a limit switch) or a lost port meanwhile: the machine stopped
    // short of the target, where nobody knows.
    if (link_.alarms() != alarms || LinkGone()) return false;
    // A STOP meanwhile reset the controller: the move ended wherever the
    // machine stood, and the re-initialisation has taken that position.
    // Claiming the target would make the next jog step jump by the rest of
    // the interrupted move.
    if (link_.resets() != resets) return false;
    PosX = x;
    PosY = y;
    return true;
}

}  // namespace qv
