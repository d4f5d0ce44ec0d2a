// The settings file: what each line does to the settings, the log of a read,
// the missing file, the exact file written, and a save that fails; read and
// saved without a window (core/settings_file.h), and the window's start-up
// and EXIT wired to them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "core/settings_file.h"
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

namespace {

// A folder of its own with the settings file's path in it.
struct SettingsFolder : ::testing::Test {
    QTemporaryDir dir;
    const QString file = dir.filePath("QUORVANDEL.SET");
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
};

}  // namespace

TEST_F(SettingsFolder, ReadLogsEveryLineAsRead) {
    writeFile(file, ";Port:\r\ncomport=com4\r\n\r\nxyspeed=f250\rXYspeed=F260\n");
    Settings actual;
    const SettingsRead read = readSettingsFile(file, actual);
    EXPECT_EQ(read.log, QStringList({"QUORVANDEL.SET", "", ";Port:", "comport=com4", "",
                                     "xyspeed=f250", "XYspeed=F260"}));
    EXPECT_TRUE(read.box.isEmpty());
    EXPECT_TRUE(read.logAfterBox.isEmpty());
    Settings expected;
    expected.COMport = "com4";
    expected.XYspeed = "F260";
    expectSettings(actual, expected, "read");
}

// A missing or unreadable file, and what is no settings file at all (a FIFO
// froze the program, /dev/zero filled its memory, a huge file flooded the log
// for a minute): the box once, the log says why in one line once it is
// dismissed, the defaults stay.
TEST(SettingsFile, MissingUnreadableOrNoSettingsFileKeepsDefaults) {
    const QString notFound = "QUORVANDEL.SET not found. Using Default Settings!";
    const QString notRegular = "QUORVANDEL.SET is not a regular file. Using Default Settings!";
    const QString tooLarge = "QUORVANDEL.SET is larger than 64 KiB. Using Default Settings!";
    // Many lines that would set a value, to show that none of them is read.
    QByteArray huge;
    while (huge.size() <= MaxSettingsFileSize) huge += "XYspeed=F300\r\n";
    huge.truncate(MaxSettingsFileSize + 1);
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
        QString box;
        QStringList log;
    } cases[] = {
        {"missing",
         [](const QString&) {},
         notFound,
         {"QUORVANDEL.SET", "Not found!", "Using Default Settings!"}},
        // Opens, then the first read fails.
        {"unreadable",
         [](const QString& p) { QFile::link("/proc/self/mem", p); },
         notFound,
         {"QUORVANDEL.SET", "", "Not found!", "Using Default Settings!"}},
        {"folder",
         [](const QString& p) { QDir().mkdir(p); },
         notRegular,
         {"QUORVANDEL.SET", "Not a regular file!", "Using Default Settings!"}},
        {"fifo",
         [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); },
         notRegular,
         {"QUORVANDEL.SET", "Not a regular file!", "Using Default Settings!"}},
        {"link to /dev/zero",
         [](const QString& p) { QFile::link("/dev/zero", p); },
         notRegular,
         {"QUORVANDEL.SET", "Not a regular file!", "Using Default Settings!"}},
        {"64 KiB and one byte",
         [&](const QString& p) { writeFile(p, huge); },
         tooLarge,
         {"QUORVANDEL.SET", "Larger than 64 KiB!", "Using Default Settings!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = folder.filePath("QUORVANDEL.SET");
        c.make(path);
        Settings actual;
        const SettingsRead read = readSettingsFile(path, actual);
        EXPECT_EQ(read.box, c.box);
        EXPECT_EQ(read.log, c.log.mid(0, c.log.size() - 2));
        EXPECT_EQ(read.logAfterBox, c.log.mid(c.log.size() - 2));
        expectSettings(actual, Settings{}, c.what);
    }
}

// A FIFO with a writer that stays: neither the open nor a read may wait.
TEST_F(SettingsFolder, FifoWithAWriterIsRefusedAtOnce) {
    const QByteArray fifo = QFile::encodeName(file);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int writer = ::open(fifo.constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "XYspeed=F300\r\n", 14), 14);
    Settings actual;
    const SettingsRead read = readSettingsFile(file, actual);
    ::close(writer);
    EXPECT_EQ(read.box, "QUORVANDEL.SET is not a regular file. Using Default Settings!");
    expectSettings(actual, Settings{}, "fifo");
}

// Exactly 64 KiB is still a settings file.
TEST_F(SettingsFolder, SixtyFourKiBAreRead) {
    QByteArray bytes = "XYspeed=F300\r\n";
    bytes += QByteArray(MaxSettingsFileSize - bytes.size() - 2, ';') + "\r\n";
    ASSERT_EQ(bytes.size(), MaxSettingsFileSize);
    writeFile(file, bytes);
    Settings actual;
    const SettingsRead read = readSettingsFile(file, actual);
    EXPECT_TRUE(read.box.isEmpty());
    EXPECT_EQ(actual.XYspeed, "F300");
    EXPECT_EQ(read.log.size(), 4);
}

// The start-up's read on the window: the box, and the log goes on only after
// the operator has dismissed it.
TEST(SettingsFile, LoadSettingsLogsWhyAfterTheBox) {
    Rig rig;
    TForm1& f = rig.f();
    QStringList logAtMessage;
    rig.dialogs.onMessage = [&](const QString&) { logAtMessage = f.LogLines(); };
    f.XYspeed = "F123";
    f.LoadSettings();
    EXPECT_EQ(rig.dialogs.messages,
              QStringList{"QUORVANDEL.SET not found. Using Default Settings!"});
    EXPECT_EQ(logAtMessage, QStringList{"QUORVANDEL.SET"});
    EXPECT_EQ(f.LogLines(),
              (QStringList{"QUORVANDEL.SET", "Not found!", "Using Default Settings!"}));
    EXPECT_EQ(f.XYspeed, "F123");  // what the settings hold stays
}

TEST_F(SettingsFolder, SaveWritesTheDefaultsExactly) {
    EXPECT_EQ(saveSettingsFile(file, Settings{}), "");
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
    EXPECT_EQ(readFile(file).toStdString(), expected.toStdString());
    // Nothing but the file is left in the folder.
    EXPECT_EQ(entries(), QStringList({"QUORVANDEL.SET"}));
}

// A save read back gives what was saved, the values in capitals but the port
// as written (a device name keeps its case), over an older, longer file.
TEST_F(SettingsFolder, SaveAndReadBackGiveTheSameValuesInCapitals) {
    writeFile(file, "old settings, longer than nothing\r\n");
    Settings saved;
    saved.COMport = "com7";
    saved.XYspeed = "f350";
    saved.ZDNspeed = "F90";
    saved.ZUPspeed = "F190";
    saved.ZDrillIdle = "7.5";
    saved.ZDrillDepth = "";
    saved.ZPCBDistance = "1.25";
    saved.DRLspeed = "s900";
    saved.DRLidle = "S700 ;slow";
    ASSERT_EQ(saveSettingsFile(file, saved), "");
    Settings actual;
    const SettingsRead read = readSettingsFile(file, actual);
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
    expectSettings(actual, expected, "round trip");
    EXPECT_EQ(read.log.size(), 2 + 31);
}

namespace {

// The question shown when the settings cannot be saved at all.
QStringList saveQuestion(const QString& reason) {
    return {"QUORVANDEL.SET could not be saved:\n" + reason +
                "\n\nLeave the program without saving the settings?",
            "Leave without saving", "Stay"};
}

QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

// Makes a folder refuse new files while the files in it stay writable, and
// undoes it at the end. Root, whom permissions do not bind, gets the
// immutable flag of the folder; anybody else the folder's permissions.
// `skip` says why it could not be arranged; `error` is what creating a file
// there then fails with.
class NoNewFiles {
  public:
    explicit NoNewFiles(const QString& dir) : native_(QFile::encodeName(dir)) {
        if (::geteuid() == 0) {
            const int fd = ::open(native_.constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
                ::ioctl(fd, FS_IOC_SETFLAGS, (flags |= FS_IMMUTABLE_FL, &flags)) != 0) {
                skip = "cannot make " + dir + " immutable: " + strerror(errno);
                if (fd >= 0) ::close(fd);
                return;
            }
            ::close(fd);
            immutable_ = true;
        } else {
            if (::chmod(native_.constData(), 0555) != 0) {
                skip = "cannot take the write permission of " + dir + ": " + strerror(errno);
                return;
            }
            chmodded_ = true;
        }
        QFile probe(dir + "/probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            skip = "a new file can still be made in " + dir;
            return;
        }
        const int fd =
            ::open(QFile::encodeName(dir + "/probe").constData(), O_RDWR | O_CREAT, 0600);
        error = QString::fromLocal8Bit(strerror(errno));
        if (fd >= 0) ::close(fd);
    }
    ~NoNewFiles() {
        if (immutable_) {
            const int fd = ::open(native_.constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        if (chmodded_) ::chmod(native_.constData(), 0700);
    }
    QString skip;
    QString error;

  private:
    QByteArray native_;
    bool immutable_ = false;
    bool chmodded_ = false;
};

}  // namespace

// In a folder where no new file can be made, but the settings file itself
// is writable, the save writes the file in place: no question, the file
// exactly as a save writes it, whether the old one was shorter or longer.
TEST(SettingsFile, SaveWritesInPlaceWhereNoNewFileCanBeMade) {
    for (const int oldSize : {28, 3000}) {
        SCOPED_TRACE(oldSize);
        QTemporaryDir dir;
        const QString file = dir.filePath("QUORVANDEL.SET");
        writeFile(file, QByteArray(oldSize, ';'));
        const NoNewFiles guard(dir.path());
        if (!guard.skip.isEmpty()) GTEST_SKIP() << guard.skip.toStdString();
        Settings settings;
        settings.XYspeed = "F350";
        EXPECT_EQ(saveSettingsFile(file, settings), "");
        EXPECT_EQ(readFile(file), formatSettingsFile(settings));
        EXPECT_EQ(folderEntries(dir.path()), QStringList{"QUORVANDEL.SET"});
    }
}

// No file and no way to make one: the save gives the question the operator
// is asked, why included, and leaves nothing behind. (What his answer does
// is the window's: tests/ui/window_test.cpp, EXIT and the desktop close.)
TEST(SettingsFile, UnsavableSettingsGiveTheOperatorsQuestion) {
    QTemporaryDir dir;
    const NoNewFiles guard(dir.path());
    if (!guard.skip.isEmpty()) GTEST_SKIP() << guard.skip.toStdString();
    Settings settings;
    settings.COMport = "COM1";
    EXPECT_EQ(saveSettingsFile(dir.filePath("QUORVANDEL.SET"), settings),
              saveQuestion(guard.error)[0]);
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// What is not a regular file is never written: not through a temporary file
// that would replace a device or a FIFO a link points to, not in place, where
// a FIFO would block the program.
TEST(SettingsFile, SaveNeverWritesWhatIsNotARegularFile) {
    const struct {
        const char* what;
        std::function<void(const QString& dir)> make;
    } cases[] = {
        {"folder", [](const QString& d) { QDir(d).mkpath("QUORVANDEL.SET/keep"); }},
        {"fifo",
         [](const QString& d) {
             ::mkfifo(QFile::encodeName(d + "/QUORVANDEL.SET").constData(), 0600);
         }},
        {"link to a fifo",
         [](const QString& d) {
             ::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0600);
             QFile::link(d + "/fifo", d + "/QUORVANDEL.SET");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath("QUORVANDEL.SET");
        c.make(dir.path());
        const QStringList before = folderEntries(dir.path());
        EXPECT_EQ(saveSettingsFile(file, Settings{}), saveQuestion("Not a regular file").first());
        EXPECT_EQ(folderEntries(dir.path()), before);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
}

// The disk fills up in the middle of the save (a file size limit stands in
// for the full disk, as it holds for root too): the temporary file cannot be
// written, nor the file in place, whose old content is put back. The settings
// file the operator had stays whole, no other file is left, and he is shown
// why and asked.
TEST_F(SettingsFolder, FailedWriteLeavesThePreviousFileWhole) {
    const QByteArray previous = "COMport=COM5\r\nXYspeed=F123\r\n";
    writeFile(file, previous);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;  // the new file needs about 600 bytes
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString notSaved = saveSettingsFile(file, Settings{});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(notSaved, saveQuestion(QString::fromLocal8Bit(strerror(EFBIG))).first());
    EXPECT_EQ(readFile(file), previous);
    EXPECT_EQ(entries(), QStringList{"QUORVANDEL.SET"});
}
