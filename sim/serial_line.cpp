#include "serial_line.h"

#include <cmath>

namespace grblsim {

void SerialLine::write(std::string_view bytes) {
    waiting_.append(bytes);
    deliver();
}

void SerialLine::deliver() {
    for (;;) {
        waiting_.erase(0, controller_.receive(waiting_));
        if (waiting_.empty()) return;
        // The controller is full. Its real-time bytes still reach it: the
        // firmware picks them out of the stream the moment they arrive, so a
        // hold, a resume or a status query never waits behind stuck lines.
        const std::size_t reset = waiting_.find('\x18');
        const std::size_t scanned = reset == std::string::npos ? waiting_.size() : reset;
        std::string realtime;
        std::string rest;
        for (std::size_t i = 0; i < scanned; ++i) {
            const char c = waiting_[i];
            (c == '?' || c == '!' || c == '~' ? realtime : rest).push_back(c);
        }
        controller_.receive(realtime);
        if (reset == std::string::npos) {
            waiting_ = std::move(rest);
            return;
        }
        // A reset empties the controller's buffer: what was sent before it and
        // found no room goes with it, as it would on the firmware.
        waiting_.erase(0, reset);
    }
}

void SerialLine::advance(double ms) {
    if (!(ms > 0) || !std::isfinite(ms)) return;
    double left = ms;
    // Room frees only when the machine finishes something, so stepping from
    // one such moment to the next delivers every byte as early as it can go.
    while (left > 0 && !waiting_.empty()) {
        double step = controller_.msUntilMachineEvent();
        if (!(step > 0) || step > left) step = left;
        controller_.advance(step);
        left -= step;
        deliver();
    }
    if (left > 0) controller_.advance(left);
}

}  // namespace grblsim
