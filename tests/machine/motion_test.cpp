// Status polling and moves against a scripted controller.
#include <gtest/gtest.h>

#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// A controller that answers "ok" to lines and, to the n-th status query, the
// report `reportAt(n)`.
struct Polled : Rig {
    std::function<QByteArray(int)> reportAt = [](int) {
        return QByteArray("<Idle|MPos:1.000,2.000,0.000|FS:0,0>\r\n");
    };
    QByteArray lineReply = "ok\r\n";
    int polls = 0;
    Polled() {
        serial.open(nullptr);
        f().CNCConnected = true;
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
        rig.f().GetMachinePos();
        EXPECT_EQ(rig.f().MachineX, 12.5L);
        EXPECT_EQ(rig.f().MachineY, -3.25L);
        EXPECT_EQ(rig.queries(), 1);
        EXPECT_EQ(rig.clock.now, 200);
    }
}

TEST(Motion, PositionPollLimitStoresNothingEvenOnALastIdle) {
    Polled rig;
    rig.f().MachineX = 7;
    rig.reportAt = [](int n) {
        return n < 50 ? QByteArray("<Run|MPos:1.000,2.000,0.000|FS:0,0>")
                      : QByteArray("<Idle|MPos:1.000,2.000,0.000|FS:0,0>");
    };
    rig.f().GetMachinePos();
    EXPECT_EQ(rig.queries(), 50);
    EXPECT_EQ(rig.f().MachineX, 7);

    Polled early;  // one poll fewer: stored
    early.reportAt = [](int n) {
        return n < 49 ? QByteArray("<Run|MPos:1.000,2.000,0.000|FS:0,0>")
                      : QByteArray("<Idle|MPos:5.000,6.000,0.000|FS:0,0>");
    };
    early.f().GetMachinePos();
    EXPECT_EQ(early.queries(), 49);
    EXPECT_EQ(early.f().MachineX, 5);
    EXPECT_EQ(early.f().MachineY, 6);
}

TEST(Motion, PositionPollEndedByStopWithEmptyAnswerStoresNothing) {
    Polled rig;
    rig.reportAt = [](int) { return QByteArray(); };
    rig.f().JobRunning = true;  // a stopped job unwinds
    rig.f().JobStopped = true;
    rig.f().MachineX = 3;
    rig.f().GetMachinePos();
    EXPECT_EQ(rig.queries(), 1);  // the first poll is always made
    EXPECT_EQ(rig.f().MachineX, 3);
}

TEST(Motion, WaitFinishedColoursAndLimits) {
    Polled idle;
    idle.f().JobRunning = true;
    EXPECT_TRUE(idle.f().CNC_WaitFinished());
    EXPECT_EQ(idle.f().pnRUN->color(), clLime);

    Polled outside;
    EXPECT_TRUE(outside.f().CNC_WaitFinished());
    EXPECT_EQ(outside.f().pnRUN->color(), clGreen);

    Polled late;  // "Idle" only in the 300th answer: still a failure
    late.reportAt = [](int n) {
        return n < 300 ? QByteArray("<Run|MPos:0,0,0>") : QByteArray("<Idle|MPos:0,0,0>");
    };
    EXPECT_FALSE(late.f().CNC_WaitFinished());
    EXPECT_EQ(late.queries(), 300);
    EXPECT_EQ(late.clock.now, 30000);
}

TEST(Motion, WaitFinishedWhenStoppedTouchesNothing) {
    Polled rig;
    rig.f().JobRunning = true;  // a stopped job unwinds
    rig.f().JobStopped = true;
    rig.f().pnRUN->setColor(clOrange);
    EXPECT_TRUE(rig.f().CNC_WaitFinished());
    EXPECT_TRUE(rig.serial.written.isEmpty());
    EXPECT_EQ(rig.f().pnRUN->color(), clOrange);
}

TEST(Motion, MoveSendsTheLineWaitsAndSetsThePosition) {
    Polled rig;
    rig.reportAt = [](int n) {
        return n < 3 ? QByteArray("<Run|MPos:0,0,0>") : QByteArray("<Idle|MPos:0,0,0>");
    };
    EXPECT_TRUE(rig.f().CNC_MoveTo(12.3456L, -4));
    EXPECT_EQ(rig.serial.written, (QByteArrayList{"G90F400G0X12.346Y-4.000\r", "?", "?", "?"}));
    EXPECT_EQ(rig.f().PosX, 12.3456L);
    EXPECT_EQ(rig.f().PosY, -4);
    EXPECT_EQ(rig.f().LogLines(), QStringList{"G90F400G0X12.346Y-4.000 ok"});
}

TEST(Motion, RejectedMoveKeepsThePositionAndDoesNotWait) {
    Polled rig;
    rig.lineReply = "error:22\r\n";
    rig.f().PosX = 1;
    rig.f().PosY = 2;
    EXPECT_FALSE(rig.f().CNC_MoveTo(10, 20));
    EXPECT_EQ(rig.queries(), 0);
    EXPECT_EQ(rig.f().PosX, 1);
    EXPECT_EQ(rig.f().PosY, 2);
}

// A machine that still reports Run when the wait gives up has not arrived:
// the move is not confirmed, and where the machine is nobody knows.
TEST(Motion, MoveNeverSeenFinishedIsNoMove) {
    Polled rig;
    rig.reportAt = [](int) { return QByteArray("<Run|MPos:0,0,0>"); };
    rig.f().PosY = 2;
    EXPECT_FALSE(rig.f().CNC_MoveTo(0, 0.5L));
    EXPECT_EQ(rig.queries(), 300);
    EXPECT_EQ(rig.f().PosY, 2);
}

TEST(Motion, ContinuousJogMovesDoNotPoll) {
    Polled rig;
    rig.f().JogContinuous = true;
    EXPECT_TRUE(rig.f().CNC_MoveTo(1, 2));
    EXPECT_EQ(rig.serial.written, QByteArrayList{"G90F400G0X1.000Y2.000\r"});
}
