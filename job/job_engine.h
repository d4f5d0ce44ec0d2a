#pragma once
// The guided job without a window: the load position, the board origin, the
// optional two-point alignment, then every hole moved to, plunged and
// retracted, and back to the load position. It speaks to the machine through
// the command channel and to the operator through a small host, to which it
// reports what happened (a prompt, a screen, a step of a hole, a lamp, a stop
// and its reason); the host picks what the window shows for each.
//
// The job runs inside RUN's click and the host's waits serve the operator's
// clicks: STOP (or a lost port) stops the job, PAUSE asks it to wait at its
// next pause point, and the job notices them after each wait. The one stop rule: from a stop on the
// job sends no motion, but still leaves the work zero and the screen in a
// known state; a controller that stopped answering is reset instead and sent
// nothing. The engine also unwinds the operator's STOP and releases the
// stopped machine (RELEASE).

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/activity.h"
#include "core/clock.h"
#include "core/state.h"
#include "job/job_display.h"
#include "machine/command_channel.h"

namespace qv {

class JobHost {
  public:
    virtual ~JobHost() = default;
    virtual void log(const QString& line) = 0;
    // The status panels at a point of the job.
    virtual void show(JobScreen screen) = 0;
    // A job the machine stopped: "JOB STOPPED" above, `reason` below.
    virtual void showStopReason(const QString& reason) = 0;
    // The end of a job that returned: `notConfirmed` holes left to drill,
    // and the time it took.
    virtual void showJobEnd(int notConfirmed, qint64 ms) = 0;
    // Shows the prompt and clears UserConfirmed.
    virtual void showPrompt(JobPrompt prompt) = 0;
    // Shows the prompt and waits until the operator confirms it or STOP.
    virtual void waitForConfirmation(JobPrompt prompt) = 0;
    // A prompt shown by showPrompt is over.
    virtual void endPrompt() = 0;
    virtual void showRunLamp(RunLamp lamp) = 0;
    virtual void showPauseLamp(PauseLamp lamp) = 0;
    // The board picture and the list: a step of hole `drill`, the second
    // reference point found, all drills by their flags, a fresh board, the
    // hole in progress at the list's top.
    virtual void showHole(HoleStep step, std::int32_t drill) = 0;
    virtual void showReferencePoint(Real x, Real y) = 0;
    virtual void showDrillpoints() = 0;
    virtual void clearBoard() = 0;
    virtual void showDrillInList(std::int32_t drill) = 0;
    // The alignment's rotation and size error, while the operator adjusts.
    virtual void showAlignment(Real angleError, Real sizeError) = 0;
    // The jog panel, usable or not.
    virtual void enableJogPanel(bool on) = 0;
    virtual void processEvents() = 0;
    // A wait of `ms` in 10 ms steps, serving the operator meanwhile.
    virtual void delay(int ms) = 0;
    // Every wait running now ends, and presses kept for later are dropped.
    virtual void interruptOperations() = 0;
    // The controller's soft reset, written at once; and the bring-up after a
    // reset (true once the controller takes lines again).
    virtual void resetMachine() = 0;
    virtual bool bringUpMachine() = 0;

    // What the board's job record keeps: drilling begins, the machine
    // confirmed a hole, drilling ended with `notConfirmed` holes sent but not
    // confirmed. A host without a record ignores them.
    virtual void drillingStarts() {}
    virtual void holeDrilled(std::int32_t /*drill*/) {}
    virtual void drillingEnds(int /*notConfirmed*/) {}

    // RUN on a board of several drill sizes with every size chosen: true to
    // drill them size by size with a bit change between them (`sizes`: those
    // still to drill, in their order), false for every hole with the bit in
    // the spindle. Asked once per job, before the load position.
    virtual bool offerBitByBit(const std::vector<BitChange>& /*sizes*/) { return false; }
    // JobDrillSize and the holes' dfOtherSize changed during or at the end of
    // a job: the size choice, the board and the list show them.
    virtual void showJobSize() {}
    // The end of a job that returned with every hole of its size drilled
    // while `sizesLeft` other sizes still have `holesLeft` holes to drill;
    // `size` 0: the job left holes of its own (sizeDoneText).
    virtual void showSizeDone(Real size, int holesLeft, int sizesLeft, qint64 ms) = 0;
    // Bit by bit, every hole of `size` is drilled: the board's record keeps it.
    virtual void sizeDrilled(Real /*size*/) {}
};

class JobEngine {
  public:
    JobEngine(State& state, CommandChannel& machine, Clock& clock, Activities& activities,
              JobHost& host);

    // RUN's click: the machine reset and brought up, the whole job, and why
    // the machine stopped it, if it did.
    void start();
    // RUN's click after a stop: the machine may move again.
    void release();
    // STOP's click during a job: the machine is reset at once, the job
    // unwinds, and RUN's next click releases it.
    void stopByOperator();
    // PAUSE's click during a job: a running job is asked to stop at its next
    // pause point, a paused one (the button says CONTINUE) goes on.
    void pauseOrContinue();

    // A new job begins: no reason to stop, no hole unconfirmed.
    void reset();
    // The whole job, from the load position back to it.
    void run();
    // The drilling stage: spindle on, then hole after hole.
    void drillAll();
    // The waiting place of a paused job, at a pause point.
    void waitToContinue();

    // The machine can no longer carry out the job (an alarm, a drill it
    // would not lift, a restart, a lost port): the job stops, and the lower
    // panel says why in red, also once the job has unwound.
    // `advice` says what the operator does next (jobStopAdvice and the like).
    void stopBecause(const QString& reason, const QString& advice = QString());
    void stop(JobStop why, std::int32_t drill = 0);
    // A job the machine stopped, once it has unwound: why, and what next.
    void showStopped();
    // Why the machine stopped the job, if it did; empty after the operator's STOP.
    const QString& stopReason() const { return stopReason_; }
    // What the operator does next about it.
    const QString& stopAdvice() const { return stopAdvice_; }
    void setStopReason(const QString& reason, const QString& advice = QString()) {
        stopReason_ = reason;
        stopAdvice_ = advice;
    }

    // A job of several sizes drilled bit by bit runs now; the bit it drills
    // with, or asks for.
    bool bitByBit() const { return bitByBit_; }
    const BitChange& bit() const { return bit_; }

    // The plan's analysis and the alignment, on the job's state.
    void findDoubleDrills();
    bool findRef2Point();
    Real calcAngleError();
    Real calcSizeError();
    TDrillPoint correctDrillPoint(TDrillPoint point) const;

  private:
    // How one hole ended.
    enum class HoleOutcome {
        Drilled,       // moved, plunged, retracted, the machine seen standing after each
        NotConfirmed,  // the machine did not confirm a step: the hole stays to drill
        Stopped,       // the operator's STOP came first
    };
    // The plunge's and the retract's lines, the same for every hole.
    struct HoleLines {
        QString plunge;
        QString retract;
    };
    // What became of a plunge: taken, or at least maybe carried out later,
    // answered at all, and seen to end.
    struct Plunge {
        bool accepted = false;
        bool queued = false;
        bool answered = false;
        bool finished = false;
    };

    // The one stop rule: a stopped job sends no motion.
    bool stopped() const { return s_.JobStopped; }
    bool confirmed(JobPrompt prompt);

    // The phases, in their order.
    bool runConnected();
    bool loadPositionPhase();
    bool originPhase();
    void alignmentPhase();
    void adjustToReference();
    bool drillingPhase();
    void returnPhase(qint64 started);
    void showEnd(Real ran, qint64 ms);

    // A board of several sizes, bit by bit: the choice, the size that runs,
    // the bit asked for at the start of a board already begun, the change
    // between two sizes, and every size again at the end.
    void offerBitByBit();
    void selectBit(const BitChange& bit);
    bool firstBit();
    void drillSizes();
    int holesLeftOf(Real size) const;
    void noteSizeDrilled();
    bool changeBit(const BitChange& bit);
    bool touchBit();
    void everySizeAgain();
    void toLoadPosition();

    // The drill's height above the board: read where the job sets it, and
    // put back before the drill moves on after the operator could jog Z.
    void noteDrillingHeight();
    void keepHeight(std::optional<Real> target, bool idle = false);
    // The drilling loop and one hole in it.
    bool walksSequence() const;
    std::int32_t holeAfter(std::int32_t drill) const;
    std::int32_t firstInSequence() const;
    void startInSequence();
    void pausePoint();
    void drillOrPass(std::int32_t drill, bool chosen, const HoleLines& lines);
    HoleOutcome drillHole(std::int32_t drill, const HoleLines& lines);
    bool moveOverHole(std::int32_t drill);
    Plunge plungeHole(const QString& line);
    bool retractHole(std::int32_t drill, const QString& line, const Plunge& plunge);
    HoleOutcome holeOutcome(bool done) const;
    void settleHole(std::int32_t drill, HoleOutcome outcome);

    // Motion under the stop rule.
    void motion(const QString& line);
    void lift(const QString& line);
    void settle();
    bool moveOver(Real x, Real y, std::int32_t drill);
    void stopIfMoveLost(std::int32_t drill);

    State& s_;
    CommandChannel& machine_;
    Clock& clock_;
    Activities& activities_;
    JobHost& host_;
    QString stopReason_;
    QString stopAdvice_;
    // Holes of the running job the machine did not confirm, in their order.
    std::vector<std::int32_t> unconfirmed_;
    // Bit by bit: the sizes still to drill when the job began, in their
    // order, and the one that runs.
    bool bitByBit_ = false;
    std::vector<BitChange> bits_;
    BitChange bit_;
    Real lastDrilled_ = 0;  // the size whose holes the job drilled last
    // Z as the standing machine reports it at the drilling height (the work
    // zero's Z): empty until the job has set the board zero.
    std::optional<Real> drillingZ_;
};

}  // namespace qv
