// The program's real serial layer (Qt SerialPort) against grblsim on a
// pseudo-terminal, in real time.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "machine/serial_port.h"
#include "support/machine_rig.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

// grblsim on a link in a fresh folder, ended (and its link removed) at the end.
struct Simulator {
    QTemporaryDir dir;
    QString link = dir.filePath("port");
    QString log = dir.filePath("received.log");
    QProcess proc;

    explicit Simulator(QStringList extra = {}) {
        proc.start(GRBLSIM_PATH,
                   QStringList{"--link", link, "--log", log, "--speed", "10"} + extra);
        proc.waitForStarted(5000);
        for (int i = 0; i < 200 && !QFileInfo::exists(link); ++i) QThread::msleep(10);
    }
    ~Simulator() { stop(); }
    void stop() {
        if (proc.state() == QProcess::NotRunning) return;
        proc.terminate();
        proc.waitForFinished(5000);
    }
    QStringList received() const {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty() && l != "[?]") out << QString::fromLatin1(l);
        return out;
    }
};

// The program's own serial port (Qt SerialPort) and clock.
struct RealParts {
    std::unique_ptr<SerialPort> serial = makeQtSerialPort();
    std::unique_ptr<Clock> clock = makeRealClock();
};

// The window with the real port, a real clock and recording dialogs.
struct RealRig : RealParts, BasicRig {
    RealRig() : BasicRig(*serial, *clock) {}
};

// The connection without the window, on the real port and a real clock.
struct RealMachine : RealParts, MachineRig {
    RealMachine() : MachineRig(*serial, *clock) {}
};

}  // namespace

TEST(PtyLink, ConnectMoveCloseAndNoticeTheLoss) {
    Simulator sim;
    ASSERT_TRUE(QFileInfo::exists(sim.link));
    RealMachine rig;
    rig.state.COMport = sim.link;

    rig.connection.connectOrClose();
    ASSERT_TRUE(rig.state.CNCConnected);
    EXPECT_EQ(rig.reports, (QStringList{"opened " + sim.link, "jog on"}));
    // The pseudo-terminal is listed while its link exists.
    EXPECT_TRUE(rig.serial->portNames().split(',').contains(sim.link));
    EXPECT_TRUE(rig.log.join("").contains("Grbl 1.1h ['$' for help]"));

    ASSERT_TRUE(rig.channel.moveTo(5, -2.5L));
    rig.channel.readMachinePosition();
    EXPECT_EQ(rig.state.MachineX, 5);
    EXPECT_EQ(rig.state.MachineY, -2.5L);

    rig.connection.connectOrClose();  // CLOSE
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_EQ(sim.received(),
              (QStringList{"[RESET]", "$X", "G21F200M5", "G90F400G0X5.000Y-2.500"}));

    rig.connection.connectOrClose();  // and again
    ASSERT_TRUE(rig.state.CNCConnected);
    sim.stop();  // the machine goes away: its link is removed
    EXPECT_FALSE(QFileInfo::exists(sim.link));
    rig.reports.clear();
    rig.connection.watch();  // one tick of the port watch
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_EQ(rig.reports.value(0), "lost " + sim.link);
    // Nothing keeps running on the dead port.
    EXPECT_FALSE(rig.serial->active());
    EXPECT_FALSE(rig.channel.send("G0X1"));
}

TEST(PtyLink, SilentControllerIsNotConnected) {
    Simulator sim({"--silent"});
    RealMachine rig;
    rig.state.COMport = sim.link;
    rig.connection.connectOrClose();
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_EQ(rig.reports, (QStringList{"opened " + sim.link, "noResponse", "jog off"}));
}

TEST(PtyLink, MissingDeviceFailsToConnect) {
    RealMachine rig;
    rig.state.COMport = "/nonexistent/ttyUSB9";
    rig.connection.connectOrClose();
    EXPECT_FALSE(rig.state.CNCConnected);
    EXPECT_EQ(rig.reports,
              (QStringList{"openFailed /nonexistent/ttyUSB9: No such file or directory",
                           "jog off"}));
}

// A whole job through the real port: what the controller receives is what
// the in-process tests see.
TEST(PtyLink, CompleteJob) {
    Simulator sim;
    ASSERT_TRUE(QFileInfo::exists(sim.link));
    RealRig rig;
    TForm1& f = *rig.form;
    writeFile(rig.dir.filePath("two.drl"), "X2Y1\r\nX4Y1\r\n");
    f.LoadFile(rig.dir.filePath("two.drl"));
    f.AutoCorrect = false;
    f.COMport = sim.link;
    f.CNC_Connect();
    ASSERT_TRUE(f.CNCConnected);

    // The operator confirms every prompt as it shows.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&f] {
        if (f.pnSTATUS2->caption().startsWith("Click HERE") && !f.UserConfirmed) f.pnSTATUS2Click();
    });
    confirm.start(20);
    f.btRunJobClick();

    EXPECT_EQ(f.pnSTATUS1->caption(), "Job finished!");
    const QStringList expected{"[RESET]",
                               "$X",
                               "G21F200M5",  // connect
                               "[RESET]",
                               "$X",
                               "G21F200M5",  // RUN
                               "G91F200G1Z+2.00",
                               "G92X0Y0Z0",
                               "M3S750",
                               "G90F400G0X2.000Y1.000",
                               "S1000F100G91G1Z-5.00",
                               "G91F200G1Z+5.00",
                               "S750",
                               "G90F400G0X4.000Y1.000",
                               "S1000F100G91G1Z-5.00",
                               "G91F200G1Z+5.00",
                               "S750",
                               "M5",
                               "G91F200G1Z+8.00",
                               "G53F400G0Y0.000",
                               "G53F400G0X0.000",
                               "G92X0Y0"};
    EXPECT_EQ(sim.received(), expected);
    f.CNC_Connect();
}
