// The settings file: what each line does to the settings, the log of a read,
// the missing file, the exact file written, and a save that fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "support/rig.h"

using namespace qv;
using namespace qv::test;

namespace {

using Field = QString Settings::*;

const std::pair<const char*, Field> fields[] = {
    {"COMport", &Settings::COMport},           {"XYspeed", &Settings::XYspeed},
    {"ZDNspeed", &Settings::ZDNspeed},         {"ZUPspeed", &Settings::ZUPspeed},
    {"ZDrillIdle", &Settings::ZDrillIdle},     {"ZDrillDepth", &Settings::ZDrillDepth},
    {"ZPCBDistance", &Settings::ZPCBDistance}, {"DRLspeed", &Settings::DRLspeed},
    {"DRLidle", &Settings::DRLidle},
};

void expectSettings(const Settings& actual, const Settings& expected, const std::string& where) {
    for (const auto& [name, field] : fields)
        EXPECT_EQ((actual.*field).toStdString(), (expected.*field).toStdString())
            << name << " after " << where;
}

struct LineCase {
    QByteArray file;
    std::vector<std::pair<Field, QString>> changed;  // everything else keeps its default
};

}  // namespace

TEST(SettingsParser, LinesGiveSettings) {
    const LineCase cases[] = {
        {"xyspeed=f300", {{&Settings::XYspeed, "F300"}}},
        {"ZDrillDepth=3", {{&Settings::ZDrillDepth, "3"}}},
        {"COMport=COM3 ;main machine", {{&Settings::COMport, "COM3 ;main machine"}}},
        // A device name keeps its case; other values come back in capitals.
        {"comport=/dev/ttyUSB0", {{&Settings::COMport, "/dev/ttyUSB0"}}},
        {";XYspeed=F300", {}},
        {" ;XYspeed=F300", {{&Settings::XYspeed, "F300"}}},
        {"XYspeed=F300 ZDNspeed=F50",
         {{&Settings::XYspeed, "F300 ZDNSPEED=F50"}, {&Settings::ZDNspeed, "F300 ZDNSPEED=F50"}}},
        {"XYspeed=", {{&Settings::XYspeed, ""}}},
        {"MYXYSPEED=F300", {{&Settings::XYspeed, "F300"}}},
        {"XYspeed=F300\r\nXYspeed=F500\r\n", {{&Settings::XYspeed, "F500"}}},
        {"A=B XYspeed=F300", {{&Settings::XYspeed, "B XYSPEED=F300"}}},
        {"DRLidle= s 500 ", {{&Settings::DRLidle, " S 500 "}}},
        // One byte per character; only a to z are upper-cased.
        {"COMport=com\xe9", {{&Settings::COMport, QString::fromLatin1("com\xe9")}}},
        // Lone CR, LF and a last line without a line end.
        {"ZUPspeed=F1\rZDrillIdle=7\nDRLspeed=S9",
         {{&Settings::ZUPspeed, "F1"}, {&Settings::ZDrillIdle, "7"}, {&Settings::DRLspeed, "S9"}}},
        {"XYspeed F300\r\n\r\nspeed=F1\r\n", {}},
        {"zpcbdistance=1.5\r\nzdrilldepth=2",
         {{&Settings::ZPCBDistance, "1.5"}, {&Settings::ZDrillDepth, "2"}}},
    };
    for (const LineCase& c : cases) {
        Settings expected;
        for (const auto& [field, value] : c.changed) expected.*field = value;
        Settings actual;
        parseSettingsFile(c.file, actual);
        expectSettings(actual, expected, c.file.toStdString());
    }
}

TEST(SettingsFile, ReadLogsEveryLineAsRead) {
    Rig rig;
    TForm1& f = rig.f();
    writeFile(rig.path("QUORVANDEL.SET"),
              ";Port:\r\ncomport=com4\r\n\r\nxyspeed=f250\rXYspeed=F260\n");
    f.LoadSettings();
    EXPECT_EQ(f.LogLines(), QStringList({"QUORVANDEL.SET", "", ";Port:", "comport=com4", "",
                                         "xyspeed=f250", "XYspeed=F260"}));
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    Settings expected;
    expected.COMport = "com4";
    expected.XYspeed = "F260";
    expectSettings(f, expected, "read");
}

TEST(SettingsFile, MissingOrUnreadableKeepsDefaults) {
    for (const bool asDirectory : {false, true}) {
        Rig rig;
        TForm1& f = rig.f();
        if (asDirectory) {
            ASSERT_TRUE(QDir(rig.dir.path()).mkdir("QUORVANDEL.SET"));
        }
        QStringList logAtMessage;
        rig.dialogs.onMessage = [&](const QString&) { logAtMessage = f.LogLines(); };
        f.LoadSettings();
        EXPECT_EQ(rig.dialogs.messages,
                  QStringList({"QUORVANDEL.SET not found. Using Default Settings!"}));
        // The log goes on only after the operator has dismissed the box.
        EXPECT_EQ(logAtMessage, QStringList({"QUORVANDEL.SET"}));
        EXPECT_EQ(f.LogLines(),
                  QStringList({"QUORVANDEL.SET", "Not found!", "Using Default Settings!"}));
        expectSettings(f, Settings{}, asDirectory ? "directory" : "missing");
    }
}

TEST(SettingsFile, SaveWritesTheDefaultsExactly) {
    Rig rig;
    TForm1& f = rig.f();
    rig.serial.setDevice("COM1");
    EXPECT_TRUE(f.SaveSettings());
    const QByteArray expected =
        ";Settings for the CNC-PCB-Drill\r\n"
        ";Delete this File to get the Default-Values!\r\n"
        ";\r\n"
        ";CNC is connected to Port:\r\n"
        "COMport=COM1\r\n"
        ";\r\n"
        ";Moving-Speed for X- and Y-Axes:\r\n"
        "XYspeed=F400\r\n"
        ";\r\n"
        ";Speed for moving the Drill down:\r\n"
        "ZDNspeed=F100\r\n"
        ";\r\n"
        ";Speed for moving the Drill up:\r\n"
        "ZUPspeed=F200\r\n"
        ";\r\n"
        ";Z-Axis Move-Up when idle (mm):\r\n"
        "ZDrillIdle=8.00\r\n"
        ";\r\n"
        ";Drill-Movement down and up (mm):\r\n"
        "ZDrillDepth=5.00\r\n"
        ";\r\n"
        ";Distance between Drill and PCB (mm):\r\n"
        "ZPCBDistance=2.00\r\n"
        ";\r\n"
        ";Speed for the Drill-Motor during drilling:\r\n"
        "DRLspeed=S1000\r\n"
        ";\r\n"
        ";Speed for the Drill-Motor during moving XY:\r\n"
        "DRLidle=S750\r\n"
        ";\r\n"
        ";End Of File\r\n";
    EXPECT_EQ(readFile(rig.path("QUORVANDEL.SET")).toStdString(), expected.toStdString());
    EXPECT_TRUE(rig.dialogs.messages.isEmpty());
    EXPECT_TRUE(f.LogLines().isEmpty());
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"QUORVANDEL.SET"}));
}

TEST(SettingsFile, SaveAndReadBackGiveTheSameValuesInCapitals) {
    Rig rig;
    TForm1& f = rig.f();
    writeFile(rig.path("QUORVANDEL.SET"), "old settings, longer than nothing\r\n");
    // The port of the last connection attempt is saved, not COMport as it was.
    f.COMport = "COM1";
    rig.serial.setDevice("com7");
    f.XYspeed = "f350";
    f.ZDNspeed = "F90";
    f.ZUPspeed = "F190";
    f.ZDrillIdle = "7.5";
    f.ZDrillDepth = "";
    f.ZPCBDistance = "1.25";
    f.DRLspeed = "s900";
    f.DRLidle = "S700 ;slow";
    ASSERT_TRUE(f.SaveSettings());
    static_cast<Settings&>(f) = Settings{};
    f.LoadSettings();
    Settings expected;
    expected.COMport = "com7";
    expected.XYspeed = "F350";
    expected.ZDNspeed = "F90";
    expected.ZUPspeed = "F190";
    expected.ZDrillIdle = "7.5";
    expected.ZDrillDepth = "";
    expected.ZPCBDistance = "1.25";
    expected.DRLspeed = "S900";
    expected.DRLidle = "S700 ;SLOW";
    expectSettings(f, expected, "round trip");
    EXPECT_EQ(f.LogLines().size(), 2 + 31);
}

// A directory in the file's place: the save is refused with the system's
// reason, and EXIT keeps the window open on false.
TEST(SettingsFile, SaveOverADirectoryFailsAndSaysSo) {
    Rig rig;
    TForm1& f = rig.f();
    rig.serial.setDevice("COM1");
    ASSERT_TRUE(QDir(rig.dir.path()).mkpath("QUORVANDEL.SET/keep"));
    EXPECT_FALSE(f.SaveSettings());
    ASSERT_EQ(rig.dialogs.messages.size(), 1);
    QSaveFile probe(rig.path("QUORVANDEL.SET"));
    EXPECT_FALSE(probe.open(QIODevice::WriteOnly));
    EXPECT_EQ(rig.dialogs.messages[0].toStdString(), probe.errorString().toStdString());
    EXPECT_FALSE(rig.dialogs.messages[0].isEmpty());
    EXPECT_TRUE(QDir(rig.path("QUORVANDEL.SET/keep")).exists());
    EXPECT_TRUE(f.LogLines().isEmpty());
}

// The disk fills up in the middle of the save (a file size limit stands in
// for the full disk, as it holds for root too): the settings file the operator
// had stays whole, no half-written file is left, and the reason is shown.
TEST(SettingsFile, FailedWriteLeavesThePreviousFileWhole) {
    Rig rig;
    TForm1& f = rig.f();
    rig.serial.setDevice("COM1");
    const QByteArray previous = "COMport=COM5\r\nXYspeed=F123\r\n";
    writeFile(rig.path("QUORVANDEL.SET"), previous);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;  // the new file needs about 600 bytes
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = f.SaveSettings();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(rig.dialogs.messages, QStringList({QString::fromLocal8Bit(strerror(EFBIG))}));
    EXPECT_EQ(readFile(rig.path("QUORVANDEL.SET")), previous);
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({"QUORVANDEL.SET"}));
}
