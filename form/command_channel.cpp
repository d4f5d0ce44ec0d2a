// The command channel: one line at a time to the controller, a fixed 100 ms
// wait while the window stays alive, then whatever has arrived is the answer.

#include "machine/grbl_protocol.h"
#include "machine/serial_port.h"
#include "ui/unit2.h"

namespace qv {

bool TForm1::OpenCOMport(const QString& device) {
    if (!CNCConnected) {
        LazSerial1.setDevice(device);
        LazSerial1.setFlowControlNone();
        LazSerial1.open();  // a failure shows as an inactive port; Connect reports it
    }
    return LazSerial1.active();
}

QString TForm1::ReadCOMport() {
    if (!CNCConnected) return QString();
    QString answer = QString::fromLatin1(LazSerial1.read());
    CNC_NoteAlarm(answer);
    // Answers to lines sent before this read, still waiting below it, go to
    // them.
    for (PendingAnswer* pending : pendingAnswers_) {
        if (pending->answered) continue;
        const EarlierAnswer earlier = takeEarlierAnswer(answer);
        if (earlier.kind == EarlierAnswer::None) break;
        if (earlier.kind == EarlierAnswer::Reset) {
            for (PendingAnswer* p : pendingAnswers_) p->answered = true;
            break;
        }
        pending->text = earlier.line;
        pending->answered = true;
    }
    return answer;
}

// Every answer passes here, whichever exchange reads it. A controller in
// alarm has lost its position or stands on a limit switch, and refuses every
// line until it is unlocked: a job cannot go on. It is stopped as a lost port
// stops it; the controller is neither reset nor unlocked behind the
// operator's back (the next job's start does that). STOP's own reset causes
// an alarm by design, but STOP has already ended the job by then.
void TForm1::CNC_NoteAlarm(const QString& answer) {
    const std::optional<QString> alarm = alarmIn(answer);
    if (!alarm) return;
    ++machineAlarms_;
    if (JobRunning && !JobStopped) StopJobBecause(QStringLiteral("CNC ALARM: ") + *alarm);
}

bool TForm1::LinkGone() const {
    return !CNCConnected || !LazSerial1.active();
}

void TForm1::WriteCOMport(const QByteArray& bytes) {
    LazSerial1.write(bytes);
}

bool TForm1::CNC_SendCommand(const QString& command) {
    if (!CNCConnected || !LazSerial1.active()) return false;
    LazSerial1.write(command.toLatin1() + '\r');
    PendingAnswer mine;
    pendingAnswers_.push_back(&mine);
    Delay(100);
    pendingAnswers_.pop_back();  // nested commands have come and gone by now
    const QString answer = mine.text + ReadCOMport();
    lastAnswer_ = answer;
    const bool accepted = answerAccepted(answer);
    AddLog(command + QLatin1Char(' ') + answerForLog(answer));
    return accepted;
}

}  // namespace qv
