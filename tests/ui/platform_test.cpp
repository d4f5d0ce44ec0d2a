// The real clock's waits are never shorter than asked, however late a wait
// starts after the one before it and whatever its steps' events take. Only
// that lower bound is checked here: how closely a wait keeps to its time
// depends on the machine's load, and is measured on the bench.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <string>

#include "support/rig.h"
#include "ui/platform.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr qint64 kNsPerMs = 1000000;

}  // namespace

// A 100 ms wait of ten 10 ms steps, begun `before` ms after a wait ended: that
// time is not taken off the new wait (the machine would be asked again before
// its answer had its 100 ms), and a stall of `inside` ms on the events of one
// step is made up by the later steps no further than to the wait's full time.
TEST(RealClock, AWaitLastsAtLeastItsTimeFromItsStart) {
    const struct {
        int before;
        int inside;
    } cases[] = {{0, 0}, {5, 0}, {12, 0}, {15, 0}, {19, 0}, {30, 0}, {15, 8}, {0, 15}, {0, 40}};
    const std::unique_ptr<Clock> clock = makeRealClock();
    for (const auto& c : cases) {
        SCOPED_TRACE("before " + std::to_string(c.before) + " ms, inside " +
                     std::to_string(c.inside) + " ms");
        clock->startWait();
        for (int step = 0; step < 3; ++step) clock->sleepMs(10);
        QThread::msleep(ulong(c.before));

        QElapsedTimer waited;
        waited.start();
        clock->startWait();
        for (int step = 0; step < 10; ++step) {
            clock->sleepMs(10);
            if (step == 3) QThread::msleep(ulong(c.inside));
        }
        EXPECT_GE(waited.nsecsElapsed(), 100 * kNsPerMs);
    }
}

// The window's wait (the answer wait, the status poll) with the real clock:
// after the work between two waits, the next still lasts its full time.
TEST(RealClock, TheWindowsWaitIsNeverShort) {
    ScriptedSerial serial;
    const std::unique_ptr<Clock> clock = makeRealClock();
    BasicRig rig(serial, *clock);
    for (const int before : {0, 5, 15, 19}) {
        SCOPED_TRACE("before " + std::to_string(before) + " ms");
        rig.f().Delay(100);
        QThread::msleep(ulong(before));
        QElapsedTimer waited;
        waited.start();
        rig.f().Delay(100);
        EXPECT_GE(waited.nsecsElapsed(), 100 * kNsPerMs);
    }
}
