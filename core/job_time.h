#pragma once
// How long a job takes, worked out before it runs and corrected while it
// runs. The machine's time is GRBL's: every move ramps up and down at the
// axes' acceleration to the rate its line asks for (no faster than the axes'
// top rates); the program's time is the exchange each line makes: the
// 100 ms it waits for "ok", then status queries 100 ms apart until one
// reports the machine standing. The operator's time at the prompts (load
// position, origin, alignment, spindle) is nobody's to guess and is left out.
//
// Once holes are drilled, what they really took against what the model
// said corrects the rest: a slow serial line, a busy computer or a machine
// set differently show in the first few holes.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/state.h"

namespace qv {

// GRBL's motion settings: the top rates ($110-$112) and accelerations
// ($120-$122). The defaults are the firmware's and the simulator's.
struct MachineMotion {
    double xyRateMmPerMin = 500;
    double zRateMmPerMin = 500;
    double xyAccelMmPerS2 = 10;
    double zAccelMmPerS2 = 10;
};

// A move from rest to rest: `mm` at `rateMmPerMin` with `accel` up and down,
// or up then at once down when it is too short to reach the rate.
double trapezoidMs(double mm, double rateMmPerMin, double accelMmPerS2);

// `lines` lines sent one after another (each waited for its "ok": 100 ms),
// whose motion together lasts `motionMs` from the first line on, then the
// wait for the machine: status queries 100 ms apart, the first when the last
// line's wait ends; the end of the motion is seen by the first query sent
// after it.
double linesAndWaitMs(int lines, double motionMs);

// The times of one job's parts, from the settings' feed words and strokes.
class JobTimeModel {
  public:
    JobTimeModel(const Settings& settings, MachineMotion machine = {});

    // The rapid from one place to the next: X and Y share their top rate
    // and acceleration, so a diagonal runs faster along its path.
    double rapidMs(TDrillPoint from, TDrillPoint to) const;
    // One hole from the hole before: the move, the plunge and the retract,
    // each waited for, and the spindle's idle-speed word after it.
    double holeMs(TDrillPoint from, TDrillPoint to) const;
    // Before the first hole: the spindle switched on.
    double startMs() const;
    // After the last hole at `last`: the spindle off, the lift to the idle
    // height, the way back to `loadPosition` (Y, then X) and the new zero.
    double endMs(TDrillPoint last, TDrillPoint loadPosition) const;

  private:
    MachineMotion machine_;
    double down_, up_;         // mm/min the plunge and the retract run at
    double stroke_, idle_;     // mm of the plunge, of the lift at the end
};

// The holes a job of this board still drills, in the order it takes them:
// the sequence's (the file's when it is empty), without the holes of other
// sizes, those set aside (ignored, the first of a double) and those drilled.
std::vector<std::int32_t> holesStillToDrill(const std::vector<std::int32_t>& sequence,
                                            const DrillFlagTable& flags, int count);

// The first of them, where the next job begins; count + 1 when none is left.
std::int32_t firstHoleInOrder(const std::vector<std::int32_t>& sequence,
                              const DrillFlagTable& flags, int count);

// The job's time from `from` through `holes` (drill numbers into `points`)
// and back to `loadPosition`. `started`: the spindle is already on.
double jobTimeMs(const JobTimeModel& model, const DrillTable& points,
                 const std::vector<std::int32_t>& holes, TDrillPoint from,
                 TDrillPoint loadPosition = {}, bool started = false);

// What the holes drilled so far really took against the model's time for
// them. A hole that took more than twice its time and a second besides had a
// pause or a prompt in it, and tells nothing of the machine's pace: it is
// left out.
class HoleTiming {
  public:
    void clear() { modelMs_ = actualMs_ = 0; }
    void add(double modelMs, double actualMs);
    // The factor the model's times are taken by: 1 until a hole was timed.
    double factor() const { return modelMs_ > 0 ? actualMs_ / modelMs_ : 1.0; }

  private:
    double modelMs_ = 0;
    double actualMs_ = 0;
};

// "about 0:04:10 for the job" before it runs, "about 0:01:05 left" while it
// runs; whole seconds, rounded up.
QString jobTimeText(double ms, bool running);

}  // namespace qv
