#pragma once
// The connection to the machine without a window: CONNECT and CLOSE, the
// bring-up that puts GRBL into a known state, the port watch, the reset of
// STOP without a job, and what the controller does on its own (an alarm, a
// restart, a machine that does not get anywhere). The connection decides
// what each of these means for the machine, a job and the jog panel; its
// host shows it (the lamp, the caption, the port list, the texts and their
// colours) and forwards what a running job must hear to the job.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/activity.h"
#include "core/state.h"
#include "machine/command_channel.h"
#include "machine/grbl_link.h"

namespace qv {

// The system's port names (a comma list) as the entries of a port list:
// every piece between commas is one, an empty piece too; only an empty text
// after the last comma is left out. None when the system names no port.
QStringList portListEntries(const QString& names);

// Why the machine, not the operator, ends a running job.
enum class MachineStop {
    PortLost,   // the machine's port went away
    Alarm,      // the controller reported an alarm and is locked
    Restarted,  // the controller restarted by itself and forgot its work offset
};

class ConnectionHost {
  public:
    virtual ~ConnectionHost() = default;

    // CONNECT and CLOSE.
    // CLOSE released the port of `device`.
    virtual void closed(const QString& device) = 0;
    // `device` could not be opened; `reason` in the system's words (may be empty).
    virtual void openFailed(const QString& device, const QString& reason) = 0;
    // `device` is open and counted connected; the bring-up follows.
    virtual void opened(const QString& device) = 0;
    // No banner came: the port is released again.
    virtual void noResponse() = 0;

    // The port watch.
    // A tick while not connected.
    virtual void notConnected() = 0;
    // The system's port names are not those of the last tick.
    virtual void portsChanged() = 0;
    // The machine's port of `device` went away; the connection has ended.
    virtual void lost(const QString& device) = 0;

    // What the controller does on its own.
    // An alarm outside a job: its first report, until our bring-up unlocks.
    virtual void alarmed(const QString& alarm) = 0;
    // The controller restarted by itself (its banner); `outsideJob`: no job
    // runs or unwinds, which would show the stop itself.
    virtual void restarted(const QString& banner, bool outsideJob) = 0;
    // The machine reports that it is busy but has not moved for seconds.
    virtual void noProgress() = 0;
    // The reset of STOP without a job unlocked a controller an alarm had locked.
    virtual void unlocked(const QString& device) = 0;
    // The controller stopped the spindle (an alarm, a restart).
    virtual void spindleStopped() = 0;

    // A running job ends because of the machine. `detail`: the device of a
    // lost port, the alarm, the restarted controller's banner.
    virtual void stopJob(MachineStop why, const QString& detail) = 0;

    // The jog panel usable (as far as the machine takes lines) or off.
    virtual void enableJogPanel(bool on) = 0;
    // Every wait running now ends, and presses kept for later are dropped.
    virtual void interruptOperations() = 0;
    // The operator's events are served.
    virtual void processEvents() = 0;
};

class Connection {
  public:
    Connection(GrblLink& link, CommandChannel& channel, State& state, Activities& activities,
               ConnectionHost& host);

    // CONNECT: open the port COMport names and bring the controller up; or,
    // connected, CLOSE.
    void connectOrClose();
    // The controller brought into a known state (reset until its banner,
    // unlocked, millimetres, feed, spindle off, the position read), which
    // also lifts the lock of an alarm. False when no banner came.
    // `resetSent`: the reset byte was just written; its banner is awaited.
    bool bringUp(bool resetSent = false);
    // The port watch's tick: not connected, the port list kept in step with
    // the system; connected, the machine's port checked by its exact name,
    // and with nothing under way what the controller said unasked is read.
    void watch();
    // The machine's port is gone: the connection ends, a running job stops.
    void lost();
    // STOP without a job: the machine may still move a long jog step or turn
    // the spindle. One reset, and the bring-up after its banner.
    void resetIdle();

    // What the link reports of the controller.
    void noteAlarm(const QString& alarm);
    void noteRestart(const QString& banner);
    void noteNoProgress();

    // The port, for those who speak to it directly.
    // Opens `device` unless connected; true when the port is open.
    bool open(const QString& device);
    // Releases the port (the program ends); the connection flag is left alone.
    void close();
    QString read();
    void write(const QByteArray& bytes);
    QString streamStatus();
    QString device() const;
    void setDevice(const QString& device);
    QString portNames() const;
    // The device is among the system's ports under exactly its name: ttyUSB1
    // is not present because ttyUSB10 is.
    bool portListed() const;

    // The controller takes lines: connected, the port open, and no alarm
    // locks it. The jog panel is usable only then.
    bool takesLines() const;
    // An alarm locks the controller until our bring-up unlocks it.
    bool locked() const { return locked_; }

  private:
    void closeByOperator();
    void connect();
    // A job runs, unwinds after a stop, or STOP's reset runs.
    bool jobBusy() const;

    GrblLink& link_;
    CommandChannel& channel_;
    State& s_;
    Activities& activities_;
    ConnectionHost& host_;
    bool locked_ = false;
};

}  // namespace qv
