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
    if (WaitsEnd()) return true;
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
    const int epoch = link_.interrupts();
    const QString line = moveCommand(XYspeed, x, y);
    if (!CNC_SendCommand(line)) return false;
    // A continuous jog streams its moves without waiting for the machine. A
    // machine never seen standing after the move is somewhere on its way:
    // the position is unknown until it is read again.
    if (!JogContinuous && !CNC_WaitFinished()) {
        if (lastWait_ == WaitEnd::TimedOut) positionKnown_ = false;
        return false;
    }
    ProcessEvents();
    // An alarm (a limit switch) or a lost port meanwhile: the machine stopped
    // short of the target, where nobody knows.
    if (link_.alarms() != alarms || LinkGone()) return false;
    // A STOP meanwhile reset the controller: the move ended wherever the
    // machine stood, and the re-initialisation has taken that position.
    // Claiming the target would make the next jog step jump by the rest of
    // the interrupted move.
    if (link_.resets() != resets || Interrupted(epoch)) return false;
    PosX = x;
    PosY = y;
    return true;
}

}  // namespace qv
