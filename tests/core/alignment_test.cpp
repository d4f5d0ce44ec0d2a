// The alignment correction: rotation and size error from the second reference
// point, and each hole's corrected position.
#include <gtest/gtest.h>

#include <cmath>

#include "core/alignment.h"
#include "support/job_engine_rig.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr Real tol = 1e-9L;

// What the adjustment loop keeps: the rotation and one factor for both axes.
struct Measured {
    Real rotation, scale;
    Measured(TDrillPoint nominal, TDrillPoint pos)
        : rotation(boardRotation(nominal, pos)), scale(boardScale(nominal, pos)) {}
    TDrillPoint correct(TDrillPoint p) const {
        return correctedPosition(p, scale, scale, rotation);
    }
};

}  // namespace

// The worked example: the reference hole at (100, 50) found at (100.5, 51).
TEST(Alignment, WorkedExample) {
    JobEngineRig rig;
    State& s = rig.s;
    s.AutoCorrect = true;
    s.RefPointX = 100;
    s.RefPointY = 50;
    s.PosX = 100.5L;
    s.PosY = 51.0L;
    s.AngleError = rig.job.calcAngleError();
    s.SizeError = rig.job.calcSizeError();
    EXPECT_NEAR(double(s.AngleError), 0.005952, 5e-7);
    EXPECT_NEAR(double(s.SizeError), 1.008018, 5e-7);
    EXPECT_EQ(s.ScaleX, s.SizeError);
    EXPECT_EQ(s.ScaleY, s.SizeError);
    const struct {
        TDrillPoint in, out;
    } points[] = {
        {{100, 50}, {100.5L, 51.0L}},
        {{50, 25}, {50.25L, 25.5L}},
        {{10, 0}, {10.08L, 0.06L}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& p : points) {
        const TDrillPoint c = rig.job.correctDrillPoint(p.in);
        EXPECT_NEAR(double(c.X), double(p.out.X), 1e-6) << double(p.in.X) << "," << double(p.in.Y);
        EXPECT_NEAR(double(c.Y), double(p.out.Y), 1e-6) << double(p.in.X) << "," << double(p.in.Y);
    }
}

// The window's members reach the job engine on the window's own state (the
// worked example above, its reference hole carried onto where it was found).
TEST(Alignment, WorkedExampleThroughTheWindow) {
    Rig rig;
    TForm1& f = rig.f();
    f.AutoCorrect = true;
    f.RefPointX = 100;
    f.RefPointY = 50;
    f.PosX = 100.5L;
    f.PosY = 51.0L;
    f.AngleError = f.CalcAngleError();
    f.SizeError = f.CalcSizeError();
    EXPECT_NEAR(double(f.AngleError), 0.005952, 5e-7);
    EXPECT_NEAR(double(f.SizeError), 1.008018, 5e-7);
    EXPECT_EQ(f.ScaleX, f.SizeError);
    EXPECT_EQ(f.ScaleY, f.SizeError);
    const TDrillPoint c = f.CorrectDrillPoint({100, 50});
    EXPECT_NEAR(double(c.X), 100.5, 1e-6);
    EXPECT_NEAR(double(c.Y), 51.0, 1e-6);
}

// The board turned by `angle` and grown by `ratio`, with the reference hole in
// every quadrant and on the axes: the angle and ratio come back, both factors
// are the ratio, and the nominal reference hole is carried onto the measured
// one, never onto its mirror image.
TEST(Alignment, EveryQuadrantAndAxis) {
    const struct {
        TDrillPoint nominal;
        Real angle, ratio;
    } cases[] = {
        {{100, 50}, 0.01L, 1.002L},  {{-80, 30}, 0.01L, 1.002L},  {{-80, -30}, -0.02L, 0.998L},
        {{70, -40}, -0.005L, 1.0L},  {{-80, 30}, 0, 1},           {{0, 90}, 0.003L, 1.001L},
        {{0, -90}, -0.003L, 0.999L}, {{-120, 0}, 0.004L, 1.003L}, {{-100, 1}, 0.03L, 1.0L},
        {{-100, -1}, -0.03L, 1.0L},
    };
    for (const auto& c : cases) {
        const TDrillPoint pos{
            c.ratio * (c.nominal.X * std::cos(c.angle) - c.nominal.Y * std::sin(c.angle)),
            c.ratio * (c.nominal.X * std::sin(c.angle) + c.nominal.Y * std::cos(c.angle))};
        const Measured m(c.nominal, pos);
        const std::string name = std::to_string(double(c.nominal.X)) + "," +
                                 std::to_string(double(c.nominal.Y)) + " angle " +
                                 std::to_string(double(c.angle));
        EXPECT_NEAR(double(m.rotation), double(c.angle), 1e-12) << name;
        EXPECT_NEAR(double(m.scale), double(c.ratio), 1e-12) << name;
        const TDrillPoint ref = m.correct(c.nominal);
        EXPECT_NEAR(double(ref.X), double(pos.X), tol) << name;
        EXPECT_NEAR(double(ref.Y), double(pos.Y), tol) << name;
        const TDrillPoint origin = m.correct({0, 0});
        EXPECT_EQ(origin.X, 0) << name;
        EXPECT_EQ(origin.Y, 0) << name;
    }
}

TEST(Alignment, ReferenceLeftOfTheOriginWithoutErrorMovesNothing) {
    const Measured m({-80, 30}, {-80, 30});
    EXPECT_EQ(m.rotation, 0);
    EXPECT_EQ(m.scale, 1);
    for (const TDrillPoint p : {TDrillPoint{10, 0}, {0, 10}, {-80, 30}, {25.5L, -40}}) {
        const TDrillPoint c = m.correct(p);
        EXPECT_NEAR(double(c.X), double(p.X), tol);
        EXPECT_NEAR(double(c.Y), double(p.Y), tol);
    }
}

// The measured point on an axis: factors finite and equal to m / n.
TEST(Alignment, MeasuredOnAnAxisGivesFiniteFactors) {
    const struct {
        TDrillPoint nominal, pos;
    } cases[] = {
        {{100, 0.5L}, {100.2L, 0}},
        {{0.5L, 100}, {0, 100.3L}},
        {{-100, 0.5L}, {-100.2L, 0}},
        {{0.5L, -100}, {0, -100.3L}},
    };
    for (const auto& c : cases) {
        const Measured m(c.nominal, c.pos);
        const Real ratio = std::hypot(c.pos.X, c.pos.Y) / std::hypot(c.nominal.X, c.nominal.Y);
        EXPECT_TRUE(std::isfinite(m.scale));
        EXPECT_NEAR(double(m.scale), double(ratio), 1e-15);
        const TDrillPoint ref = m.correct(c.nominal);
        EXPECT_NEAR(double(ref.X), double(c.pos.X), tol);
        EXPECT_NEAR(double(ref.Y), double(c.pos.Y), tol);
    }
}

// A small turn across the negative X axis is small, not nearly a full turn.
TEST(Alignment, AngleAcrossTheNegativeXAxisStaysSmall) {
    EXPECT_NEAR(double(boardRotation({-100, 1}, {-100, -1})), double(2 * std::atan2(1.0L, 100.0L)),
                1e-15);
    EXPECT_NEAR(double(boardRotation({-100, -1}, {-100, 1})), double(-2 * std::atan2(1.0L, 100.0L)),
                1e-15);
}

// AutoCorrect off, or a reference at the origin: no correction, and factors
// left by an earlier alignment never survive.
TEST(Alignment, OffOrAtTheOriginGivesNoCorrection) {
    const struct {
        const char* name;
        bool autoCorrect;
        TDrillPoint nominal, pos;
    } cases[] = {
        {"off", false, {100, 50}, {100.5L, 51}},
        {"nominal at origin", true, {0, 0}, {100.5L, 51}},
        {"measured at origin", true, {100, 50}, {0, 0}},
    };
    JobEngineRig rig;
    State& s = rig.s;
    JobEngine& job = rig.job;
    for (const auto& c : cases) {
        s.AutoCorrect = c.autoCorrect;
        s.RefPointX = c.nominal.X;
        s.RefPointY = c.nominal.Y;
        s.PosX = c.pos.X;
        s.PosY = c.pos.Y;
        s.ScaleX = 1.5L;
        s.ScaleY = 0.5L;
        EXPECT_EQ(job.calcAngleError(), 0) << c.name;
        EXPECT_EQ(job.calcSizeError(), 1) << c.name;
        EXPECT_EQ(s.ScaleX, 1) << c.name;
        EXPECT_EQ(s.ScaleY, 1) << c.name;
    }
    // Off: every point as it is, whatever correction is left in force.
    s.AutoCorrect = true;
    s.RefPointX = 100;
    s.RefPointY = 50;
    s.PosX = 100.5L;
    s.PosY = 51;
    s.AngleError = job.calcAngleError();
    s.SizeError = job.calcSizeError();
    s.AutoCorrect = false;
    const TDrillPoint p = job.correctDrillPoint({12.345L, -6.789L});
    EXPECT_EQ(p.X, 12.345L);
    EXPECT_EQ(p.Y, -6.789L);
}
