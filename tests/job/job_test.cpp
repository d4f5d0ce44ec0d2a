// Whole jobs against the simulated machine: what the machine receives, what
// the operator sees, and how STOP, PAUSE and the operator's choices steer it.
#include <gtest/gtest.h>

#include "job_rig.h"
#include "support/job_engine_rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// The three holes of kThreeHoles, each moved to, plunged, retracted and
// brought back to idle speed, with the defaults.
const QStringList kThreeHolesDrilled{"M3S750",
                                     "G90F400G0X10.160Y5.080",
                                     "S1000F100G91G1Z-5.00",
                                     "G91F200G1Z+5.00",
                                     "S750",
                                     "G90F400G0X20.000Y5.000",
                                     "S1000F100G91G1Z-5.00",
                                     "G91F200G1Z+5.00",
                                     "S750",
                                     "G90F400G0X30.000Y15.000",
                                     "S1000F100G91G1Z-5.00",
                                     "G91F200G1Z+5.00",
                                     "S750",
                                     "M5"};

// Puts the machine at the load position -150.25, -12.5 before the job, so
// the way back carries real numbers.
void moveToLoadPosition(JobRig& rig) {
    rig.f().CNC_MoveTo(-150.25L, -12.5L);
    rig.serial.logStart = rig.serial.sim.log().size();
}

// The holes the log says the loop took, in order.
QStringList drillLines(const QStringList& log) {
    return log.filter(QLatin1String("Drill Nr.: "));
}

}  // namespace

// A whole job from the load position at -150.25, -12.5, so that the way back
// carries real numbers; then RUN again at once.
TEST(Job, CompleteJobWithoutCorrection) {
    JobEngineRig rig;
    rig.connect();
    rig.s.DrillFileName = "board.drl";
    rig.channel.moveTo(-150.25L, -12.5L);
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.logLines.clear();
    rig.run();

    const QStringList expected =
        kInit + QStringList{"G91F200G1Z+2.00", "G92X0Y0Z0"} + kThreeHolesDrilled +
        QStringList{"G91F200G1Z+8.00", "G53F400G0Y-12.500", "G53F400G0X-150.250", "G92X0Y0"};
    EXPECT_EQ(rig.lines(), expected);
    const qsizetype lift = rig.logLines.indexOf("G91F200G1Z+2.00 ok");
    ASSERT_GE(lift, 0);
    EXPECT_EQ(rig.logLines.mid(lift, 4), (QStringList{"G91F200G1Z+2.00 ok", "G92X0Y0Z0 ok",
                                                      "AutoCorrection = OFF", "M3S750 ok"}));
    EXPECT_EQ(drillLines(rig.logLines),
              (QStringList{"Drill Nr.: 1 from 3", "Drill Nr.: 2 from 3", "Drill Nr.: 3 from 3"}));
    EXPECT_EQ(rig.upper, "Job finished!");
    // Every move ramps up and down at the machine's 10 mm/s².
    EXPECT_EQ(rig.lower, "Time used= 00:00:33");
    EXPECT_EQ(rig.s.LoadPosX, -150.25L);
    EXPECT_EQ(rig.s.LoadPosY, -12.5L);
    EXPECT_EQ(rig.s.NextDrill, 4);
    EXPECT_EQ(rig.flags(), (QStringList{"1", "1", "1"}));
    EXPECT_FALSE(rig.s.JobRunning);
    EXPECT_EQ(rig.runLamp, RunLamp::Ready);
    EXPECT_TRUE(rig.jogPanelOn);
    EXPECT_EQ(rig.s.PosX, 0);
    EXPECT_EQ(rig.listed, 3);

    // Again at once: nothing is left to drill until a hole is chosen.
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.run();
    const QStringList again =
        kInit +
        QStringList{"G91F200G1Z+2.00",   "G92X0Y0Z0",          "M3S750", "M5", "G91F200G1Z+8.00",
                    "G53F400G0Y-12.500", "G53F400G0X-150.250", "G92X0Y0"};
    EXPECT_EQ(rig.lines(), again);
    EXPECT_EQ(rig.s.NextDrill, 4);
}

// The settings' texts as the job engine puts them into its lines.
TEST(Job, SettingsTextsGoIntoTheLinesUnchanged) {
    JobEngineRig rig;
    rig.connect();
    rig.setHoles({{1.5L, 2}});
    rig.s.ZDrillDepth = "5";
    rig.s.DRLspeed = "";
    rig.s.DrillFileName = "board.drl";
    rig.run();
    EXPECT_EQ(rig.lines().mid(6, 4),
              (QStringList{"G90F400G0X1.500Y2.000", "F100G91G1Z-5", "G91F200G1Z+5", "S750"}));
    EXPECT_EQ(rig.upper, "Job finished!");
}

// After CLOSE RUN sends nothing and leaves the panels as CLOSE left them; a
// file without holes only resets the machine.
TEST(Job, NothingWithoutConnectionOrFile) {
    JobEngineRig rig;
    rig.connect();
    rig.s.DrillFileName = "board.drl";
    rig.connection.connectOrClose();  // CLOSE
    rig.serial.logStart = rig.serial.sim.log().size();
    rig.upper = "before";
    rig.lower = "Disconnected from Port ttyUSB0:";
    rig.clickRun();
    EXPECT_TRUE(rig.lines().isEmpty());
    EXPECT_EQ(rig.upper, "before");
    EXPECT_EQ(rig.lower, "Disconnected from Port ttyUSB0:");

    JobEngineRig empty;
    empty.connect();
    empty.s.DrillFileName = "board.drl";
    empty.s.JobRunning = false;
    empty.setHoles({});
    empty.upper = "Loaded";
    empty.clickRun();
    EXPECT_EQ(empty.lines(), kInit);
    EXPECT_EQ(empty.upper, "Loaded");
    EXPECT_EQ(empty.runLamp, RunLamp::Ready);
}

TEST(Job, CompleteJobWithCorrectionAndAJogOntoTheReference) {
    JobRig rig;
    TForm1& f = rig.f();
    moveToLoadPosition(rig);
    f.cbAutoCorrect->setChecked(true);
    f.rbJOG0010->click();
    // The operator finds the real reference hole 1 mm further right and
    // confirms once the read-out shows it.
    const auto adjusting = [](TForm1& f) {
        return f.pnSTATUS1->caption() == "Adjust Machine to Reference-Point!";
    };
    // Rotation -0.012986 rad, size x1.026753: hole 3, the reference, lands
    // on the measured place; the others turn and grow with it.
    rig.when(adjusting, [&] { rig.click(f.btJOG_XUP); });
    rig.holdConfirm = [&](TForm1& f) {
        return adjusting(f) && f.lbSizeerr->text() != "SizeError= 2.68%";
    };
    const qsizetype logStart = f.LogLines().size();
    rig.run();

    const QStringList expected = kInit + QStringList{"G91F200G1Z+2.00",
                                                     "G92X0Y0Z0",
                                                     "G90F400G0X30.000Y15.000",
                                                     "G91F100G1Z-2.00",
                                                     "G90F400G0X31.000Y15.000",
                                                     "G91F100G1Z+2.00",
                                                     "M3S750",
                                                     "G90F400G0X10.499Y5.080",
                                                     "S1000F100G91G1Z-5.00",
                                                     "G91F200G1Z+5.00",
                                                     "S750",
                                                     "G90F400G0X20.600Y4.867",
                                                     "S1000F100G91G1Z-5.00",
                                                     "G91F200G1Z+5.00",
                                                     "S750",
                                                     "G90F400G0X31.000Y15.000",
                                                     "S1000F100G91G1Z-5.00",
                                                     "G91F200G1Z+5.00",
                                                     "S750",
                                                     "M5",
                                                     "G91F200G1Z+8.00",
                                                     "G53F400G0Y-12.500",
                                                     "G53F400G0X-150.250",
                                                     "G92X0Y0"};
    EXPECT_EQ(rig.lines(), expected);
    EXPECT_TRUE(rig.logSince(logStart).contains("AutoCorrection = ON"));
    EXPECT_EQ(f.lbAngleErr->text(), QString("AngleError= -0.74") + QChar(0x00B0));
    EXPECT_EQ(f.lbSizeerr->text(), "SizeError= 2.68%");
    EXPECT_EQ(f.shSizeWarning->brushColor(), clRed);
    EXPECT_EQ(f.shSizeWarning->penColor(), clOrange);
    // The job's end in the window's colours, the drill list on the last hole,
    // the RUN panel and the jog arrows ready.
    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
    EXPECT_EQ(f.pnSTATUS1->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS1->fontColor(), clBlue);
    EXPECT_EQ(f.pnSTATUS2->frameColor(), clWhite);
    EXPECT_EQ(f.pnRUN->color(), clGreen);
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);
    EXPECT_EQ(f.liNEXTDRILL->currentRow(), 2);
}

TEST(Job, AlignmentReadOutWithoutAJog) {
    JobRig rig;
    TForm1& f = rig.f();
    f.cbAutoCorrect->setChecked(true);
    rig.run();
    EXPECT_EQ(f.lbAngleErr->text(), QString("AngleError= 0.00") + QChar(0x00B0));
    EXPECT_EQ(f.lbSizeerr->text(), "SizeError= 0.00%");
    EXPECT_EQ(f.shSizeWarning->brushColor(), clLime);
    EXPECT_EQ(f.shSizeWarning->penColor(), clGreen);
    EXPECT_EQ(rig.lines().mid(5, 3),
              (QStringList{"G90F400G0X30.000Y15.000", "G91F100G1Z-2.00", "G91F100G1Z+2.00"}));
}

// All holes within 10 mm of the origin: no reference, and correction stays off.
TEST(Job, NoReferenceNearTheOriginLeavesCorrectionOff) {
    JobEngineRig rig;
    rig.connect();
    rig.setHoles({{1, 1}, {5, 5}});
    rig.s.AutoCorrect = true;
    std::optional<QString> message;
    rig.when([&] { return rig.lower == "No RefPoint found, No AutoCorrection!"; },
             [&] { message = rig.lower; });
    rig.run();
    EXPECT_TRUE(message.has_value());
    EXPECT_TRUE(rig.logLines.contains("AutoCorrection = OFF"));
    EXPECT_FALSE(rig.s.AutoCorrect);
    EXPECT_EQ(rig.lines().mid(5, 2), (QStringList{"M3S750", "G90F400G0X1.000Y1.000"}));
}
