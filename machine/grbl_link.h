#pragma once
// The exchange with the GRBL controller over its serial port, without any
// window: a line with its CR and the wait for its own answer; the status
// queries until the machine stands; the reset until the banner. The waits are
// its owner's: the window sleeps in 10 ms steps and runs its events in them,
// so the operator's clicks (STOP, CONTINUE, the port watch) are served while
// the machine works, and may send lines of their own nested in a wait.
//
// The controller answers every line exactly once and in order ("ok" or
// "error:"), whatever happens in between, until a reset makes it forget the
// lines it had not answered yet. An alarm breaks the order too: after a
// limit trips GRBL 1.1h answers nothing until it is reset, then answers the
// line it was carrying out with an "ok" just before its banner, and empties
// its receive buffer; so every line still owed an answer at an "ALARM:"
// line is given up, and an answer that comes for one of them goes to none.
// The link keeps every line it sent on a list of answers still owed, oldest
// first, and gives each answer that arrives to the oldest line owed one: an
// answer that comes late is never taken for a later line's, and a nested
// line's read never takes an older line's answer.

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "machine/grbl_lines.h"
#include "machine/grbl_protocol.h"

namespace qv {

class SerialPort;

class GrblLink {
  public:
    // What the link needs from its owner besides the port. Unset parts are a
    // wait that returns at once, a connection that is always made, no STOP,
    // and nobody to tell. Filled by name (designated initialisers), leaving
    // out what the owner has no use for.
    struct Host {
        // Waits `ms` (a multiple of 10), serving the operator meanwhile.
        std::function<void(int ms)> wait{};
        // The owner counts the machine connected. Before and after, nothing
        // is sent or read, even on an open port.
        std::function<bool()> connected{};
        // STOP came: the machine is being reset, and the waits for it end.
        std::function<bool()> stopped{};
        // An answer reported an alarm (its text as alarmIn gives it).
        std::function<void(const QString& alarm)> alarmed{};
        // The controller sent its banner without being reset by us: it has
        // restarted (a brown-out, a USB glitch) and forgotten its work offset.
        std::function<void(const QString& banner)> restarted{};
        // The port was lost under a write or a read (the serial layer closed
        // it after an error) while the owner counted the machine connected.
        std::function<void()> lost{};
        // A wait for the machine has seen it busy without moving for a few
        // seconds (it reports Run but does not get anywhere).
        std::function<void()> noProgress{};
        // Milliseconds on a steady clock: the answer wait's limit is counted
        // on it, since a wait's steps take longer than their nominal 10 ms
        // whenever the operator's events run in them. Unset, the nominal
        // steps are counted.
        std::function<qint64()> now{};
        // The controller said something of its own, as it arrived: a
        // message ("[MSG:Reset to continue]") that came while no line waited
        // for its answer, or its banner once it listens again after
        // resetUnanswered(). A message that comes before a line's answer is
        // part of that answer instead.
        std::function<void(const QString& line)> said{};
        // A line that is none of GRBL's (stray bytes on the cable), as it
        // arrived. It answers no line and is otherwise passed over.
        std::function<void(const QString& line)> noise{};
    };

    GrblLink(SerialPort& port, Host host);

    // The port itself. The link is its one owner: nothing else opens, closes
    // or names it.
    // Opens `device` (flow control none, as the controller's link has none);
    // false when it could not be opened.
    bool open(const QString& device);
    // Why the last open failed, in the system's words; empty after a success.
    QString openError() const { return openError_; }
    // Releases the port; what was owed an answer will not get one.
    void close();
    bool isOpen() const;
    // The device in use or to be opened next.
    QString device() const;
    void setDevice(const QString& device);
    // The system's serial port names, comma-separated, in the system's order.
    QString portNames() const;

    // Connected and the port open: a line can go out.
    bool ready() const;
    // Not connected, or the serial layer closed the port after an error.
    bool gone() const { return !ready(); }

    // A real-time byte ("?", Ctrl-X) or any bytes straight to the port: no
    // CR, no wait, no read. A Ctrl-X makes the banner that follows our own.
    void write(const QByteArray& bytes);
    // Everything received so far, or an empty text when not connected. Each
    // complete line is sorted as it comes: an answer goes to the oldest line
    // that is owed one, an alarm and an unasked-for banner are reported.
    QString read();

    struct Answer {
        bool sent = false;      // false: not connected, nothing written
        QString text;           // the line's answer with what the controller said before it
        bool answered = false;  // its own "ok" or "error:" came
        bool accepted = false;  // its "ok" came, and nothing before it
        // The line's own answer, when it came: Ok, or Error with its number.
        std::optional<GrblLine> verdict;
        // The controller refused the line: it was never carried out.
        bool refused() const { return verdict && verdict->kind == GrblLine::Kind::Error; }
    };
    // The line with a CR, a wait of 100 ms, then on in 10 ms steps until the
    // line's own answer has come. A lost link, STOP (or interrupt()), a reset
    // of the controller, an alarm or 10 s (on the host's clock) without the
    // answer end the wait unanswered (not accepted); the line is then still
    // owed its answer, which will not be taken for another line's, unless a
    // reset or an alarm made the controller drop it. Nothing is written
    // (sent false) while not ready() or holding().
    Answer send(const QString& command);
    // One status query: the report's line, or an empty text when none came
    // within 500 ms.
    QString streamStatus();
    // The same query, the report sorted (its state, position and speed read).
    std::optional<GrblLine> statusReport();

    // How a poll for the machine's standstill ended.
    enum class PollEnd { Idle, Stopped, Alarm, LinkGone, TimedOut };
    struct Poll {
        int polls = 0;   // status queries made
        QString answer;  // the last one's answer
        std::optional<GrblLine> report;  // the status report in it, if one came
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
    // went meanwhile. With `resetSent` (a reset was just written) the banner
    // of that reset is awaited first, up to a second, and the resets begin
    // only when none came.
    QString resetUntilBanner(bool resetSent = false);

    // For a controller that has stopped answering: the soft reset, so that
    // whatever it holds (lines received, motion planned) is dropped the
    // moment it reads again, and no line goes out until its banner says it
    // listens: a line sent into the silence would be carried out whenever
    // it woke, with nobody watching. send() writes nothing meanwhile.
    void resetUnanswered();
    // No line goes out until the controller's banner comes: resetUnanswered()
    // was called, or the controller said it takes nothing but a reset
    // ("[MSG:Reset to continue]", after a limit tripped).
    bool holding() const { return holding_; }

    // Ends every wait that is running now, as STOP does: for the operator's
    // acts that take the machine from under whatever waited for it.
    void interrupt() { ++interrupts_; }

    // Counters for those who must know whether something happened while
    // they waited: our resets, alarms and interrupts. (A restart the
    // controller made by itself is told to the host as it comes.)
    int resets() const { return resets_; }
    int alarms() const { return alarms_; }
    int interrupts() const { return interrupts_; }
    // A reset of ours is under way (until the controller answers a line
    // again): its banner and alarm are no news.
    bool resetting() const { return ownReset_; }
    // Lines sent whose answer has not come yet.
    int owed() const { return int(owed_.size()); }

  private:
    struct Owed {
        QString text;
        std::optional<GrblLine::Kind> first;  // the first line said about it
        std::optional<GrblLine> verdict;      // its "ok" or "error:"
        bool forgotten = false;               // a reset came first
        bool beforeReset = false;             // sent before our last reset
    };
    void wait(int ms);
    qint64 now() const { return host_.now ? host_.now() : 0; }
    void forgetOwed();
    bool stopped() const;
    // read(); `quiet`: the messages and stray lines in it are not told of
    // (its caller shows the whole of what came).
    QString readSorted(bool quiet);
    void take(const QString& line);
    void checkPort();
    // One "?" and the wait for its report (500 ms at most): true when one came.
    bool queryStatus();

    SerialPort& port_;
    Host host_;
    QString openError_;
    int resets_ = 0;
    int alarms_ = 0;
    int interrupts_ = 0;
    int reports_ = 0;      // status reports read
    int idleReports_ = 0;  // ...of a machine standing idle
    int banners_ = 0;      // banners read, ours and the controller's own
    int bannersAtReset_ = 0;  // banners_ when our last reset byte was written
    QString lastBanner_;
    QString lastReportText_;
    GrblLine lastReport_;  // the last report, sorted
    // A reset of ours is under way: banners until the next answer are its own.
    bool ownReset_ = true;
    GrblLineReader lines_;
    // What the owner hears of once a read's lines are sorted, in their order.
    struct Event {
        enum class Type { Alarm, Restart, Said, Noise } type;
        QString text;
    };
    // No line goes out until the banner comes (see holding()).
    bool holding_ = false;
    // The lines being sorted are a reset's answer, which its caller logs whole.
    bool quietRead_ = false;
    std::vector<Event> events_;
    std::deque<std::shared_ptr<Owed>> owed_;
};

}  // namespace qv
