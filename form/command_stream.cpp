// The command channel for a stream of moves (the continuous jog): each line's
// own answer is read when it comes, and status queries are answered on the
// same line reader, so that neither is taken for the other.
//
// The plain channel judges a line by the one read 100 ms after it. GRBL holds
// its "ok" back while its planner is full, and a slow link delays it too; a
// late "ok" then stands at the head of the next line's read and is credited
// to that line, while its own line counts as rejected. A stream that goes on
// from the commanded position would then send the same target again and end
// behind the machine.

#include "machine/grbl_lines.h"
#include "machine/grbl_protocol.h"
#include "machine/serial_port.h"
#include "ui/unit2.h"

namespace qv {

namespace {
// A line's answer comes at once while the planner has room; only a machine
// that has stopped talking takes longer than this.
constexpr int kAnswerLimitMs = 10000;
// GRBL answers "?" within a few milliseconds; a report later than this is
// taken as missing.
constexpr int kReportLimitMs = 500;
}  // namespace

bool TForm1::CNC_SendCommandAwaitAnswer(const QString& command) {
    if (!CNCConnected || !LazSerial1.active()) return false;
    const int resets = machineResets_;
    LazSerial1.write(command.toLatin1() + '\r');
    Delay(100);
    // Everything up to and including the line's "ok" or "error:", less the
    // status reports: they answer queries, not the line.
    QString answer;
    bool answered = false;
    for (int waited = 100;; waited += 10) {
        streamLines_.add(ReadCOMport());
        while (!answered) {
            const std::optional<QString> line = streamLines_.next();
            if (!line) break;
            if (isStatusReport(*line)) continue;
            answer += *line + QLatin1String("\r\n");
            answered = isLineAnswer(*line);
        }
        // A STOP resets the controller, which forgets the line unanswered.
        if (answered || !CNCConnected || !LazSerial1.active() || JobStopped ||
            machineResets_ != resets || waited >= kAnswerLimitMs)
            break;
        Delay(10);
    }
    const bool accepted = answered && answerAccepted(answer);
    AddLog(command + QLatin1Char(' ') + answerForLog(answer));
    return accepted;
}

QString TForm1::CNC_StreamStatus() {
    if (!CNCConnected || !LazSerial1.active()) return QString();
    WriteCOMport(QByteArray(1, kStatusQuery));
    for (int waited = 0; waited < kReportLimitMs; waited += 10) {
        Delay(10);
        streamLines_.add(ReadCOMport());
        // Other lines here are answers to lines already judged (given up on):
        // they can no longer be credited to anything.
        while (const std::optional<QString> line = streamLines_.next())
            if (isStatusReport(*line)) return *line;
        if (!CNCConnected || !LazSerial1.active() || JobStopped) break;
    }
    return QString();
}

}  // namespace qv
