// Where the machine is, whether it has finished, and absolute moves. GRBL is
// asked with its real-time status query "?"; "Idle" means nothing is pending.

#include "machine/grbl_protocol.h"
#include "ui/unit2.h"

namespace qv {

namespace {
constexpr int kPositionPolls = 50;   // of 200 ms each: at least 10 s
constexpr int kIdlePolls = 300;      // of 100 ms each: at least 30 s
}  // namespace

void TForm1::GetMachinePos() {
    int counter = 0;
    QString answer;
    do {
        WriteCOMport(QByteArray(1, kStatusQuery));
        Delay(200);
        answer = ReadCOMport();
        ++counter;
    } while (!answer.contains(QLatin1String("Idle")) && counter < kPositionPolls && !JobStopped);
    // The poll count alone decides: at the limit nothing is stored.
    if (counter >= kPositionPolls) return;
    const StatusPosition pos = parseStatusPosition(answer);
    if (pos.x) MachineX = *pos.x;
    if (pos.y) MachineY = *pos.y;
}

bool TForm1::CNC_WaitFinished() {
    if (JobStopped) return true;
    pnRUN->setColor(clYellow);
    int counter = 0;
    QString answer;
    do {
        WriteCOMport(QByteArray(1, kStatusQuery));
        Delay(100);
        answer = ReadCOMport();
        ++counter;
    } while (!answer.contains(QLatin1String("Idle")) && counter < kIdlePolls && !JobStopped);
    pnRUN->setColor(JobRunning ? clLime : clGreen);
    return counter < kIdlePolls;
}

bool TForm1::CNC_MoveTo(Real x, Real y) {
    if (!CNC_SendCommand(moveCommand(XYspeed, x, y))) return false;
    // A continuous jog streams its moves without waiting for the machine.
    if (!JogContinuous) CNC_WaitFinished();
    ProcessEvents();
    PosX = x;
    PosY = y;
    return true;
}

}  // namespace qv
