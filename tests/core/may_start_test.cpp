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
