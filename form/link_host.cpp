// The window as the link's host: how the link waits while the window stays
// alive, the port's open, read and write, one line at a time to the
// controller. The exchange itself is the link's (machine/grbl_link.h); the
// window logs it and shows what the controller did on its own: an alarm, a
// restart, a machine that does not get anywhere.

#include "form/unit2.h"
#include "job/job_display.h"
#include "machine/grbl_protocol.h"

namespace qv {

// The link waits as the window does (its events run in every 10 ms step), by
// the window's clock, is connected while the window is, and ends its waits
// when a stopped job unwinds. What the controller says unasked goes to the log.
GrblLink::Host TForm1::LinkHost() {
    return {
        .wait = [this](int ms) { Delay(ms); },
        .connected = [this] { return CNCConnected; },
        .stopped = [this] { return WaitsEnd(); },
        .alarmed = [this](const QString& alarm) { CNC_NoteAlarm(alarm); },
        .restarted = [this](const QString& banner) { CNC_NoteRestart(banner); },
        .lost = [this] { CNC_ConnectionLost(); },
        .noProgress = [this] { CNC_NoteNoProgress(); },
        .now = [this] { return clock.nowMs(); },
        // The controller's own words, as the log shows its banner: the line as it came.
        .said = [this](const QString& line) { AddLog(line); },
        .noise =
            [this](const QString& line) {
                AddLog(QStringLiteral("CNC sent an unknown line: ") + printableLine(line));
            },
    };
}

bool TForm1::OpenCOMport(const QString& device) {
    if (!CNCConnected) {
        link_.open(device);  // a failure shows as a port not open; Connect reports it
    }
    return link_.isOpen();
}

QString TForm1::ReadCOMport() {
    return link_.read();
}

QString TForm1::CNC_StreamStatus() {
    return link_.streamStatus();
}

// Every answer passes here, whichever exchange reads it. A controller in
// alarm has lost its position or stands on a limit switch, and refuses every
// line until it is unlocked: a job cannot go on. It is stopped as a lost port
// stops it; the controller is neither reset nor unlocked behind the
// operator's back (the next job's start does that). Our own resets (STOP,
// RUN, connecting) cause an alarm by design while the machine moves: those
// are no news.
//
// Whether it came in a job or not, the jog panel is off from the alarm until
// our bring-up unlocks the controller: a white arrow would take a press the
// controller refuses (error:9), and nothing would move.
void TForm1::CNC_NoteAlarm(const QString& alarm) {
    if (link_.resetting()) return;
    if (JobRunning && !JobStopped) {
        controllerLocked_ = true;  // shown by the job's stop
        AddLog(QStringLiteral("CNC ALARM: ") + alarm);
        StopJobBecause(QStringLiteral("CNC ALARM: ") + alarm, alarmStopAdvice());
        CNC_JogDisable();
        return;
    }
    if (!JobBusy()) {
        ShowIdleAlarm(alarm);
    } else {
        // A stopped job still unwinding: its end shows why it stopped.
        controllerLocked_ = true;
        CNC_JogDisable();
    }
}

void TForm1::ShowIdleAlarm(const QString& alarm) {
    // The controller stopped its spindle and refuses every move until reset.
    if (btJOGDrillMotor->brushColor() == clYellow) btJOGDrillMotor->setBrushColor(clWhite);
    // Every report of the alarm ends what waits and keeps the panel off;
    // only its first is shown and logged.
    InterruptOperations();
    CNC_JogDisable();
    if (controllerLocked_) return;
    controllerLocked_ = true;
    ShowStatus2(clRed, clYellow, QStringLiteral("CNC ALARM: ") + alarm);
    AddLog(QStringLiteral("CNC ALARM: ") + alarm + QStringLiteral(" - STOP or RUN resets the machine"));
}

void TForm1::CNC_NoteRestart(const QString& banner) {
    AddLog(banner);
    AddLog(QStringLiteral("CNC restarted by itself: its work position is lost"));
    channel_.setPositionKnown(false);
    // A restart stops the spindle, and the controller forgot what it was doing.
    if (btJOGDrillMotor->brushColor() == clYellow) btJOGDrillMotor->setBrushColor(clWhite);
    if (JobRunning && !JobStopped) {
        StopJob(JobStop::Restarted);
    } else if (!JobBusy()) {
        ShowStatus2(clRed, clYellow, QStringLiteral("CONTROLLER RESTARTED"));
    }
    InterruptOperations();
}

void TForm1::CNC_NoteNoProgress() {
    ShowStatus2(clYellow, clRed, QStringLiteral("CNC DOES NOT MOVE - WAITING"), true);
    AddLog(QStringLiteral("CNC reports it is busy but does not move"));
}

bool TForm1::LinkGone() const {
    return link_.gone();
}

void TForm1::WriteCOMport(const QByteArray& bytes) {
    link_.write(bytes);
}

bool TForm1::CNC_SendCommand(const QString& command) {
    return channel_.send(command);
}

}  // namespace qv
