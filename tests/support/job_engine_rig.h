#pragma once
// The job engine on its own, without a window: the simulated controller
// behind the link, the virtual clock, the command channel, and a host that
// records what the engine reports (the panels' texts as the window words
// them, the lamps, the prompts, the holes' steps, the log, the board's
// record). An operator acts at every 10 ms step of the waits (`during`); by
// default he confirms every prompt at once.
//
// The connection engine (machine/connection.h) judges the controller's
// alarm, restart and lost port as in the program; the rig, as the window,
// hands a running job's stop on to the job engine. The jog panel's engine
// (machine/jog_engine.h) runs on the same link, its controls' lamps kept as
// the window keeps them: all ready or all off as the panel is switched, the
// spindle button busy while the spindle turns.

#include <QStringList>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/activity.h"
#include "core/may_start.h"
#include "job/job_display.h"
#include "job/job_engine.h"
#include "machine/command_channel.h"
#include "machine/connection.h"
#include "machine/grbl_lines.h"
#include "machine/grbl_link.h"
#include "machine/grbl_protocol.h"
#include "machine/jog_engine.h"
#include "support/fakes.h"
#include "support/sim_serial.h"

namespace qv::test {

using Lamp = JogHost::Lamp;

// The engines on a serial port and a clock of the rig's choosing (the
// simulated controller and the virtual clock below; a scripted port; the real
// firmware on a pseudo-terminal in real time). The clock's sleeps are the
// operator's turns: the rig calls `operatorTurn` after each.
struct JobEngines : JobHost, ConnectionHost, JogHost {
    SerialPort& port;
    Clock& machineClock;
    State s;
    Activities activities;

    // What the window would show: the upper and the lower panel's text.
    QString upper, lower;
    RunLamp runLamp = RunLamp::Ready;
    PauseLamp pauseLamp = PauseLamp::Resting;
    int pauseBlinks = 0;
    // RUN's next click releases a stopped job.
    bool awaitingRelease = false;
    bool jogPanelOn = true;
    // The click line of every prompt shown, the screens in their order, the
    // holes' steps ("moving 2", "drilled 2", "not drilled 2").
    QStringList prompts, screens, holes, logLines;
    // What the board's record is told.
    QStringList recorded;
    // RUN's offer on a board of several sizes: the operator's answer, and
    // the question as asked; the prompts' instructions; the job's size each
    // time the size choice is shown ("0.8", "0": every size).
    bool bitByBit = true;
    QStringList offers, instructions, sizesShown;
    // The operator confirms a prompt at once; when false he leaves it to
    // `during`, which runs at every 10 ms step of the waits.
    bool confirmPrompts = true;
    std::function<void()> during;
    // What the operator does at a prompt as it shows, before he confirms it
    // (a jog, say).
    std::function<void(JobPrompt)> atPrompt;

    GrblLink link{port,
                  {.wait = [this](int ms) { delay(ms); },
                   .connected = [this] { return s.CNCConnected; },
                   .stopped = [this] { return s.JobStopped; },
                   .alarmed = [this](const QString& alarm) { connection.noteAlarm(alarm); },
                   .restarted = [this](const QString& banner) { connection.noteRestart(banner); },
                   .lost = [this] { connection.lost(); },
                   .noProgress = [this] { connection.noteNoProgress(); },
                   .now = [this] { return machineClock.nowMs(); },
                   .said = [this](const QString& line) { logLines << line; },
                   .noise = [this](const QString& line) { logLines << unknownLineLog(line); }}};
    // How often the connection said the machine does not get anywhere.
    int noProgressReports = 0;
    // The alarms the connection showed outside a job; the device of a lost port.
    QStringList alarms;
    QString lostDevice;
    // The restarts the connection reported (the banner, and whether a job
    // ran); the device of the controller STOP unlocked.
    QStringList restarts;
    QString unlockedDevice;
    CommandChannel channel{link,
                           s,
                           {[this](const QString& line) { logLines << line; },
                            [this](bool waiting) { waitingLamp = waiting; },
                            [this] { return s.JobStopped; }, [] {}}};
    // The connection judges what the controller does on its own, as in the
    // program; what a running job must hear it hands on (`stopJob`).
    Connection connection{link, channel, s, activities, *this};
    JobEngine job{s, channel, machineClock, activities, *this};
    JogEngine jog{s, link, channel, activities, *this};
    // The jog panel's controls as the window shows them.
    std::map<JogControl, Lamp> lamps{{JogControl::XDn, Lamp::Ready}, {JogControl::XUp, Lamp::Ready},
                                     {JogControl::YDn, Lamp::Ready}, {JogControl::YUp, Lamp::Ready},
                                     {JogControl::ZUp, Lamp::Ready}, {JogControl::ZDn, Lamp::Ready},
                                     {JogControl::Spindle, Lamp::Ready}};
    bool waitingLamp = false;
    // The hole the drill list shows last; the angle and size error shown.
    std::int32_t listed = 0;
    std::pair<Real, Real> alignment{-1, -1};

    // The operator does `act` once, at the first 10 ms step of the waits
    // where `condition` holds; one act a step, the earliest scripted first.
    void when(std::function<bool()> condition, std::function<void()> act) {
        acts_.push_back({std::move(condition), std::move(act), false});
    }

    // Three holes loaded, the machine counted connected, a job running as RUN
    // leaves it before the job itself begins.
    JobEngines(SerialPort& serialPort, Clock& clock) : port(serialPort), machineClock(clock) {
        setHoles({{10.16L, 5.08L}, {20, 5}, {30, 15}});
        s.CNCConnected = true;
        s.JobRunning = true;
    }
    JobEngines(const JobEngines&) = delete;
    JobEngines& operator=(const JobEngines&) = delete;

    // The operator's turn, after a sleep of the clock: `during`, then the
    // first scripted act that is due.
    void operatorTurn() {
        if (during) during();
        actNow();
    }

    // ConnectionHost: the window's log lines, and a running job told why
    // the machine ended it, one line each as the window does.
    void closed(const QString&) override {}
    void openFailed(const QString&, const QString&) override {}
    void opened(const QString&) override {}
    void noResponse() override {}
    void notConnected() override {}
    void portsChanged() override {}
    void lost(const QString& device) override { lostDevice = device; }
    void alarmed(const QString& alarm) override { alarms << alarm; }
    void restarted(const QString& banner, bool outsideJob) override {
        restarts << banner + (outsideJob ? " (outside a job)" : " (in a job)");
        logLines << banner << QStringLiteral("CNC restarted by itself: its work position is lost");
    }
    void noProgress() override {
        ++noProgressReports;
        logLines << QStringLiteral("CNC reports it is busy but does not move");
    }
    void unlocked(const QString& device) override { unlockedDevice = device; }
    // The spindle button shows the spindle on in yellow (busy).
    void spindleStopped() override {
        if (lamps[JogControl::Spindle] == Lamp::Busy) lamps[JogControl::Spindle] = Lamp::Ready;
    }
    void stopJob(MachineStop why, const QString& detail) override {
        switch (why) {
            case MachineStop::PortLost:
                job.setStopReason(QStringLiteral("CONNECTION LOST TO CNC (") + detail +
                                      QStringLiteral(":)"),
                                  portLostStopAdvice());
                logLines << QStringLiteral("Job stopped: the connection to the machine was lost");
                break;
            case MachineStop::Alarm:
                logLines << QStringLiteral("CNC ALARM: ") + detail;
                job.stopBecause(QStringLiteral("CNC ALARM: ") + detail, alarmStopAdvice());
                break;
            case MachineStop::Restarted:
                job.stop(JobStop::Restarted);
                break;
        }
    }

    void log(const QString& line) override { logLines << line; }
    void show(JobScreen screen) override {
        const ScreenTexts t = jobScreenTexts(screen, s.DrillFileName);
        if (!t.upper.isNull()) upper = t.upper;
        if (!t.lower.isNull()) lower = t.lower;
        screens << QString::number(int(screen));
        if (screen == JobScreen::AwaitingRelease) {
            awaitingRelease = true;
            pauseLamp = PauseLamp::Resting;
            runLamp = RunLamp::Ready;
        }
        if (screen == JobScreen::Released) {
            awaitingRelease = false;
            runLamp = RunLamp::Ready;
        }
    }
    void showStopReason(const QString& reason) override {
        upper = jobStoppedText();
        lower = reason;
    }
    void showJobEnd(int notConfirmed, qint64 ms) override {
        upper = jobEndText(notConfirmed);
        lower = timeUsedText(ms);
    }
    void showPrompt(JobPrompt prompt) override {
        const PromptTexts t = jobPromptTexts(prompt, job.bit());
        upper = t.instruction;
        lower = t.click;
        prompts << t.click;
        instructions << t.instruction;
        s.UserConfirmed = false;
        if (atPrompt) atPrompt(prompt);
    }
    void waitForConfirmation(JobPrompt prompt) override {
        showPrompt(prompt);
        if (confirmPrompts) s.UserConfirmed = true;
        while (!s.UserConfirmed && !s.JobStopped) delay(10);
    }
    void endPrompt() override {}
    void showRunLamp(RunLamp lamp) override { runLamp = lamp; }
    void showPauseLamp(PauseLamp lamp) override {
        ++pauseBlinks;  // the engine shows the lamp only as it blinks
        pauseLamp = lamp;
    }
    void showHole(HoleStep step, std::int32_t drill) override {
        static const char* const names[] = {"moving", "drilling", "drilled", "not drilled"};
        const QString text = holeStepText(step, drill, s.DrillCount);
        if (!text.isEmpty()) lower = text;
        if (step != HoleStep::Drilling) holes << QStringLiteral("%1 %2").arg(names[int(step)]).arg(drill);
    }
    void showReferencePoint(Real x, Real y) override {
        holes << QStringLiteral("reference %1,%2").arg(double(x)).arg(double(y));
    }
    void showDrillpoints() override {}
    void clearBoard() override {}
    void showDrillInList(std::int32_t drill) override { listed = drill; }
    void showAlignment(Real angleError, Real sizeError) override {
        alignment = {angleError, sizeError};
    }
    // As the window's panel: usable only while the controller takes lines.
    void enableJogPanel(bool on) override {
        jogPanelOn = on && connection.takesLines();
        for (auto& [control, lamp] : lamps) lamp = jogPanelOn ? Lamp::Ready : Lamp::Off;
    }
    void processEvents() override {}
    // As the window waits: 10 ms steps, counted as a wait (the port watch
    // reads nothing meanwhile).
    void delay(int ms) override {
        const auto waiting = activities.enter(Busy::Wait);
        machineClock.startWait();
        for (int step = 0; step < ms; step += 10) machineClock.sleepMs(10);
    }
    void interruptOperations() override {
        link.interrupt();
        jog.interrupt();
    }
    void resetMachine() override { link.write(QByteArray(1, kSoftReset)); }
    bool bringUpMachine() override { return connection.bringUp(); }
    void drillingStarts() override { record("start"); }
    void holeDrilled(std::int32_t drill) override { record("drilled " + QString::number(drill)); }
    void drillingEnds(int notConfirmed) override {
        record("end, not confirmed " + QString::number(notConfirmed));
    }
    // Also passed on to a board's record, as the window does.
    std::function<void(const QString&)> onRecord;
    void record(const QString& what) {
        recorded << what;
        if (onRecord) onRecord(what);
    }

    // JogHost: the lamps, the may-start table, a beep.
    Lamp lamp(JogControl control) const override { return lamps.at(control); }
    void setLamp(JogControl control, Lamp lamp) override { lamps[control] = lamp; }
    bool mayStart(Operation operation) const override {
        return startAllowed(operation, activityNow(activities, s));
    }
    void stepDone() override {}

    bool offerBitByBit(const std::vector<BitChange>& sizes) override {
        offers << bitByBitOffer(sizes).question;
        return bitByBit;
    }
    void sizeDrilled(Real size) override { recorded << "size done " + QString::number(double(size)); }
    void showJobSize() override { sizesShown << QString::number(double(s.JobDrillSize)); }
    void showSizeDone(Real size, int holesLeft, int sizesLeft, qint64 ms) override {
        upper = sizeDoneText(size, holesLeft, sizesLeft);
        lower = timeUsedText(ms);
    }

    // The board's holes, none drilled, the job to begin with the first.
    void setHoles(const std::vector<TDrillPoint>& points) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            s.DrillPoints[i + 1] = points[i];
            s.DrillFlags[i + 1] = 0;
        }
        s.DrillCount = std::int32_t(points.size());
        s.NextDrill = 1;
    }
    // RUN's click, as the window's: a job, or the release of a stopped one.
    void run() { s.JobStopped ? job.release() : job.start(); }
    // STOP's click as the window's: the job's stop, or without a job the
    // connection's reset when the may-start table allows it.
    void clickStop() {
        if (s.JobRunning) return job.stopByOperator();
        if (startAllowed(Operation::StopIdle, activityNow(activities, s))) connection.resetIdle();
    }
    // PAUSE's click as the window takes it.
    void clickPause() {
        if (startAllowed(Operation::Pause, activityNow(activities, s))) job.pauseOrContinue();
    }
    // A left click on an XY arrow or a Z arrow (one step), or on the spindle
    // button, as the window passes it on.
    void press(JogControl c) {
        switch (c) {
            case JogControl::XDn: return jog.pressXY(c, false, -1, 0);
            case JogControl::XUp: return jog.pressXY(c, false, +1, 0);
            case JogControl::YDn: return jog.pressXY(c, false, 0, +1);
            case JogControl::YUp: return jog.pressXY(c, false, 0, -1);
            case JogControl::ZUp: return jog.pressZ(c, '+');
            case JogControl::ZDn: return jog.pressZ(c, '-');
            case JogControl::Spindle: return jog.pressSpindle();
        }
    }
    // RUN's click as the window takes it: only when the may-start table
    // allows it (connected, a drill file loaded, nothing under way).
    void clickRun() {
        if (startAllowed(s.JobStopped ? Operation::Release : Operation::Run,
                         activityNow(activities, s)))
            run();
    }
    QStringList flags() const {
        QStringList out;
        for (int i = 1; i <= s.DrillCount; ++i) out << QString::number(s.DrillFlags[i]);
        return out;
    }
    bool drilled(int i) const { return s.DrillFlags[i] & dfDrilled; }

  private:
    struct Act {
        std::function<bool()> condition;
        std::function<void()> act;
        bool done;
    };
    void actNow() {
        for (std::size_t i = 0; i < acts_.size(); ++i) {
            if (acts_[i].done || !acts_[i].condition()) continue;
            acts_[i].done = true;
            // The act may wait itself (STOP does): the list may grow meanwhile.
            const std::function<void()> act = acts_[i].act;
            act();
            return;
        }
    }
    std::vector<Act> acts_;
};

// The engines on the simulated controller ("ttyUSB0", open), its time run
// by the virtual clock.
struct SimEngineParts {
    explicit SimEngineParts(grblsim::Options options) : serial(options) {}
    SimSerial serial;
    VirtualClock clock;
};

struct JobEngineRig : SimEngineParts, JobEngines {
    explicit JobEngineRig(grblsim::Options options = {})
        : SimEngineParts(options), JobEngines(serial, clock) {
        clock.onSleep = [this](int ms) {
            serial.advance(ms);
            operatorTurn();
        };
        serial.setDevice(QStringLiteral("ttyUSB0"));
        serial.open(nullptr);
    }
    // CONNECT: the controller reset and brought up; the
    // controller's line count goes on from there, as in the program.
    void connect() {
        connection.bringUp();
        serial.logStart = serial.sim.log().size();
        logLines.clear();
    }
    // The lines the controller received, status queries left out.
    QStringList lines() const { return serial.lines(); }
};

}  // namespace qv::test
