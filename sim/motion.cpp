#include "motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grblsim {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Times closer than this (ms) count as the same moment.
constexpr double kSameMomentMs = 1e-9;
// GRBL's slowest programmed rate (mm/min): nothing creeps slower.
constexpr double kMinimumFeedMmPerMin = 1.0;
// Straight on: no limit from the junction itself.
constexpr double kNoJunctionLimit = 1e38;

double axisOf(const Position& p, int i) {
    return i == 0 ? p.x : (i == 1 ? p.y : p.z);
}

// A per-axis limit along a direction: the largest value along `unit` that
// keeps every axis within its own limit.
double alongDirection(const std::array<double, 3>& perAxis, const Position& unit) {
    double limit = kNever;
    for (int i = 0; i < 3; ++i) {
        const double u = std::fabs(axisOf(unit, i));
        if (u > 1e-12) limit = std::min(limit, perAxis[static_cast<std::size_t>(i)] / u);
    }
    return std::isfinite(limit) ? limit : 0.0;
}

}  // namespace

double Motion::Profile::distanceAt(double t) const {
    if (t <= tUp) return v0 * t + 0.5 * accel * t * t;
    if (t <= tUp + tCruise) return dUp + vPeak * (t - tUp);
    const double down = (vPeak - vExit) / std::max(tDown, 1e-12);  // the deceleration
    const double tau = std::min(t - tUp - tCruise, tDown);
    return dUp + dCruise + vPeak * tau - 0.5 * down * tau * tau;
}

double Motion::Profile::speedAt(double t) const {
    if (t <= tUp) return v0 + accel * t;
    if (t <= tUp + tCruise) return vPeak;
    const double tau = std::min(t - tUp - tCruise, tDown);
    return tDown > 0 ? vPeak - (vPeak - vExit) * tau / tDown : vExit;
}

void Motion::push(Block b, const MotionLimits& limits) {
    const bool wasEmpty = q_.empty();
    const Position from = wasEmpty ? start_ : q_.back().target;
    if (!b.dwell) {
        const double dx = b.target.x - from.x, dy = b.target.y - from.y, dz = b.target.z - from.z;
        b.lengthMm = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (b.lengthMm <= 0) return;
        b.unit = {dx / b.lengthMm, dy / b.lengthMm, dz / b.lengthMm};
        // A rapid runs at the top rate the axes allow along its direction; a
        // feed move at its programmed rate, but no faster than that.
        const double top = alongDirection(limits.maxRateMmPerMin, b.unit);
        const double rate = b.rapid ? top : std::min(b.rateMmPerMin, top);
        b.nominalMmPerS = std::max(rate, kMinimumFeedMmPerMin) / 60.0;
        b.accelMmPerS2 = alongDirection(limits.accelMmPerS2, b.unit);

        // The speed allowed through the corner with the move before: a move
        // from rest starts from rest; straight on, the corner sets no limit;
        // a reversal stops; otherwise the speed of a circle that keeps within
        // the junction deviation of the corner at the machine's acceleration.
        double junctionSqr = 0;
        const bool afterMove = !wasEmpty && !q_.back().dwell;
        if (afterMove) {
            const double cosTheta =
                -(lastUnit_.x * b.unit.x + lastUnit_.y * b.unit.y + lastUnit_.z * b.unit.z);
            if (cosTheta > 0.999999) {
                junctionSqr = 0;
            } else if (cosTheta < -0.999999) {
                junctionSqr = kNoJunctionLimit;
            } else {
                Position j{b.unit.x - lastUnit_.x, b.unit.y - lastUnit_.y, b.unit.z - lastUnit_.z};
                const double n = std::sqrt(j.x * j.x + j.y * j.y + j.z * j.z);
                j = {j.x / n, j.y / n, j.z / n};
                const double accel = alongDirection(limits.accelMmPerS2, j);
                const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
                junctionSqr = accel * limits.junctionDeviationMm * sinHalf / (1.0 - sinHalf);
            }
            const double slower = std::min(b.nominalMmPerS, q_.back().nominalMmPerS);
            b.maxEntrySqr = std::min(junctionSqr, slower * slower);
        }
        lastUnit_ = b.unit;
    }
    q_.push_back(b);
    if (wasEmpty) {
        doneMm_ = 0;
        speed_ = 0;
        elapsedMs_ = 0;
        replan();
    } else if (!pendingPlan_) {
        // The motors run on the segments already prepared; the new plan
        // reaches them after those.
        pendingPlan_ = true;
        pendingInMs_ = kPreparedAheadMs;
    }
}

void Motion::stopHere() {
    restart(position());
}

void Motion::restart(Position at) {
    q_.clear();
    start_ = at;
    doneMm_ = 0;
    speed_ = 0;
    elapsedMs_ = 0;
    profile_ = Profile{};
    pendingPlan_ = false;
    ended_ = false;
}

void Motion::halt() {
    if (!frontIsMove()) return;
    settle();
    speed_ = 0;
    replan();
}

void Motion::settle() {
    if (!frontIsMove()) return;
    const double t = elapsedMs_ / 1000.0;
    doneMm_ = std::min(q_.front().lengthMm, doneMm_ + profile_.distanceAt(t));
    speed_ = profile_.speedAt(t);
    elapsedMs_ = 0;
}

// GRBL's two passes, for what the block under way needs: backwards from a
// stop at the end of the queue, each block enters no faster than its limit
// and than it could still stop from; the block under way leaves no faster
// than the next block may enter and than it can reach from its speed now.
void Motion::replan() {
    pendingPlan_ = false;
    if (q_.empty() || q_.front().dwell) {
        profile_ = Profile{};
        return;
    }
    double nextEntrySqr = 0;  // after the last block: standing
    for (std::size_t i = q_.size() - 1; i >= 1; --i) {
        Block& b = q_[i];
        b.entrySqr =
            b.dwell ? 0.0 : std::min(b.maxEntrySqr, nextEntrySqr + 2 * b.accelMmPerS2 * b.lengthMm);
        nextEntrySqr = b.entrySqr;
    }
    const Block& front = q_.front();
    const double remaining = std::max(0.0, front.lengthMm - doneMm_);
    const double exitSqr =
        std::min(nextEntrySqr, speed_ * speed_ + 2 * front.accelMmPerS2 * remaining);
    profile_ = profileFor(speed_, remaining, front, exitSqr);
    elapsedMs_ = 0;
}

Motion::Profile Motion::profileFor(double v0, double remaining, const Block& b,
                                   double exitSqr) const {
    Profile p;
    const double a = b.accelMmPerS2;
    p.accel = a;
    p.v0 = v0;
    if (remaining <= 0 || a <= 0) {
        p.vPeak = p.vExit = v0;
        return p;
    }
    const double top = std::max(b.nominalMmPerS, v0);
    double exit = std::sqrt(std::max(0.0, exitSqr));
    exit = std::min(exit, top);
    const double upSqr = top * top - v0 * v0, downSqr = top * top - exit * exit;
    if ((upSqr + downSqr) / (2 * a) <= remaining) {
        p.vPeak = top;
        p.dUp = upSqr / (2 * a);
        p.dCruise = remaining - p.dUp - downSqr / (2 * a);
    } else {
        const double peakSqr = (2 * a * remaining + v0 * v0 + exit * exit) / 2;
        p.vPeak = std::sqrt(std::max(peakSqr, v0 * v0));
        p.dUp = std::max(0.0, (p.vPeak * p.vPeak - v0 * v0) / (2 * a));
        p.dCruise = 0;
    }
    p.vExit = exit;
    p.tUp = (p.vPeak - v0) / a;
    p.tCruise = p.vPeak > 0 ? p.dCruise / p.vPeak : 0;
    // Down to the exit speed over what is left, at the acceleration (or
    // harder, should the machine come in too fast to stop in time).
    const double dDown = std::max(0.0, remaining - p.dUp - p.dCruise);
    const double meanDown = 0.5 * (p.vPeak + exit);
    p.tDown = meanDown > 0 ? dDown / meanDown : 0;
    return p;
}

void Motion::run(double ms) {
    ended_ = false;
    if (q_.empty() || !(ms >= 0)) return;  // a zero span may still end a block
    const Block& front = q_.front();
    const double frontLeft =
        front.dwell ? front.dwellMs - elapsedMs_ : profile_.total() * 1000.0 - elapsedMs_;
    if (ms >= frontLeft - kSameMomentMs) {
        if (!front.dwell) {
            start_ = front.target;
            speed_ = profile_.vExit;
        }
        q_.pop_front();
        doneMm_ = 0;
        elapsedMs_ = 0;
        ended_ = true;
        if (q_.empty()) speed_ = 0;
        replan();
        return;
    }
    const bool takeUpPlan = pendingPlan_ && ms >= pendingInMs_ - kSameMomentMs;
    elapsedMs_ += ms;
    pendingInMs_ -= ms;
    if (takeUpPlan) {
        settle();
        replan();
    }
}

double Motion::msUntilNextChange() const {
    if (q_.empty()) return kNever;
    const Block& front = q_.front();
    double left = front.dwell ? front.dwellMs - elapsedMs_ : profile_.total() * 1000.0 - elapsedMs_;
    left = std::max(0.0, left);
    if (pendingPlan_) left = std::min(left, std::max(0.0, pendingInMs_));
    return left;
}

Position Motion::position() const {
    if (!frontIsMove()) return start_;
    const Block& b = q_.front();
    const double along =
        std::clamp(doneMm_ + profile_.distanceAt(elapsedMs_ / 1000.0), 0.0, b.lengthMm);
    const double f = along / b.lengthMm;
    return {start_.x + (b.target.x - start_.x) * f, start_.y + (b.target.y - start_.y) * f,
            start_.z + (b.target.z - start_.z) * f};
}

double Motion::speedMmPerS() const {
    return frontIsMove() ? profile_.speedAt(elapsedMs_ / 1000.0) : 0.0;
}

}  // namespace grblsim
