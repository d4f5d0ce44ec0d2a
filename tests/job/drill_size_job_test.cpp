// A board of two drill sizes drilled in two jobs, one per bit: each job
// moves only to the holes of its size, and every hole is drilled once.
#include <gtest/gtest.h>

#include "core/drill_sizes.h"
#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// Eagle 9, mm with three decimals: holes 1 and 2 of 0.8 mm, hole 3 of 3.2 mm.
const QByteArray kTwoSizes =
    "M48\n;GenerationSoftware,Autodesk,EAGLE,9.6.2*%\nFMAT,2\nMETRIC,TZ,000.000\n"
    "T1C0.800\nT2C3.200\n%\nG90\nM71\nT1\nX10160Y5080\nX20000Y5000\nT2\nX30000Y15000\nM30\n";

const QStringList kJobStart{"[RESET]", "$X", "G21F200M5", "G91F200G1Z+2.00", "G92X0Y0Z0",
                            "M3S750"};
const QStringList kJobEnd{"M5", "G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                          "G92X0Y0"};

void chooseSize(TForm1& f, int index) {
    f.cbDrillSize->setCurrentIndex(index);
    emit f.cbDrillSize->activated(index);
}

}  // namespace

// The size chosen as the window's choice sets it: the other size's holes
// marked, the job to begin with the first hole of this size still to drill.
void chooseSize(JobEngineRig& rig, Real size) {
    rig.s.JobDrillSize = size;
    applyJobDrillSize(size, rig.s.DrillSizes, rig.s.DrillFlags, rig.s.DrillCount);
    rig.s.NextDrill = firstHoleToDrill(rig.s.DrillFlags, rig.s.DrillCount);
}

TEST(DrillSizeJob, EachSizeInItsOwnJobEveryHoleOnce) {
    JobEngineRig rig;
    rig.connect();
    // Holes 1 and 2 of 0.8 mm, hole 3 of 3.2 mm.
    rig.s.DrillSizes[1] = rig.s.DrillSizes[2] = Real(0.8);
    rig.s.DrillSizes[3] = Real(3.2);

    chooseSize(rig, Real(0.8));
    rig.run();
    EXPECT_EQ(rig.lines(), kJobStart + hole(kMove1) + hole(kMove2) + kJobEnd);
    // The other size is passed over without a word; the job says it is
    // left, and the size choice moves on to it.
    EXPECT_EQ(rig.logLines.filter("Drill Nr.: 3").size(), 0);
    EXPECT_EQ(rig.upper, QStringLiteral("\u00D80.80 done: 1 hole of 1 size left"));
    EXPECT_EQ(rig.s.JobDrillSize, Real(3.2));
    EXPECT_EQ(rig.flags(), (QStringList{QString::number(dfDrilled | dfOtherSize),
                                        QString::number(dfDrilled | dfOtherSize), "0"}));

    rig.serial.logStart = rig.serial.sim.log().size();
    chooseSize(rig, Real(3.2));
    EXPECT_EQ(rig.s.NextDrill, 3);
    rig.run();
    EXPECT_EQ(rig.lines(), kJobStart + hole(kMove3) + kJobEnd);
    EXPECT_EQ(rig.upper, QStringLiteral("Job finished!"));
    EXPECT_EQ(rig.flags(), (QStringList{QString::number(dfDrilled | dfOtherSize),
                                        QString::number(dfDrilled | dfOtherSize),
                                        QString::number(dfDrilled)}));
}

// The bit is changed between jobs: a size chosen while a job runs is not
// taken, and the job drills the size it began with.
TEST(DrillSizeJob, SizeChosenDuringAJobIsNotTaken) {
    JobRig rig(kTwoSizes);
    TForm1& f = rig.f();
    chooseSize(f, 1);
    bool chosen = false;
    // What the choice shows and the job drills, just after the choice.
    Real sizeThen = 0;
    int shownThen = -1;
    std::int32_t flagThen = -1;
    rig.when([](TForm1& form) { return form.pnSTATUS2->caption().startsWith("Moving... 1/"); },
             [&] {
                 chooseSize(f, 2);
                 chosen = true;
                 sizeThen = f.JobDrillSize;
                 shownThen = f.cbDrillSize->currentIndex();
                 flagThen = f.DrillFlags[3];
             });
    rig.run();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(rig.lines(), kJobStart + hole(kMove1) + hole(kMove2) + kJobEnd);
    EXPECT_EQ(sizeThen, Real(0.8));
    EXPECT_EQ(shownThen, 1);
    EXPECT_EQ(flagThen, dfOtherSize);
    // Once the size is done the choice moves on to the size left, in the
    // colours of an incomplete result.
    EXPECT_EQ(f.JobDrillSize, Real(3.2));
    EXPECT_EQ(f.cbDrillSize->currentIndex(), 2);
    EXPECT_EQ(f.pnSTATUS1->caption(), QStringLiteral("\u00D80.80 done: 1 hole of 1 size left"));
    EXPECT_EQ(f.pnSTATUS1->color(), clYellow);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clRed);
}

// "All sizes" on a board of two sizes, in the window: RUN offers the sizes
// one after another (the default button), the size choice follows the size
// that runs, the bit change's prompts come in the job's colours, and the
// board ends finished. A STOP during the second size leaves the record with
// the first size drilled: the board loaded again and continued asks for the
// second size's bit before anything else, and drills only what is left.
TEST(DrillSizeJob, BitByBitInTheWindowThenContinuedInTheSecondSize) {
    const QStringList change{"M5",
                             "G91F200G1Z+8.00",
                             "G53F400G0Y0.000",
                             "G53F400G0X0.000",
                             "G90F400G0X0.000Y0.000",
                             "G91F200G1Z+2.00",
                             "G92Z0",
                             "M3S750"};
    JobRig rig(kTwoSizes);
    TForm1& f = rig.f();
    rig.dialogs.answerYes = true;
    // The bit prompts as the window shows them, with the size choice.
    QStringList shown;
    rig.when([](TForm1& form) { return form.pnSTATUS1->caption().startsWith("Change Drill"); },
             [&] {
                 shown << f.pnSTATUS1->caption() + " | " + f.cbDrillSize->currentText() + " | " +
                              QString::number(f.pnSTATUS1->color(), 16) + " | " +
                              f.pnSTATUS2->caption();
             });
    QString running;
    rig.when([](TForm1& form) { return form.pnSTATUS2->caption() == "Moving... 3/3"; },
             [&] {
                 running = f.pnSTATUS1->caption() + " | " + f.cbDrillSize->currentText();
                 rig.click(f.btSTOP);
             });
    rig.run();
    ASSERT_EQ(rig.dialogs.questions.size(), 1);
    EXPECT_EQ(rig.dialogs.defaults, QStringList{"&Size by size"});
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8(
                         "Change Drill to Ø3.20 (1 hole)! | Ø3.20 mm: 1 hole | ffffff | Click HERE "
                         "when finished!")}));
    const QStringList stopped{"M5", "G92X0Y0"};
    EXPECT_EQ(rig.lines(),
              kJobStart + hole(kMove1) + hole(kMove2) + change + QStringList{kMove3} + kStopped +
                  stopped);
    EXPECT_EQ(running, QString::fromUtf8("Running Job BOARD.DRL Ø3.20 | Ø3.20 mm: 1 hole"));
    // Back on every size once the job unwound.
    EXPECT_EQ(f.cbDrillSize->currentIndex(), 0);
    EXPECT_EQ(f.JobDrillSize, 0);

    // The program is started again on the board, as after a kill: RELEASE,
    // the board loaded, the record's question answered "continue".
    rig.run();
    rig.dialogs.questions.clear();
    f.LoadFile(rig.path("board.drl"));
    ASSERT_EQ(rig.dialogs.questions.size(), 1);
    EXPECT_TRUE(rig.dialogs.questions[0][0].contains("2 of 3 holes drilled"));
    shown.clear();
    rig.when([](TForm1& form) { return form.pnSTATUS1->caption().startsWith("Change Drill"); },
             [&] { shown << f.pnSTATUS1->caption() + " | " + f.cbDrillSize->currentText(); });
    const qsizetype logStart = f.LogLines().size();
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.run();
    EXPECT_EQ(shown, QStringList{QString::fromUtf8("Change Drill to Ø3.20 (1 hole)! | Ø3.20 mm: 1 hole")});
    EXPECT_EQ(rig.lines(), kJobStart + hole(kMove3) + kJobEnd);
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
    EXPECT_EQ(f.pnSTATUS1->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clBlue);
    EXPECT_EQ(rig.logSince(logStart).filter("Job end: 3 drilled, 0 ignored, 0 still to drill").size(), 1);
    EXPECT_TRUE(f.windowTitle().endsWith("     3/3 drilled"));
}
