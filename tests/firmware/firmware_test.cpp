// Whole scenarios against the real GRBL 1.1h firmware, through the program's
// real serial path (Qt SerialPort on the relay's pseudo-terminal) in real
// time. What the window shows is compared with what the machine did, read
// from the firmware's own log: where every plunge went down and how deep,
// how far a held jog ran on, what the controller received after a reset.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QRadioButton>
#include <complex>
#include <optional>

#include "firmware_rig.h"
#include "ui/board_geometry.h"
#include "ui/marker_check.h"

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

bool drilled(const TForm1& f, int i) {
    return f.DrillFlags[i] & dfDrilled;
}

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
    void attach(FirmwareRig& rig) {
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
    FirmwareRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TForm1& f = rig.f();
    rig.load(kTenHoles, true);
    f.rbJOG0010->click();
    ASSERT_EQ(double(f.JogStep), 1.0);
    ASSERT_TRUE(rig.waitStanding());
    const fw::Sample start = rig.machine.steps().last();

    const auto showing = [&f](const char* prompt) {
        return f.pnSTATUS1->caption() == QLatin1String(prompt);
    };
    bool originJogged = false, referenceJogged = false;
    rig.when([&] { return showing(kOriginPrompt); },
             [&] {
                 originJogged = true;
                 rig.click(f.btJOG_XUP);
             });
    rig.when([&] { return showing(kReferencePrompt); },
             [&] {
                 referenceJogged = true;
                 rig.click(f.btJOG_XUP);
             });
    rig.mayConfirm = [&] {
        if (showing(kOriginPrompt))
            return originJogged && f.btJOG_XUP->brushColor() == clWhite &&
                   rig.machine.steps().last().x == start.x + 250;
        // The read-out has taken the jog.
        if (showing(kReferencePrompt))
            return referenceJogged && f.btJOG_XUP->brushColor() == clWhite &&
                   f.lbSizeerr->text() != QLatin1String("SizeError= 0.00%");
        return true;
    };
    OriginWatch watch;
    watch.attach(rig);

    rig.run();
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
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

    // The window: every hole drilled, drawn as drilled.
    const QImage& board = f.Platine->image();
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(drilled(f, i));
        const auto p = boardToPixel(f.DrillPoints[i].X, f.DrillPoints[i].Y, f.GraphScale, board.height());
        ASSERT_TRUE(p.has_value());
        expectMarker(board, p->x(), p->y(), kCrossBoxPicture, clLime, clOlive);
    }
}

// STOP while hole 2 plunges: the machine stops at once with the drill in the
// board and nothing moves until the operator acts. After RELEASE he chooses
// the interrupted hole, lifts the drill and jogs back to the board origin,
// and RUN drills holes 2 and 3, each once, where the first job would have.
TEST(Firmware, StopDuringAPlungeThenReleaseAndRunFromTheInterruptedHole) {
    FirmwareRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TForm1& f = rig.f();
    rig.load(kThreeHoles, false);
    f.rbJOG0010->click();
    ASSERT_EQ(double(f.JogStep), 1.0);
    OriginWatch watch;
    watch.attach(rig);

    // STOP as soon as the drill is on its way down into hole 2.
    qint64 stopNs = 0;
    rig.when(
        [&] {
            return watch.origin && f.pnSTATUS2->caption() == QLatin1String("Drilling... 2/3") &&
                   rig.machine.steps().last().z < watch.origin->z + kTravelSteps - 25;
        },
        [&] {
            stopNs = fw::monotonicNs();
            rig.click(f.btSTOP);
        });
    rig.run();
    ASSERT_NE(stopNs, 0);
    EXPECT_EQ(f.pnSTATUS1->caption(), "<<<<< USER BREAK! >>>>>");
    EXPECT_EQ(f.pnSTATUS2->caption(), "<<<<< CNC STOPPED >>>>>");
    EXPECT_EQ(f.btRunJob->text(), "RELEASE");
    EXPECT_TRUE(drilled(f, 1));
    EXPECT_FALSE(drilled(f, 2));
    EXPECT_FALSE(drilled(f, 3));
    EXPECT_EQ(f.NextDrill, 3);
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
    rig.run();
    EXPECT_EQ(f.pnSTATUS1->caption(), "CNC released after STOP");
    EXPECT_EQ(f.btRunJob->text(), "RUN");

    // The interrupted hole chosen in the drill list.
    QListWidgetItem* item = f.liNEXTDRILL->item(1);
    ASSERT_NE(item, nullptr);
    f.liNEXTDRILL->scrollToItem(item);
    QTest::mouseClick(f.liNEXTDRILL->viewport(), Qt::LeftButton, {},
                      f.liNEXTDRILL->visualItemRect(item).center());
    EXPECT_EQ(f.NextDrill, 2);

    // At the origin prompt the operator lifts the drill out of the board
    // and jogs back over the board origin, one 1 mm step at a time.
    const fw::Sample stoppedAt = rig.machine.steps().last();
    ASSERT_EQ(stoppedAt.x - origin.x, 2 * 250);
    ASSERT_EQ(stoppedAt.y - origin.y, 1 * 250);
    TShape* const way[] = {f.btJOG_ZUP, f.btJOG_XDN, f.btJOG_XDN, f.btJOG_YUP};
    int next = 0;
    std::optional<fw::Sample> clickedAt;
    const auto settled = [&] {
        fw::StepsLog& s = rig.machine.steps();
        for (TShape* a : way)
            if (a->brushColor() != clWhite) return false;
        const fw::Sample now = s.last();
        const bool moved = !clickedAt || now.x != clickedAt->x || now.y != clickedAt->y ||
                           now.z != clickedAt->z;
        return s.state() == fw::kStateIdle && moved;
    };
    const auto atOriginPrompt = [&] { return f.pnSTATUS1->caption() == QLatin1String(kOriginPrompt); };
    for (int k = 0; k < 4; ++k)
        rig.when([&, k] { return next == k && atOriginPrompt() && settled(); },
                 [&, k] {
                     clickedAt = rig.machine.steps().last();
                     next = k + 1;
                     rig.click(way[k]);
                 });
    rig.mayConfirm = [&] { return !atOriginPrompt() || (next == 4 && settled()); };
    watch.origin.reset();
    rig.run();
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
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
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(drilled(f, i)) << i;
    EXPECT_EQ(f.NextDrill, 4);
}

// A held jog (right button) stops within two steps of the release: the
// program keeps at most two steps queued in the controller, and the
// position the window holds is where the machine stopped.
TEST(Firmware, HeldJogRunsOnAtMostTwoStepsAfterTheRelease) {
    FirmwareRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TForm1& f = rig.f();
    struct Case {
        QRadioButton* button;
        double step;
    };
    for (const Case& c : {Case{f.rbJOGG0001, 0.1}, Case{f.rbJOG0010, 1.0}}) {
        SCOPED_TRACE(c.step);
        // A radio button that is checked already reports no change.
        (c.button == f.rbJOG0010 ? f.rbJOGG0001 : f.rbJOG0010)->click();
        c.button->click();
        ASSERT_EQ(double(f.JogStep), c.step);
        ASSERT_TRUE(rig.waitStanding());
        const fw::Sample start = rig.machine.steps().last();
        const int step = int(std::lround(c.step * fw::kStepsPerMm));
        // Released at the worst moment: just after the program queued one
        // more step, once the machine has gone eight steps (or after 20 s:
        // then the jog is far too slow, or did not keep going).
        const qint64 pressNs = fw::monotonicNs();
        qint64 releaseNs = 0;
        Real commanded = f.PosX;
        rig.when(
            [&] {
                const bool queued = f.PosX != commanded;
                commanded = f.PosX;
                return (queued && rig.machine.steps().last().x - start.x >= 8 * step) ||
                       fw::monotonicNs() - pressNs > 20000000000;
            },
                 [&] {
                     releaseNs = fw::monotonicNs();
                     QTest::mouseRelease(f.btJOG_XUP, Qt::RightButton);
                 });
        QTest::mousePress(f.btJOG_XUP, Qt::RightButton);  // the jog runs inside the press
        ASSERT_NE(releaseNs, 0) << "the jog ended while the button was held";
        EXPECT_FALSE(f.JogContinuous);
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
        // The window's position is the machine's.
        EXPECT_NEAR(double(f.PosX), mm(end.x), 1e-6);
        EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
    }
}

// A reset of the controller (from outside the program) during a held jog:
// the jog ends, the window says the controller is in alarm, and the
// program does not unlock it: no "$X" and no reset of its own until the
// operator acts. STOP is his act, and it brings the machine back.
TEST(Firmware, ResetDuringAJogIsShownAndNothingIsUnlocked) {
    FirmwareRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TForm1& f = rig.f();
    f.rbJOG0010->click();
    ASSERT_TRUE(rig.waitStanding());
    const fw::Sample start = rig.machine.steps().last();
    qint64 injectNs = 0;
    bool released = false;
    const auto release = [&] {
        if (released) return;
        released = true;
        QTest::mouseRelease(f.btJOG_XUP, Qt::RightButton);
    };
    rig.when([&] { return rig.machine.steps().last().x > start.x + 250; },
             [&] { injectNs = rig.machine.inject(QByteArray(1, '\x18')); });
    rig.when([&] { return injectNs != 0 && fw::monotonicNs() - injectNs > 1000000000; }, release);
    QTest::mousePress(f.btJOG_XUP, Qt::RightButton);
    ASSERT_NE(injectNs, 0);
    release();  // the operator lets go, if the jog ended before he did
    EXPECT_FALSE(f.JogContinuous);
    // The program left alone for two seconds, its port watch running.
    rig.waitUntil([] { return false; }, 2000);

    fw::StepsLog& machine = rig.machine.steps();
    EXPECT_EQ(machine.state(), fw::kStateAlarm);
    const QStringList afterReset = fw::hostLines(rig.machine.wire(), injectNs);
    EXPECT_FALSE(afterReset.contains("$X")) << afterReset.join(" | ").toStdString();
    EXPECT_FALSE(afterReset.contains("[RESET]")) << afterReset.join(" | ").toStdString();
    // Shown.
    EXPECT_EQ(f.pnSTATUS2->color(), clRed);
    EXPECT_EQ(f.pnSTATUS2->caption(), "CONTROLLER RESTARTED");
    EXPECT_TRUE(f.LogLines().contains("CNC ALARM: 3 - STOP or RUN resets the machine"));
    EXPECT_TRUE(f.LogLines().contains("CNC restarted by itself: its work position is lost"));
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clForm);  // the panel takes no jog

    // The operator's STOP resets and unlocks it.
    const qint64 stopNs = fw::monotonicNs();
    QTest::mouseClick(f.btSTOP, Qt::LeftButton);
    ASSERT_TRUE(rig.waitStanding());
    const QStringList afterStop = fw::hostLines(rig.machine.wire(), stopNs);
    EXPECT_EQ(afterStop.value(0), "[RESET]");
    EXPECT_TRUE(afterStop.contains("$X")) << afterStop.join(" | ").toStdString();
    EXPECT_EQ(rig.machine.steps().state(), fw::kStateIdle);
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
}

// A line the controller refuses: here the operator's settings give the
// plunge a feed of 0, which GRBL answers "error:22". No hole is drilled or
// shown as drilled, the drill never goes into the board, the job goes on
// to the end and says, on its final panel too, which holes the machine did
// not confirm.
TEST(Firmware, RefusedPlungeLeavesItsHoleUndrilled) {
    FirmwareRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    TForm1& f = rig.f();
    f.ZDNspeed = QStringLiteral("F0");
    rig.load("X1Y1\r\nX2Y1\r\n", false);
    OriginWatch watch;
    watch.attach(rig);
    const qsizetype logStart = f.LogLines().size();
    rig.run();
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job ended: 2 holes not confirmed");
    ASSERT_TRUE(watch.origin.has_value());
    const QStringList log = rig.logSince(logStart);
    EXPECT_EQ(log.filter("S1000F0G91G1Z-2.00"),
              (QStringList{"S1000F0G91G1Z-2.00 error:22", "S1000F0G91G1Z-2.00 error:22"}));
    EXPECT_TRUE(log.contains("Drill Nr.: 1 not confirmed by the machine"));
    EXPECT_TRUE(log.contains("Drill Nr.: 2 not confirmed by the machine"));
    EXPECT_TRUE(log.contains("Not confirmed: 2 holes: 1, 2"));
    EXPECT_FALSE(drilled(f, 1));
    EXPECT_FALSE(drilled(f, 2));

    ASSERT_TRUE(rig.waitStanding());
    fw::StepsLog& machine = rig.machine.steps();
    const fw::Sample origin = *watch.origin;
    EXPECT_TRUE(machine.dips(plungeLevel(origin), watch.ns).isEmpty());
    // It did go over both holes.
    for (const Hole& h : {kThree[0], kThree[1]}) {
        bool over = false;
        for (const fw::Sample& s : machine.samples())
            over = over || (s.ns > watch.ns && s.x - origin.x == int(h.x * 250) &&
                            s.y - origin.y == int(h.y * 250));
        EXPECT_TRUE(over) << h.x << ", " << h.y;
    }
}
