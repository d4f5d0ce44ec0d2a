// Whole scenarios against the real GRBL 1.1h firmware, through the program's
// real serial path (Qt SerialPort on the relay's pseudo-terminal) in real
// time, on the engines without a window (firmware_engine_rig.h). What the
// engines report is compared with what the machine did, read from the
// firmware's own log: where every plunge went down and how deep, how far a
// held jog ran on, what the controller received after a reset. The window's
// wiring of the same engines is proved against grblsim on a real X session
// (tests/x11).
#include <gtest/gtest.h>

#include <complex>
#include <optional>

#include "firmware_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

const char* const kLoadPrompt = "Adjust Machine to Load-Position!";
const char* const kOriginPrompt = "Adjust X-Y-Z to Board-Origin (Zero)";
const char* const kReferencePrompt = "Adjust Machine to Reference-Point!";

struct Hole {
    double x, y;
};

// Ten holes in two rows 2 mm apart, drilled as listed; hole 6 at (10, 4),
// the farthest from the origin, is the reference the alignment measures.
const QByteArray kTenHoles =
    "X2Y2\r\nX4Y2\r\nX6Y2\r\nX8Y2\r\nX10Y2\r\nX10Y4\r\nX8Y4\r\nX6Y4\r\nX4Y4\r\nX2Y4\r\n";
const Hole kTen[10] = {{2, 2},  {4, 2},  {6, 2}, {8, 2}, {10, 2},
                       {10, 4}, {8, 4}, {6, 4}, {4, 4}, {2, 4}};

const QByteArray kThreeHoles = "X1Y1\r\nX2Y1\r\nX3Y1\r\n";
const Hole kThree[3] = {{1, 1}, {2, 1}, {3, 1}};

// Half a millimetre below the height the drill travels at between holes:
// what goes lower is a plunge (or the touch on the reference point).
int plungeLevel(const fw::Sample& origin) {
    return origin.z + kTravelSteps - 125;
}

// The drill went down at `hole` (mm from the board origin `origin`) to the
// full depth, straight down, and came up again.
void expectPlunge(const fw::Dip& d, const fw::Sample& origin, double x, double y) {
    EXPECT_NEAR(mm(d.bottom.x - origin.x), x, 0.01);
    EXPECT_NEAR(mm(d.bottom.y - origin.y), y, 0.01);
    EXPECT_EQ(d.bottom.z, origin.z + kBottomSteps);
    EXPECT_TRUE(d.stillInXY) << "X or Y moved while the drill was in the board";
    EXPECT_TRUE(d.ended) << "the drill stayed down";
}

// The machine's position, the moment the operator confirms the origin prompt.
struct OriginWatch {
    std::optional<fw::Sample> origin;
    qint64 ns = 0;
    void attach(FirmwareEngineRig& rig) {
        rig.onConfirm = [this, &rig](const QString& prompt) {
            if (prompt != QLatin1String(kOriginPrompt)) return;
            origin = rig.machine.steps().last();
            ns = fw::monotonicNs();
        };
    }
};

}  // namespace

// A ten-hole job with the two-point alignment. The operator finds the board
// origin 1 mm right of where the machine starts and the reference hole 1 mm
// right of where the drawing puts it: the board is turned and larger. Every
// hole is plunged once, in order, where the correction puts it, with the
// spindle turning, and the window shows every hole drilled.
TEST(Firmware, AlignedTenHoleJobPlungesEveryHoleOnceAtItsPlace) {
    FirmwareEngineRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    rig.load(kTenHoles, true);
    rig.s.JogStep = 1;
    ASSERT_TRUE(rig.waitStanding());
    const fw::Sample start = rig.machine.steps().last();

    const auto showing = [&rig](const char* prompt) { return rig.upper == QLatin1String(prompt); };
    bool originJogged = false, referenceJogged = false;
    rig.when([&] { return showing(kOriginPrompt); },
             [&] {
                 originJogged = true;
                 rig.press(JogControl::XUp);
             });
    rig.when([&] { return showing(kReferencePrompt); },
             [&] {
                 referenceJogged = true;
                 rig.press(JogControl::XUp);
             });
    rig.mayConfirm = [&] {
        if (showing(kOriginPrompt))
            return originJogged && rig.lamps[JogControl::XUp] == Lamp::Ready &&
                   rig.machine.steps().last().x == start.x + 250;
        // The read-out has taken the jog.
        if (showing(kReferencePrompt))
            return referenceJogged && rig.lamps[JogControl::XUp] == Lamp::Ready &&
                   sizeErrorCaption(rig.alignment.second) != QLatin1String("SizeError= 0.00%");
        return true;
    };
    OriginWatch watch;
    watch.attach(rig);

    rig.clickRun();
    EXPECT_EQ(rig.upper, "Job finished!");
    ASSERT_TRUE(watch.origin.has_value());
    ASSERT_TRUE(rig.waitStanding());
    fw::StepsLog& machine = rig.machine.steps();
    const fw::Sample origin = *watch.origin;
    EXPECT_EQ(origin.x, start.x + 250);
    EXPECT_EQ(origin.y, start.y);

    // The reference found at (11, 4) instead of (10, 4): each hole turned
    // and scaled about the origin by the same factor.
    const std::complex<double> nominal(10, 4), measured(11, 4);
    const QVector<fw::Dip> dips = machine.dips(plungeLevel(origin), watch.ns);
    ASSERT_EQ(dips.size(), 11);
    // First the touch on the board at the nominal reference point, where the
    // operator moved the drill onto the real one.
    EXPECT_EQ(dips[0].bottom.z, origin.z);
    EXPECT_NEAR(mm(dips[0].bottom.x - origin.x), 10.0, 0.01);
    EXPECT_NEAR(mm(machine.at(dips[0].endNs).x - origin.x), 11.0, 0.01);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(QString("hole %1").arg(i + 1).toStdString());
        const std::complex<double> at = std::complex<double>(kTen[i].x, kTen[i].y) * measured / nominal;
        expectPlunge(dips[i + 1], origin, at.real(), at.imag());
        EXPECT_EQ(machine.spindleAt(dips[i + 1].bottomNs), 1) << "the spindle did not turn";
    }
    // Back at the load position, the spindle off.
    EXPECT_EQ(machine.last().x, start.x);
    EXPECT_EQ(machine.last().y, start.y);
    EXPECT_EQ(machine.spindleAt(fw::monotonicNs()), 0);

    // Every hole drilled (hole 6 also the reference point), and reported drilled.
    for (int i = 1; i <= 10; ++i) EXPECT_TRUE(rig.drilled(i)) << i;
    QStringList drilledSteps;
    for (int i = 1; i <= 10; ++i) drilledSteps << QString("drilled %1").arg(i);
    EXPECT_EQ(rig.holes.filter("drilled"), drilledSteps);
}

// STOP while hole 2 plunges: the machine stops at once with the drill in the
// board and nothing moves until the operator acts. After RELEASE he chooses
// the interrupted hole, lifts the drill and jogs back to the board origin,
// and RUN drills holes 2 and 3, each once, where the first job would have.
TEST(Firmware, StopDuringAPlungeThenReleaseAndRunFromTheInterruptedHole) {
    FirmwareEngineRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    rig.load(kThreeHoles, false);
    rig.s.JogStep = 1;
    OriginWatch watch;
    watch.attach(rig);

    // STOP as soon as the drill is on its way down into hole 2.
    qint64 stopNs = 0;
    rig.when(
        [&] {
            return watch.origin && rig.lower == QLatin1String("Drilling... 2/3") &&
                   rig.machine.steps().last().z < watch.origin->z + kTravelSteps - 25;
        },
        [&] {
            stopNs = fw::monotonicNs();
            rig.clickStop();
        });
    rig.clickRun();
    ASSERT_NE(stopNs, 0);
    EXPECT_EQ(rig.upper, "<<<<< USER BREAK! >>>>>");
    EXPECT_EQ(rig.lower, "<<<<< CNC STOPPED >>>>>");
    EXPECT_TRUE(rig.awaitingRelease);
    EXPECT_EQ(rig.flags(), (QStringList{"1", "0", "0"}));
    EXPECT_EQ(rig.s.NextDrill, 3);
    ASSERT_TRUE(rig.waitStanding());

    const fw::Sample origin = *watch.origin;
    const QVector<fw::Dip> first = rig.machine.steps().dips(origin.z + kTravelSteps, watch.ns);
    ASSERT_EQ(first.size(), 2);
    {
        SCOPED_TRACE("hole 1");
        expectPlunge(first[0], origin, kThree[0].x, kThree[0].y);
    }
    // Hole 2: stopped on the way down, the drill left where it stopped.
    EXPECT_NEAR(mm(first[1].bottom.x - origin.x), kThree[1].x, 0.01);
    EXPECT_NEAR(mm(first[1].bottom.y - origin.y), kThree[1].y, 0.01);
    EXPECT_GT(first[1].bottom.z, origin.z + kBottomSteps) << "the plunge was not interrupted";
    EXPECT_FALSE(first[1].ended);
    EXPECT_EQ(rig.machine.steps().spindleAt(fw::monotonicNs()), 0);
    // After STOP the machine got STOP's reset and the bringing up, the
    // spindle off and the work zero, nothing that moves it.
    EXPECT_EQ(fw::hostLines(rig.machine.wire(), stopNs),
              (QStringList{"[RESET]", "[RESET]", "$X", "G21F200M5", "M5", "G92X0Y0"}));

    // RELEASE.
    rig.clickRun();
    EXPECT_EQ(rig.upper, "CNC released after STOP");
    EXPECT_FALSE(rig.awaitingRelease);

    // The interrupted hole chosen in the drill list (the list's click:
    // tests/ui/drill_list_test.cpp).
    rig.s.NextDrill = 2;

    // At the origin prompt the operator lifts the drill out of the board
    // and jogs back over the board origin, one 1 mm step at a time.
    const fw::Sample stoppedAt = rig.machine.steps().last();
    ASSERT_EQ(stoppedAt.x - origin.x, 2 * 250);
    ASSERT_EQ(stoppedAt.y - origin.y, 1 * 250);
    const JogControl way[] = {JogControl::ZUp, JogControl::XDn, JogControl::XDn, JogControl::YUp};
    int next = 0;
    std::optional<fw::Sample> clickedAt;
    const auto settled = [&] {
        fw::StepsLog& st = rig.machine.steps();
        for (JogControl a : way)
            if (rig.lamps[a] != Lamp::Ready) return false;
        const fw::Sample now = st.last();
        const bool moved = !clickedAt || now.x != clickedAt->x || now.y != clickedAt->y ||
                           now.z != clickedAt->z;
        return st.state() == fw::kStateIdle && moved;
    };
    const auto atOriginPrompt = [&] { return rig.upper == QLatin1String(kOriginPrompt); };
    for (int k = 0; k < 4; ++k)
        rig.when([&, k] { return next == k && atOriginPrompt() && settled(); },
                 [&, k] {
                     clickedAt = rig.machine.steps().last();
                     next = k + 1;
                     rig.press(way[k]);
                 });
    rig.mayConfirm = [&] { return !atOriginPrompt() || (next == 4 && settled()); };
    watch.origin.reset();
    rig.clickRun();
    EXPECT_EQ(rig.upper, "Job finished!");
    ASSERT_TRUE(watch.origin.has_value());
    const fw::Sample again = *watch.origin;
    EXPECT_EQ(again.x, origin.x);
    EXPECT_EQ(again.y, origin.y);
    EXPECT_EQ(again.z, stoppedAt.z + 250);
    ASSERT_TRUE(rig.waitStanding());
    const QVector<fw::Dip> second = rig.machine.steps().dips(plungeLevel(again), watch.ns);
    ASSERT_EQ(second.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(QString("hole %1").arg(i + 2).toStdString());
        expectPlunge(second[i], again, kThree[i + 1].x, kThree[i + 1].y);
    }
    EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(rig.s.NextDrill, 4);
}

// A held jog (right button) stops within two steps of the release: the
// program keeps at most two steps queued in the controller, and the
// position the program holds is where the machine stopped.
TEST(Firmware, HeldJogRunsOnAtMostTwoStepsAfterTheRelease) {
    FirmwareEngineRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    for (const double stepMm : {0.1, 1.0}) {
        SCOPED_TRACE(stepMm);
        rig.s.JogStep = Real(stepMm);
        ASSERT_TRUE(rig.waitStanding());
        const fw::Sample start = rig.machine.steps().last();
        const int step = int(std::lround(stepMm * fw::kStepsPerMm));
        // Released at the worst moment: just after the program queued one
        // more step, once the machine has gone eight steps (or after 20 s:
        // then the jog is far too slow, or did not keep going).
        const qint64 pressNs = fw::monotonicNs();
        qint64 releaseNs = 0;
        Real commanded = rig.s.PosX;
        rig.when(
            [&] {
                const bool queued = rig.s.PosX != commanded;
                commanded = rig.s.PosX;
                return (queued && rig.machine.steps().last().x - start.x >= 8 * step) ||
                       fw::monotonicNs() - pressNs > 20000000000;
            },
            [&] {
                releaseNs = fw::monotonicNs();
                rig.jog.releaseXY(JogControl::XUp);
            });
        rig.jog.pressXY(JogControl::XUp, true, +1, 0);  // the jog runs inside the press
        ASSERT_NE(releaseNs, 0) << "the jog ended while the button was held";
        EXPECT_FALSE(rig.s.JogContinuous);
        ASSERT_TRUE(rig.waitStanding());
        fw::StepsLog& machine = rig.machine.steps();
        const fw::Sample released = machine.at(releaseNs);
        const fw::Sample end = machine.last();
        EXPECT_GE(released.x - start.x, 8 * step) << "the jog did not keep going while held";
        EXPECT_LE(end.x - released.x, 2 * step)
            << "ran on " << mm(end.x - released.x) << " mm after the release";
        EXPECT_EQ((end.x - start.x) % step, 0);
        EXPECT_EQ(end.y, start.y);
        EXPECT_EQ(end.z, start.z);
        // The program's position is the machine's.
        EXPECT_NEAR(double(rig.s.PosX), mm(end.x), 1e-6);
        EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
    }
}

// A reset of the controller (from outside the program) during a held jog:
// the jog ends, the connection reports the alarm and the restart, and the
// program does not unlock it: no "$X" and no reset of its own until the
// operator acts. STOP is his act, and it brings the machine back. (The
// window's words for both reports: tests/job/machine_faults_test.cpp.)
TEST(Firmware, ResetDuringAJogIsShownAndNothingIsUnlocked) {
    FirmwareEngineRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    rig.s.JogStep = 1;
    ASSERT_TRUE(rig.waitStanding());
    const fw::Sample start = rig.machine.steps().last();
    qint64 injectNs = 0;
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        rig.jog.releaseXY(JogControl::XUp);
    };
    rig.when([&] { return rig.machine.steps().last().x > start.x + 250; },
             [&] { injectNs = rig.machine.inject(QByteArray(1, '\x18')); });
    rig.when([&] { return injectNs != 0 && fw::monotonicNs() - injectNs > 1000000000; }, release);
    rig.jog.pressXY(JogControl::XUp, true, +1, 0);
    ASSERT_NE(injectNs, 0);
    release();  // the operator lets go, if the jog ended before he did
    EXPECT_FALSE(rig.s.JogContinuous);
    // The program left alone for two seconds, its port watch running.
    rig.waitUntil([] { return false; }, 2000);

    fw::StepsLog& machine = rig.machine.steps();
    EXPECT_EQ(machine.state(), fw::kStateAlarm);
    const QStringList afterReset = fw::hostLines(rig.machine.wire(), injectNs);
    EXPECT_FALSE(afterReset.contains("$X")) << afterReset.join(" | ").toStdString();
    EXPECT_FALSE(afterReset.contains("[RESET]")) << afterReset.join(" | ").toStdString();
    // Reported.
    EXPECT_EQ(rig.alarms, QStringList{"3"});
    EXPECT_EQ(rig.restarts, QStringList{"Grbl 1.1h ['$' for help] (outside a job)"});
    EXPECT_TRUE(rig.connection.locked());
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Off);  // the panel takes no jog

    // The operator's STOP resets and unlocks it.
    const qint64 stopNs = fw::monotonicNs();
    rig.clickStop();
    ASSERT_TRUE(rig.waitStanding());
    const QStringList afterStop = fw::hostLines(rig.machine.wire(), stopNs);
    EXPECT_EQ(afterStop.value(0), "[RESET]");
    EXPECT_TRUE(afterStop.contains("$X")) << afterStop.join(" | ").toStdString();
    EXPECT_EQ(rig.machine.steps().state(), fw::kStateIdle);
    EXPECT_FALSE(rig.connection.locked());
    EXPECT_EQ(rig.lamps[JogControl::XUp], Lamp::Ready);
}

// A line the controller refuses: here the operator's settings give the
// plunge a feed of 0, which GRBL answers "error:22". No hole is drilled or
// reported drilled, the drill never goes into the board, the job goes on
// to the end and says, on its final panel too, which holes the machine did
// not confirm.
TEST(Firmware, RefusedPlungeLeavesItsHoleUndrilled) {
    FirmwareEngineRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    rig.s.ZDNspeed = QStringLiteral("F0");
    rig.load("X1Y1\r\nX2Y1\r\n", false);
    OriginWatch watch;
    watch.attach(rig);
    const qsizetype logStart = rig.logLines.size();
    rig.clickRun();
    EXPECT_EQ(rig.upper, "Job ended: 2 holes not confirmed");
    ASSERT_TRUE(watch.origin.has_value());
    const QStringList log = rig.logLines.mid(logStart);
    EXPECT_EQ(log.filter("S1000F0G91G1Z-2.00"),
              (QStringList{"S1000F0G91G1Z-2.00 error:22", "S1000F0G91G1Z-2.00 error:22"}));
    EXPECT_TRUE(log.contains("Drill Nr.: 1 not confirmed by the machine"));
    EXPECT_TRUE(log.contains("Drill Nr.: 2 not confirmed by the machine"));
    EXPECT_TRUE(log.contains("Not confirmed: 2 holes: 1, 2"));
    EXPECT_EQ(rig.flags(), (QStringList{"0", "0"}));
    EXPECT_EQ(rig.recorded, (QStringList{"start", "end, not confirmed 2"}));

    ASSERT_TRUE(rig.waitStanding());
    fw::StepsLog& machine = rig.machine.steps();
    const fw::Sample origin = *watch.origin;
    EXPECT_TRUE(machine.dips(plungeLevel(origin), watch.ns).isEmpty());
    // It did go over both holes.
    for (const Hole& h : {kThree[0], kThree[1]}) {
        bool over = false;
        for (const fw::Sample& smp : machine.samples())
            over = over || (smp.ns > watch.ns && smp.x - origin.x == int(h.x * 250) &&
                            smp.y - origin.y == int(h.y * 250));
        EXPECT_TRUE(over) << h.x << ", " << h.y;
    }
}
