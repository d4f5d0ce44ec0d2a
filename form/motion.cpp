// Where the machine is, whether it has finished, and absolute moves. GRBL is
// asked with its real-time status query "?"; "Idle" means nothing is pending.

#include "machine/grbl_protocol.h"
#include "ui/unit2.h"

namespace qv {

namespace {
constexpr int kPositionPolls = 50;  // of 200 ms each: at least 10 s
constexpr int kIdlePolls = 300;     // of 100 ms each: at least 30 s
}  // namespace

// Status queries, each followed by a wait of `waitMs`, until an answer holds
// "Idle", `limit` polls were made or STOP came (the first poll is always
// made). A controller in alarm never becomes idle, and a closed port never
// answers: either ends the polls too. Returns the number of polls; `answer`
// is the last answer.
int TForm1::PollStatus(int waitMs, int limit, QString& answer) {
    int counter = 0;
    do {
        WriteCOMport(QByteArray(1, kStatusQuery));
        Delay(waitMs);
        answer = ReadCOMport();
        ++counter;
    } while (!answer.contains(QLatin1String("Idle")) && counter < limit && !JobStopped &&
             !LinkGone() && !alarmIn(answer));
    return counter;
}

void TForm1::GetMachinePos() {
    QString answer;
    // The poll count alone decides: at the limit nothing is stored.
    if (PollStatus(200, kPositionPolls, answer) >= kPositionPolls) return;
    const StatusPosition pos = parseStatusPosition(answer);
    if (pos.x) MachineX = *pos.x;
    if (pos.y) MachineY = *pos.y;
}

bool TForm1::CNC_WaitFinished() {
    lastWait_ = WaitEnd::Stopped;
    if (JobStopped) return true;
    pnRUN->setColor(clYellow);
    QString answer;
    const int counter = PollStatus(100, kIdlePolls, answer);
    pnRUN->setColor(JobRunning ? clLime : clGreen);
    if (LinkGone())
        lastWait_ = WaitEnd::LinkGone;
    else if (alarmIn(answer))
        lastWait_ = WaitEnd::Alarm;
    else if (counter >= kIdlePolls)
        lastWait_ = WaitEnd::TimedOut;
    else if (answer.contains(QLatin1String("Idle")))
        lastWait_ = WaitEnd::Idle;
    // Ended by an alarm or a lost port, the machine was not seen to finish.
    if (lastWait_ == WaitEnd::Alarm || lastWait_ == WaitEnd::LinkGone) return false;
    return counter < kIdlePolls;
}

bool TForm1::CNC_MoveTo(Real x, Real y) {
    const int resets = machineResets_;
    const int alarms = machineAlarms_;
    const QString line = moveCommand(XYspeed, x, y);
    // A continuous jog's moves are judged by their own answers, however late:
    // an "ok" credited to the next move would leave PosX/PosY behind the machine.
    if (!(JogContinuous ? CNC_SendCommandAwaitAnswer(line) : CNC_SendCommand(line))) return false;
    // A continuous jog streams its moves without waiting for the machine.
    if (!JogContinuous) CNC_WaitFinished();
    ProcessEvents();
    // An alarm (a limit switch) or a lost port meanwhile: the machine stopped
    // short of the target, where nobody knows.
    if (machineAlarms_ != alarms || LinkGone()) return false;
    // A STOP meanwhile reset the controller: the move ended wherever the
    // machine stood, and the re-initialisation has taken that position.
    // Claiming the target would make the next jog step jump by the rest of
    // the interrupted move.
    if (machineResets_ != resets) return false;
    PosX = x;
    PosY = y;
    return true;
}

}  // namespace qv
