// The simulated controller's faults on demand: a hard-limit alarm and a
// controller that stops carrying out lines.
#include <gtest/gtest.h>

#include <string>

#include "controller.h"

using grblsim::Controller;

namespace {

// Past the power-on banner, a 10 mm move at the 500 mm/min rapid rate under way.
struct Moving {
    Controller c;
    Moving() {
        c.takeOutput();
        c.receive("G90G0X10\r");
        c.advance(600);  // half way
        c.takeOutput();
    }
    std::string send(const std::string& bytes) {
        c.receive(bytes);
        return c.takeOutput();
    }
};

}  // namespace

TEST(SimFaults, AlarmDropsMotionAndLocksUntilUnlocked) {
    Moving m;
    m.c.receive("G0X20\r");  // queued behind the move
    m.c.takeOutput();
    m.c.raiseAlarm(1);
    EXPECT_EQ(m.c.takeOutput(), "ALARM:1\r\n");
    EXPECT_EQ(m.c.stateName(), "Alarm");
    EXPECT_DOUBLE_EQ(m.c.machinePos().x, 5);
    m.c.advance(5000);
    EXPECT_DOUBLE_EQ(m.c.machinePos().x, 5);  // nothing queued is carried out
    EXPECT_EQ(m.send("G0X0\r"), "error:9\r\n");
    EXPECT_EQ(m.send("$X\r"), "[MSG:Caution: Unlocked]\r\nok\r\n");
    EXPECT_EQ(m.send("G0X0\r"), "ok\r\n");
    EXPECT_EQ(m.c.stateName(), "Run");
}

TEST(SimFaults, StalledControllerAnswersButNeverFinishes) {
    Moving m;
    m.c.setStalled(true);
    EXPECT_EQ(m.send("G0Y5\r"), "ok\r\n");  // the planner still has room
    m.c.advance(60000);
    EXPECT_EQ(m.c.stateName(), "Run");
    EXPECT_DOUBLE_EQ(m.c.machinePos().x, 5);
    EXPECT_EQ(m.send("?").substr(0, 5), "<Run|");
    m.c.setStalled(false);
    m.c.advance(2000);
    EXPECT_EQ(m.c.stateName(), "Idle");
    EXPECT_DOUBLE_EQ(m.c.machinePos().y, 5);
}
