#pragma once
// The machine as every operation sees it: a line sent and logged with its
// answer, the wait until the machine stands, an absolute move that updates
// the work position only when the machine was seen to arrive, and where the
// machine is. The job, the jog panel and the connection all speak through
// one of these, so that an answer is judged the same way whoever sent the
// line.

#include <QString>
#include <functional>
#include <optional>

#include "core/state.h"
#include "machine/grbl_link.h"

namespace qv {

class CommandChannel {
  public:
    struct Host {
        // A line for the operator's log.
        std::function<void(const QString& line)> log;
        // A wait for the machine to stand begins (true) or ends (false): the
        // RUN lamp shows it.
        std::function<void(bool waiting)> waiting;
        // The waits end at once: a stopped job unwinds.
        std::function<bool()> waitsEnd;
        // The operator's clicks are served.
        std::function<void()> processEvents;
    };

    using WaitEnd = GrblLink::PollEnd;

    CommandChannel(GrblLink& link, State& state, Host host);

    // The line with its wait for its own answer, logged with what came.
    // True when the controller accepted it.
    bool send(const QString& line);
    // The last line's answer as send() received it.
    const GrblLink::Answer& lastAnswer() const { return last_; }

    // Until the machine reports Idle (30 s at most). True when it was seen
    // idle, or the wait was ended by STOP.
    bool waitFinished();
    // How the last waitFinished() ended: only Idle means the machine was
    // seen standing where it was sent.
    WaitEnd lastWait() const { return lastWait_; }
    void forgetLastWait() { lastWait_ = WaitEnd::Idle; }

    // An absolute move at the XY feed and the wait for it; PosX/PosY become
    // the target only when the machine arrived with nothing in between.
    bool moveTo(Real x, Real y);
    // MachineX/MachineY from a status report of the standing machine.
    void readMachinePosition();
    // Z from a status report of the standing machine, in the report's own
    // coordinates; empty when it did not stand still or Z did not read.
    std::optional<Real> standingZ();

    // The controller brought into a known state: reset until its banner
    // (logged), the alarm lock released, millimetres, feed 200, spindle off,
    // and the work position taken from where the machine stands. False when
    // no banner came. `resetSent`: the reset byte was just written; its own
    // banner is awaited first.
    bool bringUp(bool resetSent = false);

    // A controller that stopped answering is reset and sent nothing more
    // until it listens again (GrblLink::resetUnanswered). The reset drops
    // its work offset: the work position is read again before it is used.
    void resetUnanswered();

    // The work position PosX/PosY stands for what the controller has; false
    // after it restarted by itself or a move was lost, until read again.
    bool positionKnown() const { return positionKnown_; }
    void setPositionKnown(bool known) { positionKnown_ = known; }

  private:
    GrblLink& link_;
    State& state_;
    Host host_;
    GrblLink::Answer last_{true, {}, true, true, {}};
    WaitEnd lastWait_ = WaitEnd::Idle;
    bool positionKnown_ = true;
};

}  // namespace qv
