#include "machine/connection.h"

#include <QStringList>

#include "core/may_start.h"
#include "machine/grbl_protocol.h"

namespace qv {

Connection::Connection(GrblLink& link, CommandChannel& channel, State& state,
                       Activities& activities, ConnectionHost& host)
    : link_(link), channel_(channel), s_(state), activities_(activities), host_(host) {}

bool Connection::jobBusy() const {
    return activityNow(activities_, s_).jobBusy();
}

void Connection::connectOrClose() {
    s_.JobRunning = false;
    if (s_.CNCConnected)
        closeByOperator();
    else
        connect();
}

void Connection::closeByOperator() {
    link_.close();
    s_.CNCConnected = false;
    host_.closed(link_.device());
    host_.enableJogPanel(false);
}

void Connection::connect() {
    // Clicks that would start, end or reset a connection meanwhile are
    // refused: they would run nested inside its waits.
    const auto connecting = activities_.enter(Busy::Connecting);
    link_.setDevice(s_.COMport);
    if (!open(s_.COMport)) {
        host_.openFailed(link_.device(), link_.openError());
        host_.enableJogPanel(false);
        return;
    }
    s_.CNCConnected = true;
    host_.opened(link_.device());
    // Without the banner the connect ends as a silent controller, also when
    // the port watch closed the port during the exchange. A port lost after
    // the banner keeps the watch's report, and the jog panel stays off
    // (it takes lines only while connected).
    if (bringUp()) {
        host_.enableJogPanel(true);
        return;
    }
    s_.CNCConnected = false;
    link_.close();
    host_.noResponse();
    host_.enableJogPanel(false);
}

bool Connection::bringUp(bool resetSent) {
    if (!channel_.bringUp(resetSent)) return false;
    locked_ = false;  // reset and "$X": the controller takes lines again
    return true;
}

// Not connected the watch keeps the port list in step with the system;
// connected it checks that the machine's port is still there, so that an
// unplugged machine ends the connection and stops a job. With nothing else
// under way it also reads what the controller said unasked: an alarm or a
// restart shows even while nobody works the machine.
void Connection::watch() {
    if (!s_.CNCConnected) {
        host_.notConnected();
        const QString ports = link_.portNames();
        if (ports == s_.LastPortList) return;
        host_.portsChanged();
        s_.LastPortList = ports;
        return;
    }
    // A port the serial layer closed after an error is gone too.
    if (portListed() && link_.isOpen()) {
        // Only outside every wait: a read inside one would take what the
        // waiting exchange is owed.
        if (activities_.idle() && !jobBusy()) link_.read();
        return;
    }
    lost();
    host_.processEvents();
}

void Connection::lost() {
    if (!s_.CNCConnected) return;
    link_.close();
    s_.CNCConnected = false;
    if (s_.JobRunning) {
        s_.JobRunning = false;
        s_.JobStopped = true;
        host_.stopJob(MachineStop::PortLost, link_.device());
    }
    host_.lost(link_.device());
    host_.interruptOperations();
    host_.enableJogPanel(false);
}

void Connection::resetIdle() {
    link_.write(QByteArray(1, kSoftReset));
    host_.interruptOperations();
    // A press during the reset would move the machine the operator just
    // stopped: the panel takes none until the reset is done.
    host_.enableJogPanel(false);
    const bool wasLocked = locked_;
    bool unlocked = false;
    {
        // One reset: the bring-up waits for the banner of the one just
        // written (a controller aborting a move sends it about half a second
        // later); a second reset would only start it over.
        const auto stopping = activities_.enter(Busy::Stopping);
        unlocked = bringUp(true);
    }
    if (!unlocked || !s_.CNCConnected) return;
    // A controller that was locked by an alarm is usable again.
    if (wasLocked) host_.unlocked(link_.device());
    // The reset stopped the spindle: the panel comes back ready.
    host_.enableJogPanel(true);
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
// our bring-up unlocks the controller: a ready arrow would take a press the
// controller refuses (error:9), and nothing would move.
void Connection::noteAlarm(const QString& alarm) {
    if (link_.resetting()) return;
    if (s_.JobRunning && !s_.JobStopped) {
        locked_ = true;  // shown by the job's stop
        host_.stopJob(MachineStop::Alarm, alarm);
        host_.enableJogPanel(false);
        return;
    }
    if (jobBusy()) {
        // A stopped job still unwinding: its end shows why it stopped.
        locked_ = true;
        host_.enableJogPanel(false);
        return;
    }
    // The controller stopped its spindle and refuses every move until reset.
    // Every report of the alarm ends what waits and keeps the panel off;
    // only its first is shown.
    host_.spindleStopped();
    host_.interruptOperations();
    host_.enableJogPanel(false);
    if (locked_) return;
    locked_ = true;
    host_.alarmed(alarm);
}

// The controller restarted by itself: the work offset is gone, a job cannot
// go on, and the position must be read anew.
void Connection::noteRestart(const QString& banner) {
    const bool inJob = s_.JobRunning && !s_.JobStopped;
    host_.restarted(banner, !inJob && !jobBusy());
    channel_.setPositionKnown(false);
    // A restart stops the spindle, and the controller forgot what it was doing.
    host_.spindleStopped();
    if (inJob) host_.stopJob(MachineStop::Restarted, banner);
    host_.interruptOperations();
}

void Connection::noteNoProgress() {
    host_.noProgress();
}

bool Connection::open(const QString& device) {
    // A failure shows as a port not open; CONNECT reports it.
    if (!s_.CNCConnected) link_.open(device);
    return link_.isOpen();
}

void Connection::close() {
    link_.close();
}

QString Connection::read() {
    return link_.read();
}

void Connection::write(const QByteArray& bytes) {
    link_.write(bytes);
}

QString Connection::streamStatus() {
    return link_.streamStatus();
}

QString Connection::device() const {
    return link_.device();
}

void Connection::setDevice(const QString& device) {
    link_.setDevice(device);
}

QString Connection::portNames() const {
    return link_.portNames();
}

bool Connection::portListed() const {
    return link_.portNames().split(QLatin1Char(','), Qt::SkipEmptyParts).contains(link_.device());
}

QStringList portListEntries(const QString& names) {
    if (names.isEmpty()) return {};
    QStringList entries = names.split(QLatin1Char(','));
    if (entries.last().isEmpty()) entries.removeLast();
    return entries;
}

bool Connection::takesLines() const {
    return link_.ready() && !locked_;
}

}  // namespace qv
