// The command channel: one line at a time to the controller, a fixed 100 ms
// wait while the window stays alive, then whatever has arrived is the answer.
// The exchange itself is the link's (machine/grbl_link.h); the window logs it.

#include "machine/grbl_protocol.h"
#include "machine/serial_port.h"
#include "ui/unit2.h"

namespace qv {

// The link waits as the window does (its events run in every 10 ms step), is
// connected while the window is, and ends its waits at STOP.
GrblLink::Host TForm1::LinkHost() {
    return {
        [this](int ms) { Delay(ms); },
        [this] { return CNCConnected; },
        [this] { return JobStopped; },
        [this](const QString& alarm) { CNC_NoteAlarm(alarm); },
    };
}

bool TForm1::OpenCOMport(const QString& device) {
    if (!CNCConnected) {
        LazSerial1.setDevice(device);
        LazSerial1.setFlowControlNone();
        LazSerial1.open();  // a failure shows as an inactive port; Connect reports it
    }
    return LazSerial1.active();
}

QString TForm1::ReadCOMport() {
    return link_.read();
}

// Every answer passes here, whichever exchange reads it. A controller in
// alarm has lost its position or stands on a limit switch, and refuses every
// line until it is unlocked: a job cannot go on. It is stopped as a lost port
// stops it; the controller is neither reset nor unlocked behind the
// operator's back (the next job's start does that). STOP's own reset causes
// an alarm by design, but STOP has already ended the job by then.
void TForm1::CNC_NoteAlarm(const QString& alarm) {
    if (JobRunning && !JobStopped) StopJobBecause(QStringLiteral("CNC ALARM: ") + alarm);
}

bool TForm1::LinkGone() const {
    return link_.gone();
}

void TForm1::WriteCOMport(const QByteArray& bytes) {
    link_.write(bytes);
}

bool TForm1::CNC_SendCommand(const QString& command) {
    const GrblLink::Answer answer = link_.send(command);
    if (!answer.sent) return false;
    lastAnswer_ = answer.text;
    AddLog(command + QLatin1Char(' ') + answerForLog(answer.text));
    return answer.accepted;
}

}  // namespace qv
