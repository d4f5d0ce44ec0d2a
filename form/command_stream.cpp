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

#include "machine/grbl_protocol.h"
#include "ui/unit2.h"

namespace qv {

bool TForm1::CNC_SendCommandAwaitAnswer(const QString& command) {
    const GrblLink::Answer answer = link_.sendAwaitAnswer(command);
    if (!answer.sent) return false;
    AddLog(command + QLatin1Char(' ') + answerForLog(answer.text));
    return answer.accepted;
}

QString TForm1::CNC_StreamStatus() {
    return link_.streamStatus();
}

}  // namespace qv
