// A drill file named on the command line is loaded after the start-up, as if
// the operator had chosen it with FILE right after it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include "app/start_file.h"
#include "core/text.h"
#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

namespace {

const QByteArray kThreeHoles =
    "M48\r\nMETRIC\r\n%\r\nT01\r\nX10.16Y5.08\r\nX20.0Y5.0\r\nX30.0Y15.0\r\nM30\r\n";

void activate(TForm1& form) {
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form, &e);
}

}  // namespace

TEST(StartFile, LoadedAfterTheStartUpWithOrWithoutTheMachine) {
    struct Case {
        const char* ports;
        bool connected;
        const char* status2;
        TColor status2Text;
    };
    for (const Case c : {Case{"ttyUSB0", true, "Connected to ttyUSB0:", clBlue},
                         Case{"", false, "CNC NOT CONNECTED!", clRed}}) {
        SCOPED_TRACE(c.ports);
        SimRig rig;
        rig.serial.ports = c.ports;
        writeFile(rig.path("QUORVANDEL.SET"), "COMport=ttyUSB0\r\nXYspeed=f300\r\n");
        writeFile(rig.path("board.drl"), kThreeHoles);
        StartFileLoader loader(rig.f(), rig.path("board.drl"));
        activate(rig.f());

        TForm1& f = rig.f();
        // The start-up ran first: it read the settings and, with the port
        // there, connected; then the file was loaded into the fresh table.
        EXPECT_EQ(f.XYspeed, "F300");
        EXPECT_EQ(f.CNCConnected, c.connected);
        EXPECT_EQ(f.DrillCount, 3);
        EXPECT_EQ(f.DrillFileName, rig.path("board.drl"));
        EXPECT_EQ(f.pnSTATUS1->caption(), shownFileName(rig.path("board.drl")));
        EXPECT_EQ(f.pnSTATUS2->caption(), c.status2);
        EXPECT_EQ(f.pnSTATUS2->fontColor(), c.status2Text);
        EXPECT_EQ(f.LogLines(), (QStringList{"File: " + shownFileName(rig.path("board.drl")),
                                             "3 Drills found", "PCB-Graphics: 120dpi"}));
        EXPECT_TRUE(f.liNEXTDRILL->isEnabled());
        EXPECT_EQ(f.liNEXTDRILL->count(), 3);
        EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    }
}

TEST(StartFile, LaterActivationsLeaveTheOperatorsChoice) {
    SimRig rig;
    rig.serial.ports = "";
    writeFile(rig.path("board.drl"), kThreeHoles);
    writeFile(rig.path("other.drl"), "X1Y1\r\n");
    StartFileLoader loader(rig.f(), rig.path("board.drl"));
    activate(rig.f());
    ASSERT_EQ(rig.f().DrillCount, 3);

    // The operator picks another board; the window is activated again when
    // the file dialog closes.
    rig.dialogs.nextFile = rig.path("other.drl");
    QTest::mouseClick(rig.f().btFILE, Qt::LeftButton);
    activate(rig.f());
    EXPECT_EQ(rig.f().DrillCount, 1);
    EXPECT_EQ(rig.f().DrillFileName, rig.path("other.drl"));
}
