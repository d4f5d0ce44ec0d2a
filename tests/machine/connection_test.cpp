// Connecting, the reset exchange, the port list and the port watch.
#include <gtest/gtest.h>

#include "support/sim_serial.h"

using namespace qv;
using namespace qv::test;

TEST(Connection, ConnectResetsUnlocksAndReadsThePosition) {
    SimRig rig;
    TForm1& f = rig.f();
    f.CNC_Connect();
    EXPECT_TRUE(f.CNCConnected);
    EXPECT_EQ(rig.serial.lines(), (QStringList{"[RESET]", "$X", "G21F200M5"}));
    EXPECT_EQ(f.LogLines(),
              (QStringList{"", "Grbl 1.1h ['$' for help]", "", "$X ok", "G21F200M5 ok"}));
    EXPECT_EQ(f.pnSTATUS2->caption(), "Connected to Port ttyUSB0:");
    EXPECT_EQ(f.pnSTATUS2->color(), clGreen);
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clWhite);
    EXPECT_EQ(f.pnCONNECTED->color(), clLime);
    EXPECT_EQ(f.btCONNECT->text(), "CLOSE");
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clWhite);

    f.CNC_Connect();  // CLOSE
    EXPECT_FALSE(f.CNCConnected);
    EXPECT_FALSE(rig.serial.active());
    EXPECT_EQ(f.pnSTATUS2->caption(), "Disconnected from Port ttyUSB0:");
    EXPECT_EQ(f.pnSTATUS2->color(), clWhite);
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clBlue);
    EXPECT_EQ(f.pnCONNECTED->color(), clRed);
    EXPECT_EQ(f.btCONNECT->text(), "CONNECT");
    EXPECT_EQ(f.btJOG_XUP->brushColor(), clForm);
}

TEST(Connection, ReconnectTakesThePositionReadAfterTheNewReset) {
    SimRig rig;
    TForm1& f = rig.f();
    rig.connect();
    ASSERT_TRUE(f.CNC_MoveTo(12.5L, -3));
    f.CNC_Connect();
    f.PosX = f.PosY = 99;
    f.CNC_Connect();
    EXPECT_EQ(rig.serial.lines().first(), "G90F400G0X12.500Y-3.000");
    EXPECT_TRUE(rig.serial.lines().contains("[RESET]"));
    EXPECT_EQ(f.MachineX, 12.5L);
    EXPECT_EQ(f.PosX, 12.5L);
    EXPECT_EQ(f.PosY, -3);
}

TEST(Connection, BannerInTheThirdAttempt) {
    Rig rig;
    int resets = 0;
    qint64 bannerSeenAt = -1;
    rig.serial.onWrite = [&](const QByteArray& b) {
        if (b == "\x18" && ++resets == 3)
            rig.serial.feed("\r\nGrbl 1.1h ['$' for help]\r\n");
        else if (b == "$X\r" && bannerSeenAt < 0)
            bannerSeenAt = rig.clock.now;
        else if (b == "?")
            rig.serial.feed("<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
        if (b.endsWith('\r')) rig.serial.feed("ok\r\n");
    };
    rig.f().COMport = "ttyUSB0";
    rig.f().CNC_Connect();
    EXPECT_EQ(resets, 3);
    EXPECT_EQ(bannerSeenAt, 100 + 400 + 100 + 400 + 100);
    EXPECT_EQ(rig.f().LogLines().mid(0, 4),
              (QStringList{"", "Grbl 1.1h ['$' for help]", "", "$X ok"}));
    EXPECT_TRUE(rig.f().CNCConnected);
}

TEST(Connection, SilentControllerGivesNoResponseAndAnOrangeLamp) {
    SimRig rig;
    rig.serial.sim.setSilent(true);
    TForm1& f = rig.f();
    f.CNC_Connect();
    EXPECT_EQ(rig.clock.now, 5 * 500);
    EXPECT_EQ(rig.serial.lines(), QStringList(5, "[RESET]"));
    EXPECT_FALSE(f.CNCConnected);
    EXPECT_FALSE(rig.serial.active());
    EXPECT_TRUE(f.LogLines().isEmpty());
    EXPECT_EQ(f.pnSTATUS2->caption(), "NO RESPONSE FROM GRBL-CNC");
    EXPECT_EQ(f.pnSTATUS2->color(), clRed);
    EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
    EXPECT_EQ(f.pnCONNECTED->color(), clOrange);
    EXPECT_EQ(f.btCONNECT->text(), "CONNECT");
    f.Timer1Timer();
    EXPECT_EQ(f.pnCONNECTED->color(), clRed);
}

TEST(Connection, PortThatCannotBeOpened) {
    SimRig rig;
    rig.serial.openSucceeds = false;
    rig.f().COMport = "ttyUSB3";
    rig.f().CNC_Connect();
    EXPECT_FALSE(rig.f().CNCConnected);
    EXPECT_EQ(rig.f().pnSTATUS2->caption(), "FAILED TO CONNECT ttyUSB3: No such file or directory");
    EXPECT_EQ(rig.f().pnSTATUS2->color(), clRed);
    EXPECT_EQ(rig.f().pnCONNECTED->color(), clRed);
    EXPECT_EQ(rig.f().LogLines(), QStringList{"FAILED TO CONNECT ttyUSB3: No such file or directory"});

    // A port the operator may not open: the log says how to get the right.
    rig.serial.openError = QStringLiteral("Permission denied");
    rig.f().CNC_Connect();
    EXPECT_EQ(rig.f().pnSTATUS2->caption(), "FAILED TO CONNECT ttyUSB3: Permission denied");
    EXPECT_EQ(rig.f().LogLines().mid(1),
              (QStringList{"FAILED TO CONNECT ttyUSB3: Permission denied",
                           "Serial ports belong to the dialout group: sudo usermod -aG dialout "
                           "$USER, then log in again"}));
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
}

TEST(Connection, PortListIsSortedAndSelectsTheConfiguredPort) {
    Rig rig;
    TForm1& f = rig.f();
    rig.serial.ports = "COM3,COM1,COM10";
    f.COMport = "COM3";
    f.ListCOMPorts();
    ASSERT_EQ(f.liCOMPORT->count(), 3);
    EXPECT_EQ(f.liCOMPORT->item(0)->text(), "COM1");
    EXPECT_EQ(f.liCOMPORT->item(1)->text(), "COM10");
    EXPECT_EQ(f.liCOMPORT->item(2)->text(), "COM3");
    EXPECT_EQ(f.liCOMPORT->selectedText(), "COM3");
    // The narrow list may shorten a name; its tooltip holds it whole.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.liCOMPORT->item(i)->toolTip(), f.liCOMPORT->item(i)->text());

    rig.serial.ports = "";  // an empty list never empties the box
    f.Timer1Timer();
    EXPECT_EQ(f.liCOMPORT->count(), 3);
    EXPECT_EQ(f.LastPortList, "");

    rig.serial.ports = "COM7";
    f.Timer1Timer();
    ASSERT_EQ(f.liCOMPORT->count(), 1);
    EXPECT_EQ(f.liCOMPORT->selectedText(), "");  // COM3 is not there
    EXPECT_EQ(f.LastPortList, "COM7");
}

// Every piece between commas is an entry, an empty piece too; only an empty
// text after the last comma is left out. The box sorts the entries.
TEST(Connection, PortListKeepsEveryPieceBetweenCommas) {
    const struct {
        const char* list;
        QStringList entries;
    } cases[] = {
        {"COM1", {"COM1"}},
        {"COM1,", {"COM1"}},
        {"COM1,,COM3", {"", "COM1", "COM3"}},
        {",COM1", {"", "COM1"}},
        {",", {""}},
        {",,", {"", ""}},
        {"COM1,,", {"", "COM1"}},
        {" ,COM2", {" ", "COM2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        Rig rig;
        TForm1& f = rig.f();
        rig.serial.ports = c.list;
        f.ListCOMPorts();
        QStringList entries;
        for (int i = 0; i < f.liCOMPORT->count(); ++i) entries << f.liCOMPORT->item(i)->text();
        EXPECT_EQ(entries, c.entries);
    }
}

TEST(Connection, ChoosingAPortTakesEffectAtTheNextConnect) {
    SimRig rig;
    TForm1& f = rig.f();
    rig.serial.ports = "ttyUSB0,ttyUSB1";
    f.ListCOMPorts();
    f.liCOMPORT->setCurrentRow(1);
    f.liCOMPORTClick();
    EXPECT_EQ(f.COMport, "ttyUSB1");
    EXPECT_EQ(rig.serial.device(), "COM1");  // nothing opened yet
    f.btCONNECTClick();
    EXPECT_EQ(rig.serial.device(), "ttyUSB1");

    f.JobRunning = true;  // during a job neither the list nor CONNECT acts
    f.liCOMPORT->setCurrentRow(0);
    f.liCOMPORTClick();
    f.btCONNECTClick();
    EXPECT_EQ(f.COMport, "ttyUSB1");
    EXPECT_TRUE(f.CNCConnected);
}

TEST(Connection, LostPortIsNoticedByExactName) {
    struct Case {
        bool jobRunning;
        bool stoppedAfter;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SimRig rig;
        TForm1& f = rig.f();
        rig.serial.ports = "ttyUSB1,ttyUSB10";
        f.COMport = "ttyUSB1";
        rig.connect();
        f.JobRunning = c.jobRunning;
        f.Timer1Timer();
        EXPECT_TRUE(f.CNCConnected);

        rig.serial.ports = "ttyUSB10";  // ttyUSB1 unplugged, ttyUSB10 stays
        f.Timer1Timer();
        EXPECT_FALSE(f.CNCConnected);
        EXPECT_FALSE(rig.serial.active());
        EXPECT_FALSE(f.JobRunning);
        EXPECT_EQ(f.JobStopped, c.stoppedAfter);
        EXPECT_EQ(f.pnSTATUS2->caption(), "CONNECTION LOST TO CNC (ttyUSB1:)");
        EXPECT_EQ(f.pnSTATUS2->color(), clRed);
        EXPECT_EQ(f.pnSTATUS2->fontColor(), clYellow);
        EXPECT_EQ(f.pnCONNECTED->color(), clRed);
        EXPECT_EQ(f.btCONNECT->text(), "CONNECT");
        EXPECT_EQ(f.btJOG_YUP->brushColor(), clForm);
    }
}

TEST(Connection, StartUpConnectsOnlyWhenThePortIsListedByName) {
    struct Case {
        const char* ports;
        bool connects;
    };
    for (const Case c :
         {Case{"ttyUSB0,ttyACM0", true}, Case{"ttyUSB01,ttyUSB00", false}, Case{"", false}}) {
        SimRig rig;
        SCOPED_TRACE(c.ports);
        rig.serial.ports = c.ports;
        writeFile(rig.path("QUORVANDEL.SET"), "COMport=ttyUSB0\r\n");
        rig.f().FormActivate();
        EXPECT_EQ(rig.f().CNCConnected, c.connects);
        // A device name keeps its case: on this system ttyUSB0 is not TTYUSB0.
        EXPECT_EQ(rig.serial.device(), "ttyUSB0");
        EXPECT_EQ(rig.serial.sim.log().empty(), !c.connects);
    }
}
