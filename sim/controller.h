#pragma once
// A simulated GRBL controller (1.1h, or 0.9j by option).
//
// It speaks the byte protocol of the real firmware: lines in, one "ok" or
// "error:N" per line out, real-time bytes (? ! ~ Ctrl-X) taken at once, and
// motion that takes simulated time. Nothing here knows about wall clocks or
// serial ports: whoever drives it decides how fast time runs, so the tests get
// exact, repeatable timing and the grblsim program runs it in real time.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "motion.h"

namespace grblsim {

enum class Version { V09, V11 };

struct Options {
    Version version = Version::V11;
    // Every axis's top rate ($110-$112), like stock settings of these small
    // machines: G0 runs at it along its direction, and no feed is faster.
    double rapidMmPerMin = 500;
    double accelMmPerS2 = 10;  // every axis's acceleration ($120-$122), GRBL's default
    bool silent = false;       // never answers anything
    int replyDelayMs = 0;      // every answer (ok/error/status/banner) is delivered this much later
    bool startLocked = false;  // starts in alarm lock (needs $X)
    int errorOnLine = 0;  // 1-based number of a received line (counting every line) to answer with
                          // error:N instead of ok; 0 = none
    int errorCode = 20;
    std::string garbageAtStart;  // bytes sent to the host right after the start banner
    // 1-based number of a received line (counting every line) whose arrival
    // restarts the controller, as a brown-out would (see reboot); that line
    // and every line not yet answered get no answer. 0 = none
    int rebootOnLine = 0;
    // 1-based number of a received line (counting every line) whose answer
    // goes out lateMs later than it would. The line itself is carried out at
    // once; the lines behind it are read only once its answer has gone out,
    // so their answers follow it, while "?" is still answered meanwhile. A
    // reset (Ctrl-X) breaks it off and the answer never goes out. 0 = none
    int lateLine = 0;
    int lateMs = 0;
    // 1-based number of a received line (counting every line) whose arrival
    // freezes the machine for freezeMs (see freeze). 0 = none
    int freezeOnLine = 0;
    int freezeMs = 0;
    // 1-based number of a received line (counting every line) whose arrival
    // is preceded on the wire by `noise` and a line end: stray bytes, as
    // electrical noise on the cable makes, ahead of that line's answer. 0 = none
    int noiseOnLine = 0;
    std::string noise = "\xd5\x8a\x1bq~\xff";
    // 1-based number of a received line (counting every line) whose arrival
    // trips a limit (see tripLimit), with alarm `limitAlarm`. 0 = none
    int limitOnLine = 0;
    int limitAlarm = 1;
    // 1-based number of a received line (counting every line) whose arrival
    // raises ALARM:1, as a hard limit switch would (see raiseAlarm): that
    // line and every later one meet the lock. 0 = none
    int alarmOnLine = 0;
};

class Controller {
  public:
    // Planner blocks the firmware can hold; one more motion line waits for a slot.
    static constexpr std::size_t kPlannerSlots = 15;
    // Longest line (after removing spaces and comments) the firmware accepts.
    static constexpr std::size_t kMaxLineLength = 79;
    // Time the firmware spends in its reset routine after aborting a motion.
    static constexpr double kAlarmResetMs = 500;

    explicit Controller(Options o = {});  // power-on: emits "\r\nGrbl 1.1h ['$' for help]\r\n"
                                          // (0.9: "Grbl 0.9j ['$' for help]")
    std::string takeOutput();             // bytes for the host that are due by now (removes them)
    void advance(double ms);  // advance simulated time: motion, queued answers, delayed answers
    double nowMs() const;
    double msUntilNextEvent()
        const;  // for the real-time server: how long it may sleep (infinity when nothing pending)

    // Introspection for tests:
    const std::vector<std::string>& log()
        const;  // every received line without its line end; real-time bytes as "[?]", "[!]", "[~]",
                // "[RESET]"
    Position machinePos() const;
    Position workPos() const;
    std::string stateName() const;  // "Idle", "Run", "Hold:0", "Alarm" (0.9: "Hold"); a hold while
                                    // idle also reads Hold, as on the firmware
    bool spindleOn() const;
    double spindleSpeed() const;           // programmed S while the spindle turns, else 0
    void injectOutput(std::string bytes);  // garbage on demand, delivered at once
    void setSilent(bool);  // while silent, lines are still handled; only the answers are lost

    void clearLog() { log_.clear(); }  // for long runs that have already passed the lines on

    bool locked() const { return locked_; }
    std::size_t queuedBlocks() const { return motion_.size(); }
    double speedMmPerS() const { return motion_.speedMmPerS(); }  // how fast the machine moves now
    std::size_t waitingLines() const { return lines_.size(); }

    // --- the serial receive buffer ---
    // The firmware's receive buffer holds this many bytes. While a line waits
    // for the machine (a full planner, a spindle change, the reset routine) the
    // bytes behind it pile up there; once it is full, no more input is taken.
    static constexpr std::size_t kRxBufferBytes = 128;
    // Bytes from the host, handled at the current simulated time, in order.
    // Takes bytes only while the receive buffer has room (real-time bytes and
    // bytes above 0x7f never take room) and returns how many it took: the
    // caller keeps the rest and offers them again once time has passed.
    // Status queries that arrive together are answered with one report.
    std::size_t receive(std::string_view bytes);
    std::size_t bufferedBytes() const;  // bytes now waiting in the receive buffer
    // Time until the machine can next free room in the receive buffer (a block,
    // the reset routine or a late answer ends, or a freeze lifts); infinity
    // when nothing is under way.
    double msUntilMachineEvent() const;

    // ---- Faults on demand (tests) ------------------------------------------
    // An alarm as a hard limit raises it: motion stops where it is and is
    // dropped, "ALARM:<code>" goes out ("ALARM: Hard limit" on 0.9), the state
    // reads Alarm, and every later G-code line is answered "error:9" until "$X".
    void raiseAlarm(int code = 1);
    // A limit tripped as the firmware's hard and soft limits trip (its
    // critical alarms): motion stops where it is and is dropped,
    // "ALARM:<code>" and "[MSG:Reset to continue]" go out ("ALARM: Hard
    // limit" and "[Reset to continue]" on 0.9), and then nothing is read,
    // answered or reported (not even "?") until a reset. The line under way
    // stays unanswered until the reset ends it: then it gets its "ok", the
    // banner and the lock message follow, and every line received in
    // between is gone with the receive buffer. Locked until "$X".
    void tripLimit(int code = 1);
    bool blocked() const { return blocked_; }

    // A controller that stops carrying out lines: lines are still answered
    // "ok" while the planner has room and "?" is still answered, but the block
    // under way never finishes (the state stays Run). false resumes.
    void setStalled(bool stalled);
    // setStalled for a while: for `ms` of simulated time nothing is carried
    // out (a block under way keeps its position, the state reads Run while
    // there is motion to do), lines are answered as setStalled answers them;
    // then the machine goes on where it stood. A freeze under way ends no
    // earlier than it would have.
    void freeze(double ms);
    // A restart of the controller where it stands, as a brown-out or a glitch
    // on the USB supply causes: the power-on banner goes out as at power-on,
    // and everything the firmware kept in memory is gone: lines received and
    // not yet answered (they never are), a partial line, queued motion, the
    // work offset (G92), the modal state, a hold, a lock, a late answer not
    // yet sent, a stall or a freeze. The machine position counts from zero
    // again, as the firmware starts it at power-on. Settings are kept (they
    // live in its EEPROM), and a controller that starts locked starts locked
    // again. Answers already sent are not taken back.
    void reboot();

  private:
    using Block = Motion::Block;
    struct Modal {
        int motion = 0;            // 0, 1 or 80
        bool incremental = false;  // G91
        bool inches = false;       // G20
        double feedMmPerMin = 0;
        double s = 0;
        int spindle = 5;  // 3, 4 or 5
    };
    struct Plan;
    struct ParsedLine;
    struct Outgoing {
        double dueMs;
        std::string bytes;
    };
    // A line as it arrives. The firmware cleans it byte by byte (spaces and
    // comments never take room in its buffer); the raw text is kept for the log.
    struct LineBuffer {
        static constexpr std::size_t kKeptRawBytes = 4096;
        std::string raw;
        std::string cleaned;
        std::size_t bytes = 0;  // bytes received for it that need buffer room
        bool overflow = false;
        bool inParens = false;
        bool inComment = false;
        void add(char c);
    };
    struct Line {
        int number;
        std::string cleaned;
        bool overflow;
        std::size_t bytes;  // its bytes in the receive buffer, line end included
    };

    void reply(std::string bytes);
    void schedule(double dueMs, std::string bytes);
    void processLines();
    bool handleLine(const Line& line);  // false: must wait for the machine
    void handleSystem(const std::string& cmd);
    std::string writeSetting(const std::string& cmd);
    int planLine(const std::string& cleaned, Plan& plan) const;
    void planMotion(const ParsedLine& line, Plan& plan) const;
    void softReset();
    void sendLateAnswer();
    bool motionRuns() const;
    void finishAlarmReset();
    void statusReport();
    void reportIfAsked();
    std::string banner() const;
    std::string lockMessage() const;
    std::string errorLine(int code) const;
    Position interpolated() const;
    MotionLimits limits() const;  // the motion settings as they stand
    double setting(int number) const;

    Options opt_;
    std::vector<std::pair<int, std::string>> settings_;
    double now_ = 0;
    std::deque<Outgoing> out_;
    LineBuffer partial_;
    std::deque<Line> lines_;
    std::size_t lineBytes_ = 0;  // sum of `bytes` over lines_
    bool reportAsked_ = false;   // "?" seen, report not built yet
    int lineCount_ = 0;
    std::vector<std::string> log_;

    Motion motion_;        // the planner's queue and the machine moving through it
    Position plannerPos_;  // end of the last queued move
    Position g92_;
    Modal modal_;

    bool silent_ = false;
    bool held_ = false;
    bool locked_ = false;
    bool wcoPending_ = true;
    bool resetting_ = false;
    double resetDoneAtMs_ = 0;

    // Faults on demand.
    bool blocked_ = false;  // see tripLimit
    bool stalled_ = false;  // see setStalled
    bool frozen_ = false;   // see freeze
    double frozenUntilMs_ = 0;
    // The main loop held up in the late line: its answer waits in lateAnswer_
    // until lateAnswerAtMs_, and no line behind it is read before then.
    bool answeringLate_ = false;
    double lateAnswerAtMs_ = 0;
    std::string lateAnswer_;
    bool collectingLateAnswer_ = false;  // reply() adds to lateAnswer_
};

}  // namespace grblsim
