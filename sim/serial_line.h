#pragma once
// The serial line between a host and the simulated controller, in process.
//
// Bytes the host writes wait here until the controller's receive buffer has
// room for them, as they wait in the USB-serial link's buffers in front of a
// real controller: the controller never holds more than its buffer, and no
// line is lost or overtaken. Only the real-time bytes (? ! ~ Ctrl-X) go ahead,
// as the firmware takes them the moment they arrive; a Ctrl-X also drops the
// bytes in front of it that found no room, as the reset empties the buffer.
// Time runs through `advance`, which hands the waiting bytes on at the very
// moment the machine frees room.

#include <cstddef>
#include <string>
#include <string_view>

#include "controller.h"

namespace grblsim {

class SerialLine {
  public:
    explicit SerialLine(Controller& controller) : controller_(controller) {}

    // Queues the bytes behind those still waiting and delivers what fits now.
    void write(std::string_view bytes);
    // Advances the controller's time by `ms`, delivering waiting bytes
    // whenever a block or the reset routine ends.
    void advance(double ms);
    // Offers the waiting bytes to the controller again.
    void deliver();
    // Forgets the bytes not delivered yet (the host closed its port).
    void discard() { waiting_.clear(); }
    std::size_t waitingBytes() const { return waiting_.size(); }

  private:
    Controller& controller_;
    std::string waiting_;
};

}  // namespace grblsim
