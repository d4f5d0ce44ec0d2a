#pragma once
// What the operator may start now. The program runs each long operation
// inside the handler that started it and pumps events in its waits, so a
// click can arrive while a job, a connection, STOP's reset, EXIT or a jog is
// still running underneath it. Whether it may start is decided here, in one
// place, from what the program is busy with.

#include "core/activity.h"
#include "core/state.h"

namespace qv {

// The operations a handler starts.
enum class Operation {
    Run,           // RUN: start the loaded job
    Release,       // RUN while it reads RELEASE: clear a STOP
    Pause,         // PAUSE / CONTINUE
    StopIdle,      // STOP without a job: reset the machine
    Connect,       // CONNECT / CLOSE
    PortChoice,    // a click in the port list
    File,          // FILE, and the drill file named on the command line
    Exit,          // EXIT: begin
    Leave,         // EXIT: save the settings and end, after its wait
    DesktopClose,  // the desktop's close request (Alt+F4, the title bar)
    JogXY,         // an arrow: a step or a continuous jog
    JogZ,          // Z up or down
    Spindle,       // the spindle button
};

// What the program is busy with, as far as starting something depends on it.
struct Activity {
    bool connected = false;         // the machine is connected
    bool connecting = false;        // a connection is being made (waiting for the banner)
    bool jobRunning = false;        // a job drills
    bool jobActive = false;         // RUN's job has not returned yet
    bool stopping = false;          // STOP's reset sequence runs
    bool jobStopped = false;        // a job was stopped and not released yet
    bool haveFile = false;          // a drill file is loaded
    bool exitRunning = false;       // EXIT's sequence runs
    bool exiting = false;           // EXIT is closing the window

    // A job started, or one stopped that has not unwound, or STOP's reset.
    bool jobBusy() const { return jobRunning || jobActive || stopping; }
};

bool startAllowed(Operation operation, const Activity& now);

// What the table reads, from what runs now and the job and connection flags.
Activity activityNow(const Activities& busy, const State& state);

}  // namespace qv
