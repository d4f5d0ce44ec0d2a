#pragma once
// The guided job without a window: the load position, the board origin, the
// optional two-point alignment, then every hole moved to, plunged and
// retracted, and back to the load position. It speaks to the machine through
// the command channel and to the operator through a small host: the status
// panels and lamps, the prompts it waits on, the marks on the board, the log.
//
// The job runs inside RUN's click and the host's waits serve the operator's
// clicks: STOP (or a lost port) only sets JobStopped, PAUSE only JobPaused,
// and the job notices them after each wait. From a stop on it sends no
// motion, but still leaves the work zero and the screen in a known state;
// a controller that stopped answering is reset instead and sent nothing.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/state.h"
#include "job/job_display.h"
#include "machine/command_channel.h"
#include "ui/views.h"

namespace qv {

class JobHost {
  public:
    virtual ~JobHost() = default;
    // The upper and the lower status panel, the RUN and the PAUSE lamp.
    virtual PanelView& status1() = 0;
    virtual PanelView& status2() = 0;
    virtual PanelView& runLamp() = 0;
    virtual PanelView& pauseLamp() = 0;
    virtual void log(const QString& line) = 0;
    // Shows the prompt on the lower panel and clears UserConfirmed.
    virtual void showPrompt(const QString& prompt) = 0;
    // Shows the prompt and waits until the operator confirms it or STOP.
    virtual void waitForConfirmation(const QString& prompt) = 0;
    // The board picture: one marker, all drills by their flags, a fresh board.
    virtual void markDrillPoint(int kind, TColor color, Real x, Real y) = 0;
    virtual void showDrillpoints() = 0;
    virtual void clearBoard() = 0;
    // The drill list shows the hole in progress at its top.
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

    // What the board's job record keeps: drilling begins, the machine
    // confirmed a hole, drilling ended with `notConfirmed` holes sent but not
    // confirmed. A host without a record ignores them.
    virtual void drillingStarts() {}
    virtual void holeDrilled(std::int32_t /*drill*/) {}
    virtual void drillingEnds(int /*notConfirmed*/) {}
};

class JobEngine {
  public:
    JobEngine(State& state, CommandChannel& machine, Clock& clock, JobHost& host);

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
    // Why the machine stopped the job, if it did; empty after the operator's STOP.
    const QString& stopReason() const { return stopReason_; }
    // What the operator does next about it.
    const QString& stopAdvice() const { return stopAdvice_; }
    void setStopReason(const QString& reason, const QString& advice = QString()) {
        stopReason_ = reason;
        stopAdvice_ = advice;
    }

    // The plan's analysis and the alignment, on the job's state.
    void findDoubleDrills();
    bool findRef2Point();
    Real calcAngleError();
    Real calcSizeError();
    TDrillPoint correctDrillPoint(TDrillPoint point) const;

  private:
    void confirmStep(const QString& instruction);
    bool drillHole(std::int32_t drill, const QString& plunge, const QString& retract);
    void showHoleNotDrilled(std::int32_t drill);
    void adjustToReference();
    void sendUnlessStopped(const QString& line);
    void liftUnlessStopped(const QString& line);
    void waitUnlessStopped();
    void stopIfMoveLost(std::int32_t drill);

    State& s_;
    CommandChannel& machine_;
    Clock& clock_;
    JobHost& host_;
    QString stopReason_;
    QString stopAdvice_;
    // Holes of the running job the machine did not confirm, in their order.
    std::vector<std::int32_t> unconfirmed_;
};

}  // namespace qv
