#include "machine/jog_engine.h"

#include <utility>

#include "machine/grbl_protocol.h"
#include "machine/jog.h"

namespace qv {

namespace {
// A status query's answer is read 10 ms after it went out (the wait's step),
// and the next move goes out right after: the least time between the moment
// a report describes and the next move's arrival at the machine.
constexpr int kReportToMoveMs = 10;
// Status queries in a row without a readable report that end a continuous jog.
constexpr int kSilentQueries = 3;
using Lamp = JogHost::Lamp;
}  // namespace

JogEngine::JogEngine(State& state, GrblLink& link, CommandChannel& machine,
                     Activities& activities, JogHost& host)
    : s_(state), link_(link), machine_(machine), activities_(activities), host_(host) {}

// A control refuses a press visibly, by its colour: a disabled panel is
// grey, and an arrow whose own step still runs is yellow. A second click on
// that arrow would add a second step to the one the operator sees running
// (with the 50 mm step, 100 mm for one). The spindle button's busy colour
// means "spindle on": a press on it switches the spindle off.
bool JogEngine::refuses(JogControl control, Operation kind) const {
    const Lamp lamp = host_.lamp(control);
    if (lamp == Lamp::Off) return true;
    if (lamp == Lamp::Busy && control != JogControl::Spindle) return true;
    return !host_.mayStart(kind);
}

void JogEngine::press(JogControl control, Operation kind, std::function<void()> operation) {
    if (refuses(control, kind)) return;
    if (activities_.running(Busy::JogPanel)) {
        kept_.push_back({control, kind, std::move(operation)});
        return;
    }
    runOperation(std::move(operation));
}

void JogEngine::runOperation(std::function<void()> operation) {
    for (;;) {
        {
            const auto busy = activities_.enter(Busy::JogPanel);
            operation();
        }
        // The next press kept meanwhile, judged as it stands now.
        for (;;) {
            if (activities_.running(Busy::JogPanel) || kept_.empty()) return;
            KeptPress next = std::move(kept_.front());
            kept_.pop_front();
            if (host_.lamp(next.control) == Lamp::Off || !host_.mayStart(next.kind)) continue;
            operation = std::move(next.operation);
            break;
        }
    }
}

void JogEngine::interrupt() {
    kept_.clear();
    s_.JogContinuous = false;
    // What was interrupted returns only after whatever runs now (a job
    // started inside a jog step's wait): the panel is free for it.
    activities_.jogPanelGivesWay();
}

void JogEngine::pressXY(JogControl arrow, bool continuous, int dx, int dy) {
    // A refused press holds nothing: a stream still finishing on this arrow
    // must not take it for its own.
    if (refuses(arrow, Operation::JogXY)) return;
    // Held from now on, whatever becomes of the press: its release may come
    // before the stream has begun, and must end it all the same.
    if (continuous) held_ = arrow;
    press(arrow, Operation::JogXY,
          [this, arrow, continuous, dx, dy] { stepXY(arrow, continuous, dx, dy); });
}

void JogEngine::stepXY(JogControl arrow, bool continuous, int dx, int dy) {
    const int epoch = link_.interrupts();
    if (!machine_.waitFinished() || interrupted(epoch)) return;
    // The link or the panel may have gone while the machine was awaited.
    if (!s_.CNCConnected || link_.gone() || host_.lamp(arrow) == Lamp::Off) return;
    // After the controller restarted by itself its work position is its
    // machine position: read it, or the step would go from a stale one.
    if (!machine_.positionKnown()) {
        machine_.readMachinePosition();
        if (interrupted(epoch)) return;
        s_.PosX = s_.MachineX;
        s_.PosY = s_.MachineY;
        machine_.setPositionKnown(true);
    }

    host_.setLamp(arrow, Lamp::Busy);
    if (continuous) {
        s_.JogContinuous = true;
        streaming_ = arrow;
        stream(arrow, dx, dy, epoch);
        streaming_.reset();
    } else {
        s_.JogContinuous = false;
        const JogTarget t = jogTarget(s_.PosX, s_.PosY, dx, dy, s_.JogStep);
        machine_.moveTo(t.x, t.y);
    }
    // A panel switched off during the move stays off.
    if (host_.lamp(arrow) != Lamp::Off) host_.setLamp(arrow, Lamp::Ready);
    if (!interrupted(epoch)) host_.stepDone();
}

// The moves of a continuous jog, paced by the machine's status reports: the
// next move goes out as soon as the machine will have no more than one step
// left to run when it arrives, so it always has up to two steps queued.
// GRBL plans every move to end at a standstill at the end of what is queued,
// so the distance queued is what lets it go fast: sent later, the machine
// slows down for a stop it does not make. Sent faster than the machine
// carries them out, the moves would pile up in GRBL's planner (15 of them),
// and the machine would run on long after the operator lets go; with the
// planner full GRBL also holds its "ok" back.
void JogEngine::stream(JogControl arrow, int dx, int dy, int epoch) {
    // Besides the release, a lost link, a switched panel (the arrow no longer
    // shows busy), STOP, RUN and a reset of the controller end the stream:
    // nothing may go on feeding the machine moves that nobody asked for. A
    // press released before the stream began still makes its one step.
    bool stepped = false;
    const auto going = [&] {
        return (held_ == arrow || !stepped) && s_.JogContinuous && s_.CNCConnected &&
               link_.isOpen() && host_.lamp(arrow) == Lamp::Busy && !interrupted(epoch);
    };
    const JogTarget commandedFrom{s_.PosX, s_.PosY};
    std::optional<JogTarget> machineFrom;
    int silentQueries = 0;
    while (going()) {
        const std::optional<GrblLine> status = link_.statusReport();
        const StatusPosition report = status ? status->position : StatusPosition{};
        if (!report.x || !report.y) {
            // Without reports the stream cannot know what the machine still
            // has to do, and must not feed it more.
            if (++silentQueries >= kSilentQueries) break;
            continue;
        }
        silentQueries = 0;
        const JogTarget here{*report.x, *report.y};
        if (!machineFrom) machineFrom = here;
        const Real step = continuousJogStep(s_.JogStep);
        // The machine's speed, where the report gives it (GRBL 1.1), in mm/s.
        const Real speed = status->feed.value_or(0) / 60.0L;
        const Real left = jogLeftOnArrival(
            jogDistanceLeft(commandedFrom, {s_.PosX, s_.PosY}, *machineFrom, here, dx, dy), speed,
            kReportToMoveMs);
        if (!jogHasRoom(left, step)) {
            host_.delay(jogPaceMs(left, step, speed, kReportToMoveMs));
            continue;
        }
        if (!going()) break;
        const JogTarget t = jogTarget(s_.PosX, s_.PosY, dx, dy, step);
        stepped = true;
        machine_.moveTo(t.x, t.y);
    }
    s_.JogContinuous = false;
}

void JogEngine::releaseXY(JogControl arrow) {
    if (held_ == arrow) held_.reset();
    if (!s_.CNCConnected || streaming_ != arrow) return;
    if (s_.JogContinuous && host_.lamp(arrow) != Lamp::Off) host_.setLamp(arrow, Lamp::Ready);
    s_.JogContinuous = false;
}

// One relative Z move of JogStep at F100; it leaves the machine in relative
// mode, and the next XY move sets absolute mode again. No position changes.
void JogEngine::pressZ(JogControl arrow, char direction) {
    if (s_.JogStep > 10.0L) return;  // the 50 mm step is no Z step
    press(arrow, Operation::JogZ, [this, arrow, direction] { stepZ(arrow, direction); });
}

void JogEngine::stepZ(JogControl arrow, char direction) {
    const int epoch = link_.interrupts();
    if (!machine_.waitFinished() || interrupted(epoch)) return;
    if (!s_.CNCConnected || link_.gone() || host_.lamp(arrow) == Lamp::Off) return;
    host_.setLamp(arrow, Lamp::Busy);
    machine_.send(zJogCommand(direction, s_.JogStep));
    if (host_.lamp(arrow) != Lamp::Off) host_.setLamp(arrow, Lamp::Ready);
}

// The spindle button shows what the controller accepted. GRBL answers "M3",
// "M4" and "M5" only once the machine stands, so, as the arrows do, the
// button first waits for the machine; then the line goes out, and only its
// "ok" changes the lamp. Without a connection nothing is sent and the lamp
// stays.
void JogEngine::pressSpindle() {
    press(JogControl::Spindle, Operation::Spindle, [this] { spindle(); });
}

void JogEngine::spindle() {
    const int epoch = link_.interrupts();
    // STOP, RUN or the machine may take over while the machine is awaited:
    // a spindle that starts after an emergency stop is the last thing wanted.
    if (!machine_.waitFinished() || interrupted(epoch)) return;
    const Lamp lamp = host_.lamp(JogControl::Spindle);
    // The panel may have been switched off while the machine was awaited.
    if (lamp == Lamp::Off) return;
    const bool on = lamp == Lamp::Ready;
    if (!machine_.send(on ? s_.DRLspeed + QStringLiteral("M4") : QStringLiteral("M5"))) return;
    if (host_.lamp(JogControl::Spindle) != Lamp::Off && !interrupted(epoch))
        host_.setLamp(JogControl::Spindle, on ? Lamp::Busy : Lamp::Ready);
}

}  // namespace qv
