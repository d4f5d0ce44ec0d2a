#pragma once
// The motion of the simulated machine, as GRBL's planner and stepper make it:
// every move ramps up and down at the machine's acceleration, queued moves
// along one line run into each other at speed, corners are taken at the
// speed the junction deviation allows, and the machine always plans to stand
// still at the end of what is queued. Dwells wait in the same queue.
//
// Time is whatever the caller says: run() moves the machine on by a span of
// simulated time, and msUntilNextChange() tells how long until the block
// under way ends or the motors take up a changed plan, so the caller steps
// from event to event.

#include <array>
#include <cstddef>
#include <deque>

namespace grblsim {

struct Position {
    double x = 0, y = 0, z = 0;
};

// The settings that shape motion, per axis X, Y, Z.
struct MotionLimits {
    std::array<double, 3> maxRateMmPerMin{500, 500, 500};  // $110-$112
    std::array<double, 3> accelMmPerS2{10, 10, 10};        // $120-$122
    double junctionDeviationMm = 0.010;                    // $11
};

class Motion {
  public:
    // A queued piece of work: a straight move to `target` at the programmed
    // rate (a rapid runs at the machine's own top speed), or a dwell.
    struct Block {
        bool dwell = false;
        Position target;  // machine coordinates; for a dwell, where it stands
        double rateMmPerMin = 0;
        bool rapid = false;
        double dwellMs = 0;
        // Worked out by the planner when the block is queued.
        Position unit;
        double lengthMm = 0;
        double nominalMmPerS = 0;
        double accelMmPerS2 = 0;
        double maxEntrySqr = 0;  // (mm/s)^2: the junction and both blocks' speeds allow
        double entrySqr = 0;     // (mm/s)^2: as planned now
    };

    // GRBL's stepper runs from segments it prepared ahead (about 40 ms of
    // motion): a plan changed by a new block reaches the motors only after them.
    static constexpr double kPreparedAheadMs = 40;

    bool empty() const { return q_.empty(); }
    std::size_t size() const { return q_.size(); }
    bool frontIsDwell() const { return !q_.empty() && q_.front().dwell; }
    bool frontIsMove() const { return !q_.empty() && !q_.front().dwell; }

    // Queues a move from where the queue ends (or the machine stands) to
    // b.target, or a dwell; `limits` are the settings as they are now.
    void push(Block b, const MotionLimits& limits);
    // Everything queued is dropped and the machine stands where it is now
    // (a reset, an alarm: the steppers stop at once).
    void stopHere();
    // The machine stands at `at` with nothing queued (power-on).
    void restart(Position at);
    // Motion is held up (a hold, a freeze, a stall): the machine stands where
    // it is, keeps its queue, and starts from rest when it goes on.
    void halt();

    // Moves on by `ms`, no further than msUntilNextChange(); the block under
    // way is done (and dropped) when `ms` reaches its end.
    void run(double ms);
    // Time until the block under way (move or dwell) ends, or the machine
    // takes up a changed plan, whichever comes first; infinity with nothing queued.
    double msUntilNextChange() const;
    // True when the last run() ended the block under way.
    bool frontJustEnded() const { return ended_; }

    Position position() const;   // where the machine is now
    double speedMmPerS() const;  // how fast it moves now

  private:
    // The speed profile of the block under way from where the plan was last
    // taken up: up at `accel` from v0 to vPeak, cruise, down to vExit.
    struct Profile {
        double v0 = 0, vPeak = 0, vExit = 0, accel = 0;
        double tUp = 0, tCruise = 0, tDown = 0;  // seconds
        double dUp = 0, dCruise = 0;             // mm
        double total() const { return tUp + tCruise + tDown; }
        double distanceAt(double t) const;
        double speedAt(double t) const;
    };

    void replan();  // the passes over the queue and the profile of the block under way
    void settle();  // fold the time run so far into the block's start state
    Profile profileFor(double v0, double remaining, const Block& b, double exitSqr) const;

    std::deque<Block> q_;
    Position start_;        // where the block under way began (or where the machine stands)
    double doneMm_ = 0;     // along the block under way, when the profile was taken
    double speed_ = 0;      // mm/s, then
    double elapsedMs_ = 0;  // since the profile was taken (a dwell: since it began)
    Profile profile_;
    bool pendingPlan_ = false;  // a changed plan waits for the prepared segments
    double pendingInMs_ = 0;    // until it is taken up
    bool ended_ = false;
    Position lastUnit_;  // direction of the last queued move
};

}  // namespace grblsim
