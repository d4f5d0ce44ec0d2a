#pragma once
// The jog panel without the window: a step or a held continuous jog of the
// XY arrows, a Z step, the spindle switch. One operation of the panel runs at
// a time: a second one nested in the first one's waits would start from the
// position as it was before the first ended, or take its answers. So a press
// that comes while one runs is kept and carried out, in its turn, once the
// machine has finished what runs; STOP, RUN or a lost machine drop what is
// kept. A press on an arrow whose own step runs (yellow) is refused.
//
// The controls are their own lamps (off, ready, busy; the spindle button:
// busy is "spindle on"), and every press is judged by its control's lamp.

#include <deque>
#include <functional>

#include "core/activity.h"
#include "core/may_start.h"
#include "core/state.h"
#include "machine/command_channel.h"
#include "machine/grbl_link.h"

namespace qv {

enum class JogControl { XDn, XUp, YDn, YUp, ZUp, ZDn, Spindle };

class JogHost {
  public:
    enum class Lamp { Off, Ready, Busy };
    virtual ~JogHost() = default;
    virtual Lamp lamp(JogControl control) const = 0;
    virtual void setLamp(JogControl control, Lamp lamp) = 0;
    // The "may this start now" table, as the window asks it.
    virtual bool mayStart(Operation operation) const = 0;
    // The step's end, heard when the operator chose to.
    virtual void stepDone() = 0;
    // A wait of `ms` in 10 ms steps, serving the operator meanwhile.
    virtual void delay(int ms) = 0;
};

class JogEngine {
  public:
    JogEngine(State& state, GrblLink& link, CommandChannel& machine, Activities& activities,
              JogHost& host);

    // An arrow pressed: one step of JogStep, or with `continuous` a stream of
    // short moves for as long as the press is held on the arrow.
    void pressXY(JogControl arrow, bool continuous, int dx, int dy);
    // The press on the arrow ended (released, or the pointer left it).
    void releaseXY(JogControl arrow);
    // One relative Z step of JogStep; `direction` is '+' or '-'.
    void pressZ(JogControl arrow, char direction);
    // The spindle on or off, as the button shows it now.
    void pressSpindle();
    // STOP, RUN or the machine took the machine from under the panel: kept
    // presses are dropped and a running stream ends.
    void interrupt();

  private:
    bool refuses(JogControl control, Operation kind) const;
    void press(JogControl control, Operation kind, std::function<void()> operation);
    void runOperation(std::function<void()> operation);
    void stepXY(JogControl arrow, bool continuous, int dx, int dy);
    void stream(JogControl arrow, int dx, int dy, int epoch);
    void stepZ(JogControl arrow, char direction);
    void spindle();
    bool interrupted(int epoch) const { return link_.interrupts() != epoch; }

    State& s_;
    GrblLink& link_;
    CommandChannel& machine_;
    Activities& activities_;
    JogHost& host_;
    struct KeptPress {
        JogControl control;
        Operation kind;
        std::function<void()> operation;
    };
    std::deque<KeptPress> kept_;
    // The arrow a continuous press is held on, and the arrow whose stream runs.
    std::optional<JogControl> held_;
    std::optional<JogControl> streaming_;
};

}  // namespace qv
