// A board of several drill sizes drilled in one job, bit by bit, against the
// simulated controller (tests/support/job_engine_rig.h): the lines around
// each bit change, every hole once at its aligned place and depth, STOP in
// each new prompt, a board continued in its second size, and the drill put
// back to its height after the operator jogged Z.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/alignment.h"
#include "core/drill_sizes.h"
#include "job_rig.h"
#include "machine/jog.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kLoad = QStringLiteral("Adjust Machine to Load-Position!");
const QString kOrigin = QStringLiteral("Adjust X-Y-Z to Board-Origin (Zero)");
const QString kReference = QStringLiteral("Adjust Machine to Reference-Point!");
const QString kSpindle = QStringLiteral("Check that Drill-Motor is running!");
const QString kTouch = QStringLiteral("Adjust Z: Drill-Tip onto the Board!");
QString changeTo(const char* size, const char* holes) {
    return QStringLiteral("Change Drill to \u00D8%1 (%2)!").arg(size, holes);
}

// Five holes of three sizes: 0.8 mm holes 2 and 4, 1.0 mm holes 1 and 5,
// 3.2 mm hole 3 (the farthest, the reference hole).
void setThreeSizes(JobEngineRig& rig) {
    rig.setHoles({{10, 5}, {20, 5}, {30, 15}, {15, 20}, {25, 10}});
    const Real sizes[] = {1.0L, 0.8L, 3.2L, 0.8L, 1.0L};
    for (int i = 1; i <= 5; ++i) rig.s.DrillSizes[std::size_t(i)] = sizes[i - 1];
}

// The rig's three holes: 1 and 2 of 0.8 mm, 3 of 1.0 mm.
void setTwoSizes(JobEngineRig& rig) {
    rig.s.DrillSizes[1] = rig.s.DrillSizes[2] = 0.8L;
    rig.s.DrillSizes[3] = 1.0L;
}

// The operator's jogs as the jog panel makes them: Z by a relative step,
// X and Y by an absolute move that the work position follows.
void jogZ(JobEngineRig& rig, Real by) {
    rig.channel.send(zJogCommand(by < 0 ? '-' : '+', std::fabs(by)));
    rig.channel.waitFinished();
}
void jogXY(JobEngineRig& rig, Real x, Real y) {
    rig.channel.moveTo(x, y);
}

// Where the machine stood at the bottom of each plunge: the retract arrives
// once the plunge has finished.
struct Plunges {
    std::vector<grblsim::Position> at;
    explicit Plunges(JobEngineRig& rig) {
        rig.serial.afterWrite = [this, &rig](const QByteArray& bytes) {
            if (bytes.startsWith(kRetract)) at.push_back(rig.serial.sim.machinePos());
        };
    }
};

// The lines from the `n`th spindle stop (M5) up to the spindle switched on
// after it.
QStringList bitChangeLines(const QStringList& lines, int n) {
    qsizetype from = -1;
    for (int k = 0; k < n; ++k) from = lines.indexOf("M5", from + 1);
    const qsizetype to = lines.indexOf("M3S750", from);
    return from < 0 || to < 0 ? QStringList{} : lines.mid(from, to - from + 1);
}

}  // namespace

// Three sizes, smallest first, the board aligned by a reference hole jogged
// 0.3 mm off its nominal place. Each new bit's tip stands at another height:
// the operator jogs it down onto the board at the origin. Every hole is
// drilled once, at its aligned place, to the same depth below the board.
TEST(BitByBit, ThreeSizesInOneJobEachHoleOnceAlignedAtOneDepth) {
    JobEngineRig rig;
    rig.connect();
    setThreeSizes(rig);
    rig.s.AutoCorrect = true;
    Plunges plunges(rig);
    // The spindle and the jog panel as each prompt shows.
    QStringList atPrompts;
    int touches = 0;
    // Where the spindle reads when each bit's tip touches the board: the
    // first bit at the origin, 1 mm below where the machine stood; the
    // second bit is 1 mm longer, the third 0.5 mm shorter.
    const Real touchZ[] = {-1, 0, -1.5L};
    rig.atPrompt = [&](JobPrompt prompt) {
        atPrompts << QStringLiteral("%1 spindle %2 jog %3")
                         .arg(int(prompt))
                         .arg(rig.serial.sim.spindleOn() ? "on" : "off")
                         .arg(rig.jogPanelOn ? "on" : "off");
        if (prompt == JobPrompt::BoardOrigin) {
            jogXY(rig, 5, 3);
            jogZ(rig, -1);
        } else if (prompt == JobPrompt::ReferencePoint) {
            jogXY(rig, 30.3L, 14.8L);
            rig.s.UserConfirmed = true;
        } else if (prompt == JobPrompt::TouchBit) {
            ++touches;
            jogZ(rig, touchZ[touches] - rig.serial.sim.machinePos().z);
        }
    };
    rig.run();

    ASSERT_EQ(rig.offers.size(), 1);
    EXPECT_TRUE(rig.offers[0].startsWith(
        "This board has 3 drill sizes to drill (\u00D80.80: 2 holes, \u00D81.00: 2 holes, "
        "\u00D83.20: 1 hole)."));
    EXPECT_EQ(rig.instructions,
              (QStringList{kLoad, kOrigin, kReference, kSpindle, changeTo("1.00", "2 holes"),
                           kTouch, kSpindle, changeTo("3.20", "1 hole"), kTouch, kSpindle}));
    const QString P = QString::number(int(JobPrompt::DrillMotor));
    const QString C = QString::number(int(JobPrompt::ChangeBit));
    const QString T = QString::number(int(JobPrompt::TouchBit));
    // The bit is changed with the spindle off; the operator may jog there.
    EXPECT_EQ(atPrompts.mid(3), (QStringList{P + " spindle on jog off", C + " spindle off jog on",
                                             T + " spindle off jog on", P + " spindle on jog off",
                                             C + " spindle off jog on", T + " spindle off jog on",
                                             P + " spindle on jog off"}));

    // Lift, spindle off, to the load position (machine 0, 0), over the board
    // origin, the operator's touch, the safety distance, Z alone zeroed.
    EXPECT_EQ(bitChangeLines(rig.lines(), 1),
              (QStringList{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                           "G90F400G0X0.000Y0.000", "F100G91G0Z-9.00", "G91F200G1Z+2.00", "G92Z0",
                           "M3S750"}));
    EXPECT_EQ(bitChangeLines(rig.lines(), 2),
              (QStringList{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                           "G90F400G0X0.000Y0.000", "F100G91G0Z-11.50", "G91F200G1Z+2.00",
                           "G92Z0", "M3S750"}));
    EXPECT_EQ(rig.lines().mid(rig.lines().size() - 5),
              (QStringList{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                           "G92X0Y0"}));
    EXPECT_EQ(rig.lines().count("G92X0Y0Z0"), 1);

    // Smallest first; each hole at the place the alignment gives it, the
    // board origin at machine 5, 3; each 3 mm below the board's surface.
    const int order[] = {2, 4, 1, 5, 3};
    const int bitOf[] = {0, 0, 1, 1, 2};
    ASSERT_EQ(plunges.at.size(), 5u);
    EXPECT_NE(rig.s.AngleError, 0);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const TDrillPoint aligned = correctedPosition(rig.s.DrillPoints[order[k]], rig.s.ScaleX,
                                                      rig.s.ScaleY, rig.s.AngleError);
        EXPECT_NEAR(plunges.at[k].x, double(5 + aligned.X), 0.0015);
        EXPECT_NEAR(plunges.at[k].y, double(3 + aligned.Y), 0.0015);
        EXPECT_NEAR(plunges.at[k].z - double(touchZ[bitOf[k]]), -3.0, 1e-6);
    }
    EXPECT_EQ(rig.recorded, (QStringList{"start", "drilled 2", "drilled 4", "size done 0.8",
                                         "drilled 1", "drilled 5", "size done 1", "drilled 3",
                                         "size done 3.2", "end, not confirmed 0"}));
    // The size choice followed the sizes and is back on every size.
    EXPECT_EQ(rig.sizesShown, (QStringList{"0.8", "1", "3.2", "0"}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(rig.s.DrillFlags[std::size_t(i)] & (dfDrilled | dfOtherSize), dfDrilled) << i;
    EXPECT_EQ(rig.upper, "Job finished!");
}

// "All holes with this bit": today's job, every hole in the file's order.
// A board of one size, or one size chosen, is not asked about.
TEST(BitByBit, OfferedOnlyForEverySizeOfASeveralSizeBoard) {
    const struct {
        const char* name;
        bool severalSizes;
        Real jobSize;
        bool answer;
        int offers;
        QStringList holes;
    } cases[] = {
        {"every hole with the bit in the spindle", true, 0, false, 1,
         hole(kMove1) + hole(kMove2) + hole(kMove3)},
        {"one size chosen", true, 0.8L, true, 0, hole(kMove1) + hole(kMove2)},
        {"a board of one size", false, 0, true, 0, hole(kMove1) + hole(kMove2) + hole(kMove3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        if (c.severalSizes) setTwoSizes(rig);
        rig.s.JobDrillSize = c.jobSize;
        applyJobDrillSize(c.jobSize, rig.s.DrillSizes, rig.s.DrillFlags, rig.s.DrillCount);
        rig.bitByBit = c.answer;
        rig.run();
        EXPECT_EQ(rig.offers.size(), c.offers);
        EXPECT_EQ(rig.lines(), kStart + c.holes + QStringList{"M5"} + kReturn);
        EXPECT_EQ(rig.instructions, (QStringList{kLoad, kOrigin, kSpindle}));
    }
}

// STOP in each prompt of a bit change: the machine is reset and gets nothing
// more but the work zero; the first size stays drilled, the second is still
// to drill, and the size choice is back on every size.
TEST(BitByBit, StopInEachNewPrompt) {
    const QStringList toChange{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000"};
    const struct {
        const char* name;
        JobPrompt prompt;
        int nth;  // of that prompt in the job
        QStringList change;
    } cases[] = {
        {"the bit asked for", JobPrompt::ChangeBit, 1, toChange},
        {"the tip touched off", JobPrompt::TouchBit, 1,
         toChange + QStringList{"G90F400G0X0.000Y0.000"}},
        {"the spindle after the change", JobPrompt::DrillMotor, 2,
         toChange + QStringList{"G90F400G0X0.000Y0.000", "G91F200G1Z+2.00", "G92Z0", "M3S750"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        setTwoSizes(rig);
        int seen = 0;
        rig.atPrompt = [&](JobPrompt prompt) {
            if (prompt == c.prompt && ++seen == c.nth) rig.clickStop();
        };
        rig.run();
        EXPECT_EQ(rig.lines(), kStart + hole(kMove1) + hole(kMove2) + c.change + kStopped +
                                   QStringList{"G92X0Y0"});
        EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "0"}));
        EXPECT_EQ(rig.s.JobDrillSize, 0);
        EXPECT_EQ(rig.s.NextDrill, 3);
        EXPECT_EQ(rig.upper, "<<<<< USER BREAK! >>>>>");
        EXPECT_TRUE(rig.awaitingRelease);
        EXPECT_EQ(rig.recorded, (QStringList{"start", "drilled 1", "drilled 2", "size done 0.8",
                                             "end, not confirmed 0"}));
    }
}

// A board the program continues after it was killed during its second size
// (the record gives holes 2, 4 and 1 drilled): the job asks for the second
// size's bit before the load position, drills what is left of it, then
// changes to the third.
TEST(BitByBit, ContinuedBoardGoesOnWithTheSizeLeftAndAsksForItsBit) {
    JobEngineRig rig;
    rig.connect();
    setThreeSizes(rig);
    for (const int k : {2, 4, 1}) rig.s.DrillFlags[std::size_t(k)] = dfDrilled;
    rig.s.NextDrill = 3;
    rig.run();
    ASSERT_EQ(rig.offers.size(), 1);
    EXPECT_TRUE(rig.offers[0].startsWith(
        "This board has 2 drill sizes to drill (\u00D81.00: 1 hole, \u00D83.20: 1 hole)."));
    EXPECT_EQ(rig.instructions,
              (QStringList{changeTo("1.00", "1 hole"), kLoad, kOrigin, kSpindle,
                           changeTo("3.20", "1 hole"), kTouch, kSpindle}));
    const QStringList change{"M5",
                             "G91F200G1Z+8.00",
                             "G53F400G0Y0.000",
                             "G53F400G0X0.000",
                             "G90F400G0X0.000Y0.000",
                             "G91F200G1Z+2.00",
                             "G92Z0",
                             "M3S750"};
    EXPECT_EQ(rig.lines(), kStart + hole("G90F400G0X25.000Y10.000") + change +
                               hole("G90F400G0X30.000Y15.000") + QStringList{"M5"} + kReturn);
    EXPECT_EQ(rig.recorded, (QStringList{"start", "drilled 5", "size done 1", "drilled 3",
                                         "size done 3.2", "end, not confirmed 0"}));
    EXPECT_EQ(rig.upper, "Job finished!");
}

// A job of one size that drilled all of its holes while other sizes are
// left is no finished board; the size choice moves on to the next size left.
// Holes not confirmed say so first.
TEST(BitByBit, OneSizeDoneSaysWhatIsLeft) {
    const struct {
        const char* name;
        Real size;
        int refusedLine;  // the controller refuses this line (0: none)
        const char* upper;
        Real sizeAfter;
        int nextAfter;
    } cases[] = {
        {"the small size", 0.8L, 0, "\u00D80.80 done: 1 hole of 1 size left", 1.0L, 3},
        {"the last size", 1.0L, 0, "\u00D81.00 done: 2 holes of 1 size left", 0.8L, 1},
        {"a plunge refused", 0.8L, 9, "Job ended: 1 hole not confirmed", 0.8L, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grblsim::Options o;
        o.errorOnLine = c.refusedLine;
        JobEngineRig rig(o);
        setTwoSizes(rig);
        rig.s.JobDrillSize = c.size;
        applyJobDrillSize(c.size, rig.s.DrillSizes, rig.s.DrillFlags, rig.s.DrillCount);
        rig.s.NextDrill = firstHoleToDrill(rig.s.DrillFlags, rig.s.DrillCount);
        rig.job.run();
        EXPECT_EQ(rig.upper, c.upper);
        EXPECT_EQ(rig.s.JobDrillSize, c.sizeAfter);
        EXPECT_EQ(rig.s.NextDrill, c.nextAfter);
    }
}

// The plunge and the lifts are relative: a drill the operator jogged in Z
// during a pause, at the reference hole or at a bit change is put back to its
// height first, with a word in the log, and every plunge ends at the same
// depth below the board (the origin touched at machine Z 0, 3 mm below).
TEST(BitByBit, DrillingDepthKeptAfterAJog) {
    const struct {
        const char* name;
        bool twoSizes;
        bool aligned;
        bool pause;        // the operator jogs in a pause after hole 1
        JobPrompt prompt;  // or at this prompt
        Real jog;
        QStringList expected;  // the jog and the correction, in their place
        const char* log;
    } cases[] = {
        {"up during a pause", false, false, true, JobPrompt::DrillMotor, 2,
         {"M5", "F100G91G0Z+2.00", "G91F100G1Z-2.000", "S750", kMove2},
         "Z back to the drilling height: it was 2.00 mm higher"},
        {"down during a pause", false, false, true, JobPrompt::DrillMotor, -1,
         {"M5", "F100G91G0Z-1.00", "G91F200G1Z+1.000", "S750", kMove2},
         "Z back to the drilling height: it was 1.00 mm lower"},
        {"up at the reference hole", false, true, false, JobPrompt::ReferencePoint, 0.5L,
         {"F100G91G0Z+0.50", "G91F100G1Z+2.00", "G91F100G1Z-0.500", "M3S750"},
         "Z back to the drilling height: it was 0.50 mm higher"},
        {"down at the reference hole", false, true, false, JobPrompt::ReferencePoint, -1,
         {"F100G91G0Z-1.00", "G91F100G1Z+2.00", "G91F200G1Z+1.000", "M3S750"},
         "Z back to the drilling height: it was 1.00 mm lower"},
        {"up for room at a bit change", true, false, false, JobPrompt::ChangeBit, 5,
         {"G53F400G0X0.000", "F100G91G0Z+5.00", "G91F100G1Z-5.000", "G90F400G0X0.000Y0.000"},
         "Z back to the idle height: it was 5.00 mm higher"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        if (c.twoSizes) setTwoSizes(rig);
        rig.s.AutoCorrect = c.aligned;
        Plunges plunges(rig);
        rig.atPrompt = [&](JobPrompt prompt) {
            if (!c.pause && prompt == c.prompt) jogZ(rig, c.jog);
            if (prompt == JobPrompt::ReferencePoint) rig.s.UserConfirmed = true;
            // The same bit again: its tip touches where the first one did.
            if (prompt == JobPrompt::TouchBit) jogZ(rig, -rig.serial.sim.machinePos().z);
        };
        if (c.pause) {
            rig.when([&] { return rig.lines().count(kRetract) == 1; },
                     [&] { rig.s.JobPaused = true; });
            rig.when([&] { return rig.lower == "Job is PAUSED, click CONTINUE..."; },
                     [&] {
                         jogZ(rig, c.jog);
                         rig.s.JobPaused = false;
                     });
        }
        rig.run();
        const QStringList lines = rig.lines();
        const qsizetype at = lines.indexOf(c.expected[0]);
        EXPECT_EQ(lines.mid(at, c.expected.size()), c.expected);
        EXPECT_EQ(rig.logLines.filter("Z back to the").join('|'), c.log);
        ASSERT_EQ(plunges.at.size(), 3u);
        for (const grblsim::Position& p : plunges.at) EXPECT_NEAR(p.z, -3.0, 1e-6);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(rig.drilled(i)) << i;
    }
}

// The holes in an order of their own (DrillSequence): a job of every hole,
// each size of a job bit by bit, and a hole the operator chooses during the
// job, which continues the walk from its own place. A sequence that does not
// hold every hole once is no order: the file's is kept.
TEST(BitByBit, HolesWalkTheirSequence) {
    const struct {
        const char* name;
        bool twoSizes;
        std::vector<std::int32_t> sequence;
        std::int32_t chosenDuringHole3;  // 0: none
        QStringList holes;
    } cases[] = {
        {"every hole", false, {3, 1, 2}, 0, hole(kMove3) + hole(kMove1) + hole(kMove2)},
        {"hole 2 chosen while 3 drills", false, {3, 1, 2}, 2, hole(kMove3) + hole(kMove2)},
        {"not every hole", false, {2, 1}, 0, hole(kMove1) + hole(kMove2) + hole(kMove3)},
        {"each size bit by bit", true, {2, 3, 1}, 0,
         hole(kMove2) + hole(kMove1) +
             QStringList{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                         "G90F400G0X0.000Y0.000", "G91F200G1Z+2.00", "G92Z0", "M3S750"} +
             hole(kMove3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobEngineRig rig;
        rig.connect();
        if (c.twoSizes) setTwoSizes(rig);
        rig.s.DrillSequence = c.sequence;
        if (c.chosenDuringHole3 > 0)
            rig.when([&] { return rig.lower == "Drilling... 3/3"; },
                     [&] { rig.s.NextDrill = c.chosenDuringHole3; });
        rig.run();
        EXPECT_EQ(rig.lines(), kStart + c.holes + QStringList{"M5"} + kReturn);
    }
}

// A job that leaves holes of its own, not confirmed nor set aside, is no
// finished board either: begun at a later hole, or bit by bit when the move
// over the origin for the next bit was refused (the size before it is done).
TEST(BitByBit, NoFinishedBoardWithHolesLeft) {
    {
        SCOPED_TRACE("begun at hole 2");
        JobEngineRig rig;
        rig.s.NextDrill = 2;
        rig.job.run();
        EXPECT_EQ(rig.upper, "Job ended: 1 hole left");
    }
    {
        SCOPED_TRACE("the move over the origin refused");
        grblsim::Options o;
        // The origin's lift, its zero, the spindle, two holes, M5, the idle
        // lift, the two moves to the load position: the next is the move.
        o.errorOnLine = 16;
        JobEngineRig rig(o);
        setTwoSizes(rig);
        rig.job.run();
        EXPECT_EQ(rig.lines().mid(11, 5), (QStringList{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000",
                                                      "G53F400G0X0.000", "G90F400G0X0.000Y0.000"}));
        EXPECT_EQ(rig.upper, "\u00D80.80 done: 1 hole of 1 size left");
        EXPECT_EQ(rig.s.JobDrillSize, 0);
        EXPECT_EQ(rig.instructions.filter("Adjust Z").size(), 0);
    }
}
