#pragma once
// The jog panel's engine without a window: the simulated controller behind
// the link, the virtual clock, and lamps, a beep and a log of the test's own.
// The operator acts at the 10 ms steps of the engine's waits, where he acts
// on the real window; what he sends through the event queue (the release of
// a quick click) comes after the step's scripted act, as the window's queued
// events come in its event pump after the step.

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "machine/grbl_protocol.h"
#include "machine/jog_engine.h"
#include "support/fakes.h"
#include "support/sim_serial.h"

namespace qv::test {

inline constexpr JogControl kJogControls[] = {JogControl::XDn,    JogControl::XUp, JogControl::YDn,
                                              JogControl::YUp,    JogControl::ZUp, JogControl::ZDn,
                                              JogControl::Spindle};
inline constexpr JogControl kJogArrows[] = {JogControl::XDn, JogControl::XUp, JogControl::YDn,
                                            JogControl::YUp, JogControl::ZUp, JogControl::ZDn};

struct JogRig : JogHost {
    SimSerial serial;
    VirtualClock clock;
    State s;
    Activities busy;
    std::map<JogControl, Lamp> lamps;
    QStringList lampLog;           // "1 busy", "1 ready", ... (the control's number)
    int beeps = 0;                 // the steps' ends the operator hears
    std::function<void()> onBeep;  // to look at the machine when it sounds
    QStringList log;               // the lines the channel logged, with their answers
    bool waiting = false;          // the channel waits for the machine (the RUN lamp)
    // Called after every 10 ms step of the clock, before the operator acts.
    std::function<void()> everyStep;

    GrblLink link{serial,
                  {.wait = [this](int ms) { delay(ms); },
                   .connected = [this] { return s.CNCConnected; },
                   .stopped = [] { return false; },
                   .lost = [this] { connectionLost(); }}};
    CommandChannel channel{
        link,
        s,
        {[this](const QString& line) { log << line; }, [this](bool on) { waiting = on; },
         [] { return false; }, [this] { pump(); }}};
    JogEngine jog{s, link, channel, busy, *this};

    // The machine standing, connected, at the work position 0, 0, the step
    // 1 mm, every control ready.
    explicit JogRig(grblsim::Options options = {}) {
        serial.sim = grblsim::Controller(options);
        clock.onSleep = [this](int ms) {
            serial.advance(ms);
            if (everyStep) everyStep();
            actNow();
            pump();
            // A held jog that never ends fails here instead of hanging the run.
            if (clock.now > 600000 && s.JogContinuous) {
                ADD_FAILURE() << "the held jog did not end";
                s.JogContinuous = false;
            }
        };
        serial.setDevice(QStringLiteral("ttyUSB0"));
        serial.open(nullptr);
        s.CNCConnected = true;
        s.JogStep = 1;
        for (JogControl c : kJogControls) lamps[c] = Lamp::Ready;
    }

    // ---- JogHost --------------------------------------------------------
    Lamp lamp(JogControl control) const override { return lamps.at(control); }
    void setLamp(JogControl control, Lamp lamp) override {
        lamps[control] = lamp;
        lampLog << QStringLiteral("%1 %2")
                       .arg(int(control))
                       .arg(lamp == Lamp::Busy    ? "busy"
                            : lamp == Lamp::Ready ? "ready"
                                                  : "off");
    }
    bool mayStart(Operation operation) const override {
        return startAllowed(operation, activityNow(busy, s));
    }
    void stepDone() override {
        ++beeps;
        if (onBeep) onBeep();
    }
    void delay(int ms) override {
        for (int step = 0; step < ms; step += 10) clock.sleepMs(10);
    }

    // ---- The operator's hand on the panel, as the window passes it on ----
    // A press on a control: an XY arrow steps (held: `continuous`), a Z arrow
    // steps up or down, the spindle button switches.
    void press(JogControl c, bool continuous = false) {
        switch (c) {
            case JogControl::XDn:
                return jog.pressXY(c, continuous, -1, 0);
            case JogControl::XUp:
                return jog.pressXY(c, continuous, +1, 0);
            case JogControl::YDn:
                return jog.pressXY(c, continuous, 0, +1);
            case JogControl::YUp:
                return jog.pressXY(c, continuous, 0, -1);
            case JogControl::ZUp:
                return jog.pressZ(c, '+');
            case JogControl::ZDn:
                return jog.pressZ(c, '-');
            case JogControl::Spindle:
                return jog.pressSpindle();
        }
    }
    // The button released on an XY arrow, or the pointer left it.
    void release(JogControl c) { jog.releaseXY(c); }
    // A quick click as the window system delivers it: the release waits in
    // the event queue while the press's own handler runs.
    void click(JogControl c, bool continuous = false) {
        post([this, c] { release(c); });
        press(c, continuous);
    }
    // The panel switched off (a job goes on, a lost connection).
    void panelOff() {
        for (JogControl c : kJogControls) lamps[c] = Lamp::Off;
    }
    // What a lost connection does to the panel: the link closed, every wait
    // ended, kept presses dropped, the panel off.
    void connectionLost() {
        if (!s.CNCConnected) return;
        link.close();
        s.CNCConnected = false;
        interrupt();
        panelOff();
    }
    // STOP without a job: the reset goes out, and what waits ends.
    void stop() {
        link.write(QByteArray(1, kSoftReset));
        interrupt();
    }
    // The machine taken from under the panel (STOP, RUN, a lost machine).
    void interrupt() {
        link.interrupt();
        jog.interrupt();
    }

    // `act` once, at the first 10 ms step of a wait where `condition` holds;
    // one act a step, the earliest scripted first.
    void when(std::function<bool()> condition, std::function<void()> act) {
        acts_.push_back({std::move(condition), std::move(act), false});
    }
    // `act` once the machine has received at least `n` lines.
    void afterLines(qsizetype n, std::function<void()> act) {
        when([this, n] { return lines().size() >= n; }, std::move(act));
    }
    // Through the event queue: after the act of the current step.
    void post(std::function<void()> act) { posted_.push_back(std::move(act)); }
    // The event queue's turn (each wait's step, and after a move).
    void pump() {
        std::vector<std::function<void()>> now;
        now.swap(posted_);
        for (auto& act : now) act();
    }

    // The lines the machine received, status queries left out.
    QStringList lines() const { return serial.lines(); }
    // Everything the machine received, status queries ("[?]") included.
    QStringList raw() const {
        QStringList out;
        for (const std::string& line : serial.sim.log()) out << QString::fromStdString(line);
        return out;
    }

  private:
    struct Act {
        std::function<bool()> condition;
        std::function<void()> act;
        bool done;
    };
    void actNow() {
        for (Act& a : acts_)
            if (!a.done && a.condition()) {
                a.done = true;
                a.act();
                return;
            }
    }
    std::vector<Act> acts_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace qv::test
