#pragma once
// The machine without the window: the link, the command channel and the
// connection on a test's serial port and clock, wired as the window wires
// them, with a host that records what the connection reports. Its waits are
// the window's: 10 ms steps on the clock, in each of which the operator may
// act (`during`).

#include <QCoreApplication>
#include <QStringList>
#include <functional>

#include "core/activity.h"
#include "core/clock.h"
#include "core/may_start.h"
#include "core/state.h"
#include "machine/command_channel.h"
#include "machine/connection.h"
#include "machine/grbl_lines.h"
#include "machine/grbl_link.h"
#include "support/fakes.h"
#include "support/sim_serial.h"

namespace qv::test {

struct MachineRig : ConnectionHost {
    SerialPort& port;
    Clock& machineClock;  // the clock the waits sleep by
    State state;
    Activities activities;
    // The operator's log: the channel's lines, the controller's own words.
    QStringList log;
    // What the connection reported, in order ("opened ttyUSB0", "jog off").
    QStringList reports;
    // The channel's waits for the machine: true as one begins, false as it ends.
    QList<bool> waits;
    // Called in every 10 ms step of a wait, after the clock's step.
    std::function<void()> during;

    GrblLink link{port,
                  {.wait = [this](int ms) { wait(ms); },
                   .connected = [this] { return state.CNCConnected; },
                   .stopped = [this] { return waitsEnd(); },
                   .alarmed = [this](const QString& alarm) { connection.noteAlarm(alarm); },
                   .restarted = [this](const QString& banner) { connection.noteRestart(banner); },
                   .lost = [this] { connection.lost(); },
                   .noProgress = [this] { connection.noteNoProgress(); },
                   .now = [this] { return machineClock.nowMs(); },
                   .said = [this](const QString& line) { log << line; },
                   .noise = [this](const QString& line) { log << unknownLineLog(line); }}};
    CommandChannel channel{link,
                           state,
                           {.log = [this](const QString& line) { log << line; },
                            .waiting = [this](bool waiting) { waits << waiting; },
                            .waitsEnd = [this] { return waitsEnd(); },
                            .processEvents = [] {}}};
    Connection connection{link, channel, state, activities, *this};

    MachineRig(SerialPort& serial, Clock& clock) : port(serial), machineClock(clock) {
        state.COMport = QStringLiteral("ttyUSB0");
    }
    MachineRig(const MachineRig&) = delete;
    MachineRig& operator=(const MachineRig&) = delete;

    // As the window waits: 10 ms steps, the operator served in each.
    void wait(int ms) {
        const auto waiting = activities.enter(Busy::Wait);
        machineClock.startWait();
        for (int step = 0; step < ms; step += 10) {
            machineClock.sleepMs(10);
            QCoreApplication::processEvents();
            if (during) during();
        }
    }
    // A stopped job unwinds: the waits for the machine end at once.
    bool waitsEnd() const { return state.JobStopped && activityNow(activities, state).jobBusy(); }
    // The reports from `from` on.
    QStringList reportsSince(qsizetype from) const { return reports.mid(from); }

    // ConnectionHost: each report as a line.
    void closed(const QString& device) override { reports << "closed " + device; }
    void openFailed(const QString& device, const QString& reason) override {
        reports << "openFailed " + device + ": " + reason;
    }
    void opened(const QString& device) override { reports << "opened " + device; }
    void noResponse() override { reports << "noResponse"; }
    void notConnected() override { reports << "notConnected"; }
    // The window lists the ports anew, as the system names them now.
    void portsChanged() override { reports << "portsChanged " + port.portNames(); }
    void lost(const QString& device) override { reports << "lost " + device; }
    void alarmed(const QString& alarm) override { reports << "alarmed " + alarm; }
    void restarted(const QString& banner, bool outsideJob) override {
        reports << "restarted " + banner + (outsideJob ? " (outside a job)" : " (in a job)");
    }
    void noProgress() override { reports << "noProgress"; }
    void unlocked(const QString& device) override { reports << "unlocked " + device; }
    void spindleStopped() override { reports << "spindleStopped"; }
    void stopJob(MachineStop why, const QString& detail) override {
        const char* name = why == MachineStop::PortLost ? "port lost"
                           : why == MachineStop::Alarm  ? "alarm"
                                                        : "restarted";
        reports << QStringLiteral("stopJob ") + name + ": " + detail;
    }
    void enableJogPanel(bool on) override { reports << (on ? "jog on" : "jog off"); }
    void interruptOperations() override {
        reports << "interrupt";
        link.interrupt();
    }
    void processEvents() override { reports << "events"; }
};

// On a test serial port and the virtual clock.
template <typename Serial>
struct VirtualMachine : FakeParts<Serial>, MachineRig {
    VirtualMachine() : MachineRig(this->serial, this->clock) {}
};

// The simulated controller on "ttyUSB0", its time run by the clock.
struct SimMachine : VirtualMachine<SimSerial> {
    explicit SimMachine(grblsim::Options options = {}) {
        serial.sim = grblsim::Controller(options);
        clock.onSleep = [this](int ms) { serial.advance(ms); };
    }
    // Connects as CONNECT does, then forgets what the connection sent and
    // what was reported and logged.
    void connect() {
        connection.connectOrClose();
        serial.logStart = serial.sim.log().size();
        reports.clear();
        log.clear();
    }
    // The lines the controller received, status queries left out.
    QStringList lines() const { return serial.lines(); }
};

// A controller the test scripts (ScriptedSerial), its port open and counted
// connected, with the virtual clock.
struct ScriptedMachine : VirtualMachine<ScriptedSerial> {
    ScriptedMachine() {
        serial.open(nullptr);
        state.CNCConnected = true;
    }
};

}  // namespace qv::test
