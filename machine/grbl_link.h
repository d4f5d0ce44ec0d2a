#pragma once
// The exchange with the GRBL controller over its serial port, without any
// window: a line with its CR, the fixed wait, the read and the verdict; the
// status queries until the machine stands; the reset until the banner; the
// line-by-line reading of a stream of moves. The waits are its owner's: the
// window sleeps in 10 ms steps and runs its events in them, so the operator's
// clicks (STOP, CONTINUE, the port watch) are served while the machine works,
// and may send lines of their own nested in a wait.

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "machine/grbl_lines.h"
#include "machine/grbl_protocol.h"

namespace qv {

class SerialPort;

class GrblLink {
  public:
    // What the link needs from its owner besides the port. Unset parts are a
    // wait that returns at once, a connection that is always made, and no STOP.
    struct Host {
        // Waits `ms` (a multiple of 10), serving the operator meanwhile.
        std::function<void(int ms)> wait;
        // The owner counts the machine connected. Before and after, nothing
        // is sent or read, even on an open port.
        std::function<bool()> connected;
        // STOP came: the machine is being reset, and the waits for it end.
        std::function<bool()> stopped;
        // An answer reported an alarm (its text as alarmIn gives it).
        std::function<void(const QString& alarm)> alarmed;
    };

    GrblLink(SerialPort& port, Host host);

    // Connected and the port open: a line can go out.
    bool ready() const;
    // Not connected, or the serial layer closed the port after an error.
    bool gone() const { return !ready(); }

    // A real-time byte ("?", Ctrl-X) or any bytes straight to the port: no
    // CR, no wait, no read.
    void write(const QByteArray& bytes);
    // Everything received so far, or an empty text when not connected. An
    // alarm in it is reported and counted; answers belonging to lines still
    // in their wait below this read are taken out and kept for them.
    QString read();

    struct Answer {
        bool sent = false;      // false: not connected, nothing written
        QString text;           // as read, line ends included
        bool accepted = false;  // "ok" first and no "error:" (answerAccepted)
    };
    // The plain exchange: the line with a CR, a wait of 100 ms, then whatever
    // has arrived is the answer. An answer that comes later heads the next
    // read and is credited to whatever line reads it.
    Answer send(const QString& command);
    // For a stream of moves: after the 100 ms wait, reads on in 10 ms steps
    // until the line's own "ok" or "error:" comes. Status reports read
    // meanwhile are not part of the answer. A lost link, STOP, a reset, or 10
    // s without an answer end the wait unanswered (not accepted).
    Answer sendAwaitAnswer(const QString& command);
    // Starts a stream: forgets any part line left from an earlier one.
    void startStream() { streamLines_.clear(); }
    // One status query read on the stream's reader: the report's line, or an
    // empty text when none came within 500 ms.
    QString streamStatus();

    // How a poll for the machine's standstill ended.
    enum class PollEnd { Idle, Stopped, Alarm, LinkGone, TimedOut };
    struct Poll {
        int polls = 0;   // status queries made
        QString answer;  // the last one's answer
        PollEnd end = PollEnd::Stopped;
    };
    // Status queries, each followed by a wait of `waitMs`, until an answer
    // holds "Idle", `limit` queries were made, STOP came, the link is gone or
    // an answer reports an alarm. The first query is always made. The end is
    // judged in that order of weight: link gone, alarm, limit, Idle, STOP.
    Poll pollUntilIdle(int waitMs, int limit);
    // The wait for the machine to finish: queries every 100 ms, 30 s at most.
    Poll waitIdle();
    // The machine position from a status report, queried every 200 ms until
    // the machine stands (10 s at most). Empty when it never stood still
    // within that time; either number is empty when it does not read.
    StatusPosition machinePosition();

    // Soft resets (Ctrl-X), each followed by a 100 ms wait and a read, until
    // an answer holds the "Grbl" banner: at most five, 400 ms apart. Returns
    // the answer with the banner, or an empty text when none came or the link
    // went meanwhile.
    QString resetUntilBanner();

    // Counters for those who must know whether a reset or an alarm happened
    // while they waited.
    int resets() const { return resets_; }
    int alarms() const { return alarms_; }

  private:
    void wait(int ms);
    bool stopped() const;

    SerialPort& port_;
    Host host_;
    int resets_ = 0;
    int alarms_ = 0;
    // What the controller sent during a stream, line by line.
    GrblLineReader streamLines_;

    // Lines in their 100 ms wait for an answer, oldest first. A line sent by
    // a handler nested in that wait reads before the older one does, and must
    // leave it its answer.
    struct PendingAnswer {
        QString text;
        bool answered = false;
    };
    std::vector<PendingAnswer*> pendingAnswers_;
};

}  // namespace qv
