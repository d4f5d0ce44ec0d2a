#pragma once
// The parts of the real GRBL 1.1h firmware's scenarios: the program's own
// serial port (Qt SerialPort, for the relay's pseudo-terminal), a real clock
// whose sleeps are the operator's turns, and the settings and heights the
// scenarios run with. What the machine did is read from the firmware's own
// logs (tests/support/firmware.h).

#include <QByteArray>
#include <functional>
#include <memory>

#include "machine/serial_port.h"
#include "support/firmware.h"
#include "ui/platform.h"

namespace qv::test {

namespace fw = qv::firmware;

// The real clock; after every sleep step of a wait, the operator's turn.
class ActingClock : public Clock {
  public:
    void startWait() override { real_->startWait(); }
    void sleepMs(int ms) override {
        real_->sleepMs(ms);
        if (onSleep) onSleep(ms);
    }
    qint64 nowMs() override { return real_->nowMs(); }
    std::function<void(int)> onSleep;

  private:
    std::unique_ptr<Clock> real_ = makeRealClock();
};

struct FirmwareParts {
    std::unique_ptr<SerialPort> serial = makeQtSerialPort();
    ActingClock clock;
};

// The settings the scenarios run with: GRBL's defaults on the machine, and
// shorter strokes than the program's defaults so that a ten-hole job takes
// well under a minute. The drill travels 1 mm above the board between holes
// (ZPCBDistance) and goes 1 mm into it (ZDrillDepth 2 mm).
inline constexpr const char* kZPCBDistance = "1.00";
inline constexpr const char* kZDrillDepth = "2.00";
inline constexpr const char* kZDNspeed = "F150";
inline constexpr const char* kZUPspeed = "F400";
inline constexpr const char* kZDrillIdle = "2.00";
inline constexpr int kTravelSteps = 1 * 250;   // above the board origin's Z
inline constexpr int kBottomSteps = -1 * 250;  // the plunge's bottom, from the origin's Z

// Millimetres from steps.
inline double mm(int steps) {
    return steps / fw::kStepsPerMm;
}

}  // namespace qv::test
