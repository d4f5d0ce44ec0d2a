#include "machine/command_channel.h"

#include <utility>

#include "machine/grbl_protocol.h"

namespace qv {

CommandChannel::CommandChannel(GrblLink& link, State& state, Host host)
    : link_(link), state_(state), host_(std::move(host)) {}

bool CommandChannel::send(const QString& line) {
    GrblLink::Answer answer = link_.send(line);
    if (!answer.sent) return false;
    last_ = std::move(answer);
    host_.log(line + QLatin1Char(' ') + answerForLog(last_.text));
    return last_.accepted;
}

bool CommandChannel::waitFinished() {
    lastWait_ = WaitEnd::Stopped;
    if (host_.waitsEnd()) return true;
    host_.waiting(true);
    lastWait_ = link_.waitIdle().end;
    host_.waiting(false);
    // Ended by an alarm or a lost port, or still going at the limit, the
    // machine was not seen to finish.
    return lastWait_ == WaitEnd::Idle || lastWait_ == WaitEnd::Stopped;
}

bool CommandChannel::moveTo(Real x, Real y) {
    const int resets = link_.resets();
    const int alarms = link_.alarms();
    const int epoch = link_.interrupts();
    if (!send(moveCommand(state_.XYspeed, x, y))) return false;
    // A continuous jog streams its moves without waiting for the machine. A
    // machine never seen standing after the move is somewhere on its way:
    // the position is unknown until it is read again.
    if (!state_.JogContinuous && !waitFinished()) {
        if (lastWait_ == WaitEnd::TimedOut) positionKnown_ = false;
        return false;
    }
    host_.processEvents();
    // An alarm (a limit switch) or a lost port meanwhile: the machine stopped
    // short of the target, where nobody knows.
    if (link_.alarms() != alarms || link_.gone()) return false;
    // A STOP meanwhile reset the controller: the move ended wherever the
    // machine stood, and the re-initialisation has taken that position.
    // Claiming the target would make the next jog step jump by the rest of
    // the interrupted move.
    if (link_.resets() != resets || link_.interrupts() != epoch) return false;
    state_.PosX = x;
    state_.PosY = y;
    return true;
}

void CommandChannel::readMachinePosition() {
    const StatusPosition pos = link_.machinePosition();
    if (pos.x) state_.MachineX = *pos.x;
    if (pos.y) state_.MachineY = *pos.y;
}

std::optional<Real> CommandChannel::standingZ() {
    return link_.machinePosition().z;
}

void CommandChannel::resetUnanswered() {
    link_.resetUnanswered();
    positionKnown_ = false;
}

bool CommandChannel::bringUp(bool resetSent) {
    const QString banner = link_.resetUntilBanner(resetSent);
    if (banner.isEmpty()) return false;
    // As it came, line ends included; stray bytes in it shown, not as mojibake.
    host_.log(printableLine(banner, true));
    send(QStringLiteral("$X"));         // release the alarm lock
    send(QStringLiteral("G21F200M5"));  // millimetres, feed 200, spindle off
    readMachinePosition();
    state_.PosX = state_.MachineX;
    state_.PosY = state_.MachineY;
    // Reset and unlocked: the controller's position is the one just read.
    positionKnown_ = true;
    return true;
}

}  // namespace qv
