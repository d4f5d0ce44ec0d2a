// Status polling and moves against a scripted controller, on the machine rig;
// and the RUN lamp that shows the wait on the window.
#include <gtest/gtest.h>

#include "support/machine_rig.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// A controller that answers "ok" to lines and, to the n-th status query, the
// report `reportAt(n)`.
struct Polled : ScriptedMachine {
    std::function<QByteArray(int)> reportAt = [](int) {
        return QByteArray("<Idle|MPos:1.000,2.000,0.000|FS:0,0>\r\n");
    };
    QByteArray lineReply = "ok\r\n";
    int polls = 0;
    Polled() {
        serial.onWrite = [this](const QByteArray& b) {
            if (b == "?")
                serial.feed(reportAt(++polls));
            else if (b.endsWith('\r'))
                serial.feed(lineReply);
        };
    }
    int queries() const { return int(serial.written.count("?")); }
};

}  // namespace

TEST(Motion, BothReportFormsGiveTheSamePosition) {
    for (const char* report : {"<Idle|MPos:12.500,-3.250,0.000|FS:0,0>\r\n",
                               "<Idle,MPos:12.500,-3.250,0.000,WPos:12.500,-3.250,0.000>\r\n"}) {
        Polled rig;
        rig.reportAt = [&](int) { return QByteArray(report); };
        rig.channel.readMachinePosition();
        EXPECT_EQ(rig.state.MachineX, 12.5L);
        EXPECT_EQ(rig.state.MachineY, -3.25L);
        EXPECT_EQ(rig.queries(), 1);
        EXPECT_EQ(rig.clock.now, 200);
    }
}

TEST(Motion, PositionPollLimitStoresNothingEvenOnALastIdle) {
    Polled rig;
    rig.state.MachineX = 7;
    rig.reportAt = [](int n) {
        return n < 50 ? QByteArray("<Run|MPos:1.000,2.000,0.000|FS:0,0>")
                      : QByteArray("<Idle|MPos:1.000,2.000,0.000|FS:0,0>");
    };
    rig.channel.readMachinePosition();
    EXPECT_EQ(rig.queries(), 50);
    EXPECT_EQ(rig.state.MachineX, 7);

    Polled early;  // one poll fewer: stored
    early.reportAt = [](int n) {
        return n < 49 ? QByteArray("<Run|MPos:1.000,2.000,0.000|FS:0,0>")
                      : QByteArray("<Idle|MPos:5.000,6.000,0.000|FS:0,0>");
    };
    early.channel.readMachinePosition();
    EXPECT_EQ(early.queries(), 49);
    EXPECT_EQ(early.state.MachineX, 5);
    EXPECT_EQ(early.state.MachineY, 6);
}

TEST(Motion, PositionPollEndedByStopWithEmptyAnswerStoresNothing) {
    Polled rig;
    rig.reportAt = [](int) { return QByteArray(); };
    rig.state.JobRunning = true;  // a stopped job unwinds
    rig.state.JobStopped = true;
    rig.state.MachineX = 3;
    rig.channel.readMachinePosition();
    EXPECT_EQ(rig.queries(), 1);  // the first poll is always made
    EXPECT_EQ(rig.state.MachineX, 3);
}

TEST(Motion, WaitFinishedShowsTheWaitAndLimits) {
    Polled idle;
    idle.state.JobRunning = true;
    EXPECT_TRUE(idle.channel.waitFinished());
    EXPECT_EQ(idle.waits, (QList<bool>{true, false}));

    Polled outside;
    EXPECT_TRUE(outside.channel.waitFinished());
    EXPECT_EQ(outside.waits, (QList<bool>{true, false}));

    Polled late;  // "Idle" only in the 300th answer: still a failure
    late.reportAt = [](int n) {
        return n < 300 ? QByteArray("<Run|MPos:0,0,0>") : QByteArray("<Idle|MPos:0,0,0>");
    };
    EXPECT_FALSE(late.channel.waitFinished());
    EXPECT_EQ(late.queries(), 300);
    EXPECT_EQ(late.clock.now, 30000);
}

TEST(Motion, WaitFinishedWhenStoppedTouchesNothing) {
    Polled rig;
    rig.state.JobRunning = true;  // a stopped job unwinds
    rig.state.JobStopped = true;
    EXPECT_TRUE(rig.channel.waitFinished());
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_TRUE(rig.waits.isEmpty());
}

TEST(Motion, MoveSendsTheLineWaitsAndSetsThePosition) {
    Polled rig;
    rig.reportAt = [](int n) {
        return n < 3 ? QByteArray("<Run|MPos:0,0,0>") : QByteArray("<Idle|MPos:0,0,0>");
    };
    EXPECT_TRUE(rig.channel.moveTo(12.3456L, -4));
    EXPECT_EQ(rig.serial.written, (QByteArrayList{"G90F400G0X12.346Y-4.000\r", "?", "?", "?"}));
    EXPECT_EQ(rig.state.PosX, 12.3456L);
    EXPECT_EQ(rig.state.PosY, -4);
    EXPECT_EQ(rig.log, QStringList{"G90F400G0X12.346Y-4.000 ok"});
}

TEST(Motion, RejectedMoveKeepsThePositionAndDoesNotWait) {
    Polled rig;
    rig.lineReply = "error:22\r\n";
    rig.state.PosX = 1;
    rig.state.PosY = 2;
    EXPECT_FALSE(rig.channel.moveTo(10, 20));
    EXPECT_EQ(rig.queries(), 0);
    EXPECT_EQ(rig.state.PosX, 1);
    EXPECT_EQ(rig.state.PosY, 2);
}

// A machine that still reports Run when the wait gives up has not arrived:
// the move is not confirmed, and where the machine is nobody knows.
TEST(Motion, MoveNeverSeenFinishedIsNoMove) {
    Polled rig;
    rig.reportAt = [](int) { return QByteArray("<Run|MPos:0,0,0>"); };
    rig.state.PosY = 2;
    EXPECT_FALSE(rig.channel.moveTo(0, 0.5L));
    EXPECT_EQ(rig.queries(), 300);
    EXPECT_EQ(rig.state.PosY, 2);
}

TEST(Motion, ContinuousJogMovesDoNotPoll) {
    Polled rig;
    rig.state.JogContinuous = true;
    EXPECT_TRUE(rig.channel.moveTo(1, 2));
    EXPECT_EQ(rig.serial.written, QByteArrayList{"G90F400G0X1.000Y2.000\r"});
}

// The window's RUN lamp shows the channel's wait for the machine: yellow while
// it waits, then lime in a job and green outside one; a stopped job's wait,
// which ends at once, leaves it as it was.
TEST(MotionWindow, RunLampShowsTheWait) {
    const struct {
        const char* name;
        bool jobRunning, jobStopped;
        TColor during, after;
    } cases[] = {
        {"in a job", true, false, clYellow, clLime},
        {"outside a job", false, false, clYellow, clGreen},
        {"a stopped job unwinding", true, true, clOrange, clOrange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        TForm1& f = rig.f();
        rig.serial.open(nullptr);
        f.CNCConnected = true;
        f.JobRunning = c.jobRunning;
        f.JobStopped = c.jobStopped;
        f.pnRUN->setColor(clOrange);
        std::optional<TColor> during;
        rig.serial.onWrite = [&](const QByteArray& b) {
            if (b != "?") return;
            during = f.pnRUN->color();
            rig.serial.feed("<Idle|MPos:1.000,2.000,0.000|FS:0,0>\r\n");
        };
        EXPECT_TRUE(f.CNC_WaitFinished());
        EXPECT_EQ(during.value_or(clOrange), c.during);
        EXPECT_EQ(f.pnRUN->color(), c.after);
    }
}
