#pragma once
// GRBL's answers taken line by line. A stream of moves must credit every "ok"
// to the line it belongs to, however late it comes, and must tell it apart
// from the status reports that arrive in between.

#include <QString>
#include <optional>

#include "machine/grbl_protocol.h"

namespace qv {

// Collects what the port delivers and hands out complete lines (ended by LF),
// without their CR and LF; empty lines are skipped. A line still arriving
// stays until its end comes; a status report is complete at its closing '>'.
class GrblLineReader {
  public:
    void add(const QString& received) { pending_ += received; }
    std::optional<QString> next();
    void clear() { pending_.clear(); }

  private:
    QString pending_;
};

// One complete line from the controller, sorted once into what it is. Every
// judgement of what the controller said reads the kind, never the text.
struct GrblLine {
    enum class Kind {
        Ok,            // "ok": the line it answers was accepted
        Error,         // "error:9", "error: Bad number format": it was refused
        Alarm,         // "ALARM:1", "ALARM: Hard limit": the machine is locked
        StatusReport,  // "<Idle|MPos:...>": the answer to the "?" query
        Banner,        // "Grbl 1.1h ['$' for help]": the controller (re)started
        // Every other line GRBL writes: "[MSG:...]", "[GC:...]" and the other
        // bracketed feedback, "$0=10" settings and "$N0=" startup lines, the
        // ">G54:ok" echo of a startup line.
        Message,
        // Anything else is none of GRBL's: stray bytes (electrical noise on
        // the USB cable, another device's output). It answers no line and
        // says nothing about what the controller did.
        Unknown,
    };
    Kind kind = Kind::Message;
    // The number of an error or an alarm, when it has one (GRBL 1.1 numbers
    // them; 0.9 writes a text instead).
    std::optional<int> code;
    // A report's machine state ("Idle", "Run", "Hold:0"); empty otherwise.
    QString state;
    // A report's position, and the speed it gives (the first number of its
    // "FS:" field, "F:" without a spindle; mm/min): read once, here. Empty
    // for every other line, and where the report does not give them.
    StatusPosition position;
    std::optional<Real> feed;
    // The alarm the line reports, as the log shows it: "1" or "Hard limit"
    // for an alarm line, "Alarm" for a report in that state. A controller in
    // alarm refuses every line until it is unlocked.
    std::optional<QString> alarm;
};
GrblLine sortLine(const QString& line);

// "<Idle|MPos:...>" or "<Run,MPos:...>": the answer to the "?" query.
bool isStatusReport(const QString& line);

// A line as the log can show it whatever it holds: printable ASCII as it
// is, a backslash doubled, every other byte as \xNN (two upper-case hex
// digits). With `keepLineEnds` CR and LF stay as they are.
QString printableLine(const QString& line, bool keepLineEnds = false);

// The log's line for a line that is none of GRBL's (stray bytes on the
// cable): "CNC sent an unknown line: " and the line, every byte shown.
QString unknownLineLog(const QString& line);

}  // namespace qv
