// Which operation may start, over every combination of what the program is busy
// with. Each row is the guard the handler used when it carried its own.

#include <gtest/gtest.h>

#include <functional>

#include "core/may_start.h"

namespace qv {
namespace {

struct Row {
    Operation operation;
    const char* name;
    std::function<bool(const Activity&)> allowed;
};

const Row kRows[] = {
    {Operation::Run, "Run",
     [](const Activity& a) {
         return !a.jobRunning && !a.jobActive && !a.stopping && !a.connecting && !a.jobStopped &&
                a.connected && a.haveFile;
     }},
    {Operation::Release, "Release",
     [](const Activity& a) {
         return !a.jobRunning && !a.jobActive && !a.stopping && !a.connecting && a.jobStopped;
     }},
    {Operation::Pause, "Pause", [](const Activity& a) { return a.jobRunning; }},
    {Operation::StopIdle, "StopIdle",
     [](const Activity& a) {
         return !a.jobRunning && a.connected && !a.connecting && !a.stopping && !a.jobActive;
     }},
    {Operation::Connect, "Connect",
     [](const Activity& a) {
         return !a.jobRunning && !a.jobActive && !a.stopping && !a.connecting;
     }},
    {Operation::PortChoice, "PortChoice",
     [](const Activity& a) { return !a.jobRunning && !a.jobActive && !a.stopping; }},
    {Operation::File, "File",
     [](const Activity& a) { return !a.jobRunning && !a.jobActive && !a.stopping; }},
    {Operation::Exit, "Exit", [](const Activity& a) { return !a.exitRunning; }},
    {Operation::Leave, "Leave",
     [](const Activity& a) {
         return !a.jobRunning && !a.jobActive && !a.stopping && !a.connecting && !a.exiting;
     }},
    {Operation::DesktopClose, "DesktopClose",
     [](const Activity& a) { return !a.jobRunning && !a.jobActive && !a.stopping; }},
    {Operation::JogXY, "JogXY",
     [](const Activity& a) {
         return a.connected && !a.connecting && !a.stopping && !(a.jobStopped && a.jobActive);
     }},
    {Operation::JogZ, "JogZ",
     [](const Activity& a) {
         return a.connected && !a.connecting && !a.stopping && !(a.jobStopped && a.jobActive);
     }},
    {Operation::Spindle, "Spindle",
     [](const Activity& a) {
         return a.connected && !a.connecting && !a.stopping && !(a.jobStopped && a.jobActive);
     }},
};

// The flags of Activity, to walk through every combination of them.
bool Activity::*const kFlags[] = {
    &Activity::connected, &Activity::connecting,       &Activity::jobRunning,
    &Activity::jobActive, &Activity::stopping,         &Activity::jobStopped,
    &Activity::haveFile,  &Activity::exitRunning,      &Activity::exiting,
};
constexpr int kFlagCount = sizeof kFlags / sizeof kFlags[0];
static_assert(sizeof(Activity) == kFlagCount * sizeof(bool), "a flag of Activity is not walked");

Activity activity(unsigned bits) {
    Activity a;
    for (int i = 0; i < kFlagCount; ++i) a.*kFlags[i] = (bits >> i) & 1u;
    return a;
}

TEST(MayStart, EveryActionOverEveryCombinationOfFlags) {
    for (const Row& row : kRows) {
        int allowed = 0;
        for (unsigned bits = 0; bits < (1u << kFlagCount); ++bits) {
            const Activity a = activity(bits);
            ASSERT_EQ(startAllowed(row.operation, a), row.allowed(a))
                << row.name << " with flags 0x" << std::hex << bits;
            allowed += row.allowed(a);
        }
        // No row is all yes or all no.
        EXPECT_GT(allowed, 0) << row.name;
        EXPECT_LT(allowed, 1 << kFlagCount) << row.name;
    }
}

// The combinations that let one operation nest inside another's waits.
TEST(MayStart, NothingNestsInsideStopOrAConnection) {
    Activity stopping;
    stopping.connected = true;
    stopping.stopping = true;
    stopping.jobStopped = true;
    stopping.haveFile = true;
    for (Operation a :
         {Operation::Run, Operation::Release, Operation::StopIdle, Operation::Connect,
          Operation::PortChoice, Operation::File, Operation::Leave, Operation::DesktopClose})
        EXPECT_FALSE(startAllowed(a, stopping)) << int(a);

    Activity connecting;
    connecting.connecting = true;
    connecting.connected = true;  // a port lost after the banner leaves it set
    connecting.haveFile = true;
    for (Operation a : {Operation::Run, Operation::StopIdle, Operation::Connect, Operation::Leave})
        EXPECT_FALSE(startAllowed(a, connecting)) << int(a);
    EXPECT_TRUE(startAllowed(Operation::PortChoice, connecting));
    EXPECT_TRUE(startAllowed(Operation::File, connecting));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// What the table reads comes from the one value of what runs: entered and
// left as the handlers nest, a jog operation that gave way no longer counts,
// and closing stays for good.
TEST(Activities, TheTableReadsWhatRunsNow) {
    Activities busy;
    State state;
    const auto flags = [&] {
        const Activity a = activityNow(busy, state);
        return QString("%1%2%3%4%5")
            .arg(a.connecting)
            .arg(a.jobActive)
            .arg(a.stopping)
            .arg(a.exitRunning)
            .arg(a.exiting);
    };
    EXPECT_TRUE(busy.idle());
    {
        const auto jog = busy.enter(Busy::JogPanel);
        EXPECT_TRUE(busy.running(Busy::JogPanel));
        EXPECT_EQ(flags(), "00000");
        {
            // RUN inside the jog step's wait: the step gives way to the job.
            const auto job = busy.enter(Busy::Job);
            busy.jogPanelGivesWay();
            EXPECT_FALSE(busy.running(Busy::JogPanel));
            {
                const auto stop = busy.enter(Busy::Stopping);
                EXPECT_EQ(flags(), "01100");
            }
            EXPECT_EQ(flags(), "01000");
            {
                // A step while the job is paused runs, and holds the panel.
                const auto second = busy.enter(Busy::JogPanel);
                EXPECT_TRUE(busy.running(Busy::JogPanel));
            }
            EXPECT_FALSE(busy.running(Busy::JogPanel));
        }
        EXPECT_FALSE(busy.idle());
    }
    EXPECT_TRUE(busy.idle());
    {
        const auto connecting = busy.enter(Busy::Connecting);
        const auto exit = busy.enter(Busy::Exit);
        EXPECT_EQ(flags(), "10010");
        EXPECT_FALSE(startAllowed(Operation::Run, activityNow(busy, state)));
    }
    busy.enterForGood(Busy::Closing);
    EXPECT_EQ(flags(), "00001");
    EXPECT_FALSE(busy.idle());
}

}  // namespace
}  // namespace qv
