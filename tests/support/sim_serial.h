#pragma once
// The simulated GRBL controller behind the serial-port seam, in process. Its
// time advances with the virtual clock: every 10 ms step of the program's
// waits is 10 ms of the controller's motion. What the program writes while the
// controller's receive buffer is full waits on the line and goes in as room
// frees up, as on a real link.

#include <QStringList>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/serial_port.h"
#include "sim/controller.h"
#include "sim/serial_line.h"
#include "support/rig.h"

namespace qv::test {

class SimSerial : public SerialPort {
  public:
    explicit SimSerial(grblsim::Options options = {}) : sim(options), line(sim) {}

    void setDevice(const QString& name) override { device_ = name; }
    QString device() const override { return device_; }
    void setFlowControlNone() override {}
    bool open(QString* error) override {
        if (!openSucceeds) {
            if (error) *error = openError;
            return false;
        }
        open_ = true;
        sim.takeOutput();  // anything queued is discarded at open
        line.discard();
        return true;
    }
    bool active() const override { return open_; }
    void close() override {
        open_ = false;
        line.discard();  // a close drops what has not gone out yet
    }
    void write(const QByteArray& bytes) override {
        if (!open_) return;
        line.write(std::string_view(bytes.constData(), size_t(bytes.size())));
        collect();
        if (afterWrite) afterWrite(bytes);
    }
    QByteArray read() override {
        if (!open_) return QByteArray();
        line.deliver();
        if (replyLagMs <= 0) return QByteArray::fromStdString(sim.takeOutput());
        collect();
        QByteArray out;
        while (!inFlight_.empty() && inFlight_.front().first <= sim.nowMs()) {
            out += QByteArray::fromStdString(inFlight_.front().second);
            inFlight_.pop_front();
        }
        return out;
    }
    // Runs the controller's time, feeding it the waiting bytes as room frees,
    // and puts what it sends on its way to the host.
    void advance(double ms) {
        line.advance(ms);
        collect();
    }
    QString portNames() override { return ports; }

    // Every line the controller received, status queries left out.
    QStringList lines() const {
        QStringList out;
        const auto& log = sim.log();
        for (size_t i = logStart; i < log.size(); ++i)
            if (log[i] != "[?]") out << QString::fromStdString(log[i]);
        return out;
    }

    grblsim::Controller sim;
    grblsim::SerialLine line;  // bytes written, not yet taken by the controller
    size_t logStart = 0;       // lines before this were received before the test looked
    bool openSucceeds = true;
    QString openError = QStringLiteral("No such file or directory");  // the system's reason
    QString ports = QStringLiteral("ttyUSB0");
    // A slow link: whatever the controller sends reaches the host this much
    // later (in the controller's time).
    int replyLagMs = 0;
    // Called once the controller has taken what was written (as far as it had
    // room): a test looks at the machine at the moment a line arrives.
    std::function<void(const QByteArray&)> afterWrite;

  private:
    void collect() {
        if (replyLagMs <= 0) return;
        std::string fresh = sim.takeOutput();
        if (!fresh.empty()) inFlight_.emplace_back(sim.nowMs() + replyLagMs, std::move(fresh));
    }

    QString device_;
    bool open_ = false;
    std::deque<std::pair<double, std::string>> inFlight_;
};

// The window with the simulated controller on "ttyUSB0", its time driven by
// the virtual clock, and an operator who acts at the 10 ms steps of the
// program's waits, where he acts on the real window.
struct SimRig : FakeRig<SimSerial> {
    SimRig() {
        clock.onSleep = [this](int ms) {
            serial.advance(ms);
            if (everyStep) everyStep();
            if (!actNow() && otherwise) otherwise();
        };
        f().COMport = QStringLiteral("ttyUSB0");
    }
    // Connects as CONNECT does, then forgets what the connection sent.
    void connect() {
        f().CNC_Connect();
        serial.logStart = serial.sim.log().size();
    }

    // The operator does `act` once, at the first 10 ms step of the program's
    // waits where `condition` holds. He does one thing a step, the earliest
    // scripted first.
    void when(std::function<bool()> condition, std::function<void()> act) {
        acts_.push_back({std::move(condition), std::move(act), false});
    }
    void when(std::function<bool(TForm1&)> condition, std::function<void()> act) {
        when([this, condition = std::move(condition)] { return condition(f()); }, std::move(act));
    }
    // Called after every 10 ms step of the clock, before the operator acts,
    // to watch the machine.
    std::function<void()> everyStep;
    // What the operator does at a step where nothing scripted is due.
    std::function<void()> otherwise;

  private:
    struct Act {
        std::function<bool()> condition;
        std::function<void()> act;
        bool done;
    };
    // True when a scripted act was due and done.
    bool actNow() {
        for (Act& a : acts_)
            if (!a.done && a.condition()) {
                a.done = true;
                a.act();
                return true;
            }
        return false;
    }
    std::vector<Act> acts_;
};

}  // namespace qv::test
