#pragma once
// What each control of the window does, as its tooltip says it, in the state
// the program is in now: a button that does nothing now says why, and what
// the operator must do first. Also why EXIT or the desktop's close cannot
// end the program now.

#include <QString>

#include "core/may_start.h"

namespace qv {

// The controls whose tooltip this file writes.
enum class Control {
    Run,          // RUN / RELEASE
    Pause,        // PAUSE / CONTINUE
    Stop,         // STOP
    File,         // FILE
    Connect,      // CONNECT / CLOSE
    Exit,         // EXIT
    AutoCorrect,  // the Auto-Correction box
    Step,         // the step choice of the jog panel (each of its buttons)
    Beep,         // the Beep box
    PortList,     // the port list
};

// The program's state as the tooltips depend on it.
struct HintState {
    Activity now;
    bool paused = false;  // a running job waits at PAUSE
};

// The tooltip of `control` now.
QString controlHint(Control control, const HintState& state);

// Why the program may not end now, for the operator; empty when it may (or
// when it is already ending).
QString leaveRefusal(const Activity& now);

}  // namespace qv
