#pragma once
// The clock every wait for the machine sleeps by, and the job times itself
// by. The program passes the real one; the tests pass one that only counts.

#include <QtGlobal>

namespace qv {

class Clock {
  public:
    virtual ~Clock() = default;
    // A wait of several sleep steps begins now. A clock that makes up, in a
    // wait's later steps, the time its earlier steps ran over counts from
    // here, so that no lateness from before is taken off this wait: a wait
    // never ends before its steps' time has passed since it began. A clock
    // whose steps simply sleep has nothing to do.
    virtual void startWait() {}
    // The sleep inside every wait step (10 ms).
    virtual void sleepMs(int ms) = 0;
    // Milliseconds on a steady clock, for the "Time used" of a job.
    virtual qint64 nowMs() = 0;
};

}  // namespace qv
