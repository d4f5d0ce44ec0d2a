// grblsim as the program meets it: a child process serving a pseudo-terminal,
// opened through Qt SerialPort like a USB machine. Every wait has a deadline.
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Upper limit in real milliseconds for a single wait. The polling loops recheck their condition in
// slices of 5 to 50 ms, so a passing test goes on as soon as the condition holds and only a
// failing one spends the full 5 s.
constexpr int kDeadlineMs = 5000;
// The text starts with an empty line, so readLine() called on a pending banner returns just
// "\r\n". Tests that may meet a banner therefore use readUntilEndsWith() first.
const std::string kBanner = "\r\nGrbl 1.1h ['$' for help]\r\n";

// Googletest builds a fresh fixture for each test, so the directory, the process and the port are
// not shared between tests. The usual order is launch(), openPort(), then write() and one of the
// readers; openPort() needs the link that launch() has waited for.
class SimPty : public ::testing::Test {
  protected:
    // Only the paths are set here; no file or link exists yet, which lets ReplacesAStaleLink put
    // its own link in place first. If the assertion fails, googletest skips the test body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        link = dir.filePath("port");
        logFile = dir.filePath("received.log");
    }

    // This runs after a failed ASSERT too, when the process may still be serving. SIGTERM comes
    // first so that grblsim can remove its link; SIGKILL follows only if it has not ended within
    // the deadline, and the second wait collects the dead process.
    void TearDown() override {
        port.close();
        if (proc.state() != QProcess::NotRunning) {
            proc.terminate();
            if (!proc.waitForFinished(kDeadlineMs)) {
                proc.kill();
                proc.waitForFinished(kDeadlineMs);
            }
        }
    }

    // Starts grblsim and waits until it has printed the link path.
    void launch(QStringList extra) {
        // The arguments in `extra` come after these, so a test that passes its own --speed gives
        // that option twice.
        QStringList args{"--link", link, "--log", logFile, "--speed", "10"};
        args += extra;
        // A fault signal below must not leave a core file behind.
        proc.setChildProcessModifier([] {
            // This runs in the child between fork and exec. The limit carries over into grblsim,
            // while the test process keeps its own.
            const rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
        });
        proc.start(QString::fromUtf8(GRBLSIM_PATH), args);
        // A failed ASSERT in this helper returns from the helper only, not from the test that
        // called it.
        ASSERT_TRUE(proc.waitForStarted(kDeadlineMs)) << proc.errorString().toStdString();
        QByteArray out;
        QDeadlineTimer deadline(kDeadlineMs);
        // One read may bring just a part of the line, so the output is collected until a newline
        // appears. If the process prints nothing, the deadline ends the loop and the comparison
        // below fails on the empty text.
        while (!out.contains('\n') && !deadline.hasExpired()) {
            proc.waitForReadyRead(50);
            out += proc.readAllStandardOutput();
        }
        ASSERT_EQ(out.trimmed().toStdString(), link.toStdString());
        // The printed path is the signal that the port can be opened, so the link has to exist by
        // now.
        ASSERT_TRUE(QFileInfo(link).isSymLink());
    }

    // Opens the link as the program does; a pty refuses modem lines, which is fine.
    void openPort() {
        port.setPortName(link);
        port.setBaudRate(115200);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        // The two modem lines can be set only on an open port, so they come after open().
        port.setDataTerminalReady(true);
        port.setRequestToSend(true);
        // A refused modem line leaves an error set on the port. The Vanish test waits for error()
        // to change from NoError, so it has to start from there.
        port.clearError();
    }

    void write(const std::string& bytes) {
        port.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // waitForBytesWritten() also returns false when there is nothing left to write, so an
        // empty write buffer counts as success.
        ASSERT_TRUE(port.waitForBytesWritten(kDeadlineMs) || port.bytesToWrite() == 0);
    }

    // Reads until the text received so far ends with `tail`, or the deadline.
    std::string readUntilEndsWith(const std::string& tail) {
        // The ending is tested only between reads, and each read takes all there is. The tail must
        // therefore be the last thing the controller sends: with "ok\r\n<Idle" already in, waiting
        // for "ok\r\n" would last until the deadline. On timeout the partial text is returned, so
        // the caller has to check it.
        std::string got;
        QDeadlineTimer deadline(kDeadlineMs);
        while (!(got.size() >= tail.size() &&
                 got.compare(got.size() - tail.size(), tail.size(), tail) == 0) &&
               !deadline.hasExpired()) {
            port.waitForReadyRead(20);
            got += port.readAll().toStdString();
        }
        return got;
    }

    // Takes single bytes up to the newline and leaves the rest in the port's buffer for the next
    // call, unlike readUntilEndsWith(), which consumes everything. On timeout it returns what has
    // come so far, perhaps nothing.
    std::string readLine() {
        std::string got;
        QDeadlineTimer deadline(kDeadlineMs);
        while (got.find("\r\n") == std::string::npos && !deadline.hasExpired()) {
            // waitForReadyRead() waits for new data even if some is already buffered, so it is
            // called only when the buffer is empty.
            if (!port.bytesAvailable()) port.waitForReadyRead(20);
            char c = 0;
            while (port.getChar(&c)) {
                got.push_back(c);
                if (c == '\n') break;
            }
        }
        return got;
    }

    // Opens the file anew on each call, so it can be polled while grblsim is writing. A file that
    // is not there yet gives an empty list, the same as an empty file.
    std::vector<std::string> logLines() {
        QFile f(logFile);
        if (!f.open(QIODevice::ReadOnly)) return {};
        std::vector<std::string> lines;
        for (const QByteArray& l : f.readAll().split('\n')) lines.push_back(l.toStdString());
        // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last newline; that piece
        // is not a line.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }

    // NormalExit means the process returned by itself and was not killed by a signal. Call this
    // once per process: waitForFinished() returns false for one already known to be finished.
    bool waitForExit() {
        return proc.waitForFinished(kDeadlineMs) && proc.exitStatus() == QProcess::NormalExit;
    }

    // Declared first and so destroyed last: the port and the process are gone before the directory
    // is deleted with its contents.
    QTemporaryDir dir;
    QString link;
    QString logFile;
    QProcess proc;
    QSerialPort port;
};

TEST_F(SimPty, ServesASessionLikeAMachine) {
    launch({});
    openPort();
    // Whether or not the power-on banner is still waiting in the terminal, the
    // last thing before the answer to $X is the banner of our reset.
    write("\x18$X\n");
    const std::string start = readUntilEndsWith(kBanner + "ok\r\n");
    // Guards the substr() below: with a shorter text the unsigned subtraction would wrap around
    // and substr() would throw. The 4 is the length of "ok\r\n".
    ASSERT_GE(start.size(), kBanner.size() + 4);
    EXPECT_EQ(start.substr(start.size() - kBanner.size() - 4), kBanner + "ok\r\n");

    // Three words on one line still get a single "ok". The read above has emptied the port, so
    // readLine() sees this answer and nothing older.
    write("G21F200M5\n");
    EXPECT_EQ(readLine(), "ok\r\n");
    write("G0X2Y1\n");  // about 900 ms simulated, 90 ms real at --speed 10
    EXPECT_EQ(readLine(), "ok\r\n");

    std::string status;
    int polls = 0;
    QDeadlineTimer deadline(kDeadlineMs);
    // rfind with position 0 tests whether the text starts with "<Idle". Each query is paired with
    // one readLine(), which keeps `polls` equal to the number of "[?]" entries expected in the
    // log.
    while (status.rfind("<Idle", 0) != 0 && !deadline.hasExpired()) {
        write("?");
        status = readLine();
        ++polls;
    }
    // The first report after the reset carries the work offset as well.
    EXPECT_TRUE(status == "<Idle|MPos:2.000,1.000,0.000|FS:0,0>\r\n" ||
                status == "<Idle|MPos:2.000,1.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n")
        << status;

    // The reset and the status query are single bytes without a line end; the log shows them in
    // brackets, in the order received. All polls come after the move was answered, so they stand
    // at the end.
    std::vector<std::string> expected = {"[RESET]", "$X", "G21F200M5", "G0X2Y1"};
    expected.insert(expected.end(), static_cast<std::size_t>(polls), "[?]");
    EXPECT_EQ(logLines(), expected);

    port.close();
    proc.terminate();
    EXPECT_TRUE(waitForExit());
    EXPECT_EQ(proc.exitCode(), 0);
    // exists() follows the link and is false for a dangling one too, so isSymLink() is needed to
    // show that the link itself is gone.
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// Closing the port must not end grblsim or its pseudo-terminal: the second round opens the same
// link and gets its answer from the same process, whose log then holds both lines.
TEST_F(SimPty, KeepsServingWhenThePortIsReopened) {
    launch({});
    for (int round = 0; round < 2; ++round) {
        openPort();
        write("$X\n");
        // Leftovers of an earlier session may come first; the answer ends it.
        EXPECT_TRUE(readUntilEndsWith("ok\r\n").ends_with("ok\r\n")) << "round " << round;
        port.close();
    }
    EXPECT_EQ(proc.state(), QProcess::Running);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"$X", "$X"}));
}

TEST_F(SimPty, ReplacesAStaleLink) {
    // The target "gone" is never created, so this is a dangling link, such as a killed simulator
    // would leave at the path.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), link));
    launch({});
    openPort();
    // The reset brings a banner whether or not the power-on one can still be read.
    write("\x18");
    EXPECT_TRUE(readUntilEndsWith(kBanner).ends_with(kBanner));
}

// --state-file lets a test watch the machine without speaking to it: the file
// follows the state and the position through a move.
TEST_F(SimPty, StateFileFollowsTheMachine) {
    const QString stateFile = dir.filePath("machine.state");
    // Real time: the move lasts 1.3 s, long enough to be seen under way.
    proc.start(QString::fromUtf8(GRBLSIM_PATH),
               {"--link", link, "--log", logFile, "--state-file", stateFile});
    ASSERT_TRUE(proc.waitForStarted(kDeadlineMs));
    // Returns an empty string while the file cannot be opened; the loops below take that as
    // "nothing yet".
    auto read = [&] {
        QFile f(stateFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    // Both waits, for the link and for the first state, share this one deadline.
    QDeadlineTimer started(kDeadlineMs);
    while (!QFileInfo(link).isSymLink() && !started.hasExpired()) proc.waitForReadyRead(20);
    openPort();
    while (read().empty() && !started.hasExpired()) QThread::msleep(5);
    EXPECT_EQ(read(), "Idle MPos:0.000,0.000,0.000\n");

    // From rest to rest at 10 mm/s², 4 mm take 2·sqrt(4/10) = 1.265 s. The peak is about 6.3 mm/s,
    // so the rapid rate of 500 mm/min (8.3 mm/s) is not reached.
    write("G0X4\n");
    std::vector<std::string> seen;
    QDeadlineTimer deadline(kDeadlineMs);
    while ((seen.empty() || seen.back() != "Idle MPos:4.000,0.000,0.000\n") &&
           !deadline.hasExpired()) {
        const std::string now = read();
        // Only changes are kept, so polling faster than the file is written adds no duplicates,
        // and the list reads as the course of the move.
        if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
        QThread::msleep(5);
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), "Idle MPos:4.000,0.000,0.000\n");
    // On the way: running, somewhere between the two ends.
    const std::string& underWay = seen[seen.size() / 2];
    EXPECT_EQ(underWay.rfind("Run MPos:", 0), 0u) << underWay;
    // "Run MPos:" is 9 characters long, and stod() stops at the comma after the first number,
    // which leaves X.
    const double x = std::stod(underWay.substr(9));
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 4.0);
}

struct StartCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and made of
    // letters and digits.
    const char* name;
    QStringList args;
    // A hex escape takes in all hex digits that follow it: "\x18G" is the reset and a G, but
    // "\x18A" would be a different escape.
    std::string sent;
    // Only the end of the answer is compared, because the power-on banner may or may not come
    // before it.
    std::string answerTail;
};

// Googletest prints the parameter through this operator; without it a failure would show the
// struct as raw bytes. It has to be in the namespace of the struct to be found.
std::ostream& operator<<(std::ostream& os, const StartCase& c) {
    return os << c.name;
}

// SimPty already derives from Test, so only the parameter interface is added. TestWithParam would
// bring in a second Test base.
class StartOptions : public SimPty, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartOptions, ReachTheController) {
    launch(GetParam().args);
    openPort();
    write(GetParam().sent);
    const std::string got = readUntilEndsWith(GetParam().answerTail);
    EXPECT_TRUE(got.ends_with(GetParam().answerTail)) << got;
}

INSTANTIATE_TEST_SUITE_P(
    SimPty, StartOptions,
    ::testing::Values(
        StartCase{"Grbl09",
                  {"--grbl", "0.9"},
                  "\x18?",
                  "\r\nGrbl 0.9j ['$' for "
                  "help]\r\n<Idle,MPos:0.000,0.000,0.000,WPos:0.000,0.000,0.000>\r\n"},
        StartCase{"Locked",
                  {"--locked"},
                  "\x18G0X1\n",
                  kBanner + "[MSG:'$H'|'$X' to unlock]\r\nerror:9\r\n"},
        StartCase{"ErrorOnLine",
                  {"--error-on-line", "2", "--error-code", "33"},
                  "G21\nG21\nG21\n",
                  "ok\r\nerror:33\r\nok\r\n"},
        StartCase{"ReplyDelay", {"--reply-delay", "500"}, "\x18G21\n", kBanner + "ok\r\n"},
        // Line 2 goes unanswered, the controller starts afresh, line 3 is its first.
        StartCase{"RebootOnLine",
                  {"--reboot-on-line", "2"},
                  "G21\nG21\nG21\n",
                  "ok\r\n" + kBanner + "ok\r\n"},
        // Line 2 meets the alarm it raised, and so does every line until $X.
        StartCase{"AlarmOnLine",
                  {"--alarm-on-line", "2"},
                  "G21\nG21\nG21\n$X\nG21\n",
                  "ok\r\nALARM:1\r\nerror:9\r\nerror:9\r\n[MSG:Caution: Unlocked]\r\nok\r\nok\r\n"},
        // The query is answered while line 1 waits for its late answer, and
        // line 2's answer follows that one.
        StartCase{"LateLine",
                  {"--late-line", "1", "--late-ms", "10000"},
                  "G21\n?G21\n",
                  "<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\nok\r\nok\r\n"},
        StartCase{"NoiseOnLine",
                  {"--noise-on-line", "2", "--noise", "#!junk"},
                  "G21\nG21\n",
                  "ok\r\n#!junk\r\nok\r\n"},
        // Nothing after the alarm until the reset, which answers line 2.
        StartCase{"LimitOnLine",
                  {"--limit-on-line", "2", "--limit-alarm", "2"},
                  "G21\nG21\nG21\n?\x18",
                  "ok\r\nALARM:2\r\n[MSG:Reset to continue]\r\nok\r\n" + kBanner +
                      "[MSG:'$H'|'$X' to unlock]\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VanishCase {
    const char* name;
    QStringList args;
    // False means that grblsim ends by itself because of its arguments.
    bool bySignal;
};

std::ostream& operator<<(std::ostream& os, const VanishCase& c) {
    return os << c.name;
}

class Vanish : public SimPty, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(Vanish, ClosesThePortAndRemovesTheLink) {
    launch(GetParam().args);
    openPort();
    // Sent only once the port is open, so that the port is lost while in use.
    if (GetParam().bySignal) ::kill(static_cast<pid_t>(proc.processId()), SIGUSR1);
    // Waiting for the exit first means the link check below cannot run ahead of the clean-up.
    EXPECT_TRUE(waitForExit());
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // To the program this looks like a USB cable pulled out: the next read
    // fails (Qt reports a read error for a pty, a resource error for USB).
    QDeadlineTimer deadline(kDeadlineMs);
    // The port notices the hang-up only while it is being waited on, and the error then stays set.
    // If none comes, error() is still NoError at the deadline and the check below fails.
    while (port.error() == QSerialPort::NoError && !deadline.hasExpired())
        port.waitForReadyRead(20);
    EXPECT_TRUE(port.error() == QSerialPort::ReadError ||
                port.error() == QSerialPort::ResourceError)
        << "error " << port.error();
}

INSTANTIATE_TEST_SUITE_P(SimPty, Vanish,
                         ::testing::Values(VanishCase{"OnCommand", {}, true},
                                           VanishCase{
                                               "AfterTime", {"--vanish-after", "0.3"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
    const char* name;
    int signal;
    bool fault;  // the program dies of it, after removing the link
};

std::ostream& operator<<(std::ostream& os, const SignalCase& c) {
    return os << c.name;
}

class EndingSignals : public SimPty, public ::testing::WithParamInterface<SignalCase> {};

// A signal with `fault` false must end in an ordinary exit with code 0; for a fault signal only
// the removal of the link is checked.
TEST_P(EndingSignals, RemoveTheLink) {
    launch({});
    openPort();
    write("$X\n");
    // The answer shows that grblsim is serving before the signal is sent.
    ASSERT_TRUE(readUntilEndsWith("ok\r\n").ends_with("ok\r\n"));
    ::kill(static_cast<pid_t>(proc.processId()), GetParam().signal);
    // waitForExit() would not do here: it demands a normal exit, and a process that dies of
    // SIGSEGV or SIGABRT does not have one.
    ASSERT_TRUE(proc.waitForFinished(kDeadlineMs));
    if (!GetParam().fault) {
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0);
    }
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// SIGKILL could not be listed: it cannot be caught, so a process has no chance to remove anything.
// SIGUSR1 is the vanish command and is tested above.
INSTANTIATE_TEST_SUITE_P(
    SimPty, EndingSignals,
    ::testing::Values(SignalCase{"TERM", SIGTERM, false}, SignalCase{"INT", SIGINT, false},
                      SignalCase{"HUP", SIGHUP, false}, SignalCase{"QUIT", SIGQUIT, false},
                      SignalCase{"USR2", SIGUSR2, false}, SignalCase{"ALRM", SIGALRM, false},
                      SignalCase{"PIPE", SIGPIPE, false}, SignalCase{"XFSZ", SIGXFSZ, false},
                      SignalCase{"VTALRM", SIGVTALRM, false},
                      SignalCase{"RTMIN2", SIGRTMIN + 2, false}, SignalCase{"SEGV", SIGSEGV, true},
                      SignalCase{"ABRT", SIGABRT, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadOption {
    const char* name;
    QStringList args;
    // The text without the "grblsim: " in front and the hint at --help behind, which the test
    // adds.
    std::string message;
};

std::ostream& operator<<(std::ostream& os, const BadOption& c) {
    return os << c.name;
}

class RefusedNumbers : public SimPty, public ::testing::WithParamInterface<BadOption> {};

TEST_P(RefusedNumbers, AreNamedAndNothingStarts) {
    // Started directly, since launch() would wait for a link path that must not be printed here.
    proc.start(QString::fromUtf8(GRBLSIM_PATH), QStringList{"--link", link} + GetParam().args);
    ASSERT_TRUE(proc.waitForFinished(kDeadlineMs));
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 2);
    EXPECT_EQ(proc.readAllStandardError().toStdString(),
              "grblsim: " + GetParam().message + "\n(see grblsim --help)\n");
    // The link path on standard output tells a caller that the port is ready, so a refused start
    // has to leave it empty.
    EXPECT_EQ(proc.readAllStandardOutput().toStdString(), "");
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// 2147483647 is 2^31 - 1, the largest 32-bit signed number, and 2147483648 is the first one past
// it. "nan" has a case of its own because it compares false with any bound, so a test for "below
// the minimum or above the maximum" would let it pass. The messages repeat the argument as typed:
// 1e10, not 10000000000.
INSTANTIATE_TEST_SUITE_P(
    SimPty, RefusedNumbers,
    ::testing::Values(
        BadOption{"VanishFar",
                  {"--vanish-after", "1e10"},
                  "--vanish-after takes a number from 0 to 1000000, not 1e10"},
        BadOption{"VanishNegative",
                  {"--vanish-after", "-1"},
                  "--vanish-after takes a number from 0 to 1000000, not -1"},
        BadOption{"ErrorLineHuge",
                  {"--error-on-line", "1e300"},
                  "--error-on-line takes a whole number from 1 to 2147483647, not 1e300"},
        BadOption{"ErrorLineJustTooBig",
                  {"--error-on-line", "2147483648"},
                  "--error-on-line takes a whole number from 1 to 2147483647, not 2147483648"},
        BadOption{"ErrorLineFraction",
                  {"--error-on-line", "2.5"},
                  "--error-on-line takes a whole number from 1 to 2147483647, not 2.5"},
        BadOption{"ErrorLineZero",
                  {"--error-on-line", "0"},
                  "--error-on-line takes a whole number from 1 to 2147483647, not 0"},
        BadOption{"ErrorCode",
                  {"--error-code", "256"},
                  "--error-code takes a whole number from 1 to 255, not 256"},
        BadOption{"ReplyDelay",
                  {"--reply-delay", "1e300"},
                  "--reply-delay takes a number from 0 to 60000, not 1e300"},
        BadOption{"RapidZero", {"--rapid", "0"}, "--rapid takes a number from 1 to 100000, not 0"},
        BadOption{
            "RapidNan", {"--rapid", "nan"}, "--rapid takes a number from 1 to 100000, not nan"},
        BadOption{
            "AccelZero", {"--accel", "0"}, "--accel takes a number from 0.1 to 100000, not 0"},
        BadOption{
            "SpeedTiny", {"--speed", "1e-9"}, "--speed takes a number from 0.01 to 1000, not 1e-9"},
        BadOption{"SpeedInfinite",
                  {"--speed", "inf"},
                  "--speed takes a number from 0.01 to 1000, not inf"},
        BadOption{
            "SpeedText", {"--speed", "fast"}, "--speed takes a number from 0.01 to 1000, not fast"},
        BadOption{"RebootLineZero",
                  {"--reboot-on-line", "0"},
                  "--reboot-on-line takes a whole number from 1 to 2147483647, not 0"},
        BadOption{"LateMsTooLong",
                  {"--late-line", "1", "--late-ms", "3600001"},
                  "--late-ms takes a whole number from 0 to 3600000, not 3600001"},
        BadOption{"FreezeMsFraction",
                  {"--freeze-on-line", "1", "--freeze-ms", "0.5"},
                  "--freeze-ms takes a whole number from 0 to 3600000, not 0.5"},
        BadOption{"LateLineAlone", {"--late-line", "3"}, "--late-line and --late-ms go together"},
        BadOption{"FreezeMsAlone",
                  {"--freeze-ms", "100"},
                  "--freeze-on-line and --freeze-ms go together"},
        BadOption{"LimitAlarmZero",
                  {"--limit-on-line", "1", "--limit-alarm", "0"},
                  "--limit-alarm takes a whole number from 1 to 255, not 0"},
        BadOption{"Unknown", {"--colour", "red"}, "unknown option: --colour"}),
    [](const auto& info) { return std::string(info.param.name); });

// The top of every range is taken, and a far vanishing time really is far.
TEST_F(SimPty, LargestAllowedNumbersServe) {
    launch({"--vanish-after",   "1000000",    "--error-on-line",  "2147483647",
            "--error-code",     "255",        "--rapid",          "100000",
            "--reply-delay",    "0",          "--speed",          "1000",
            "--reboot-on-line", "2147483647", "--late-line",      "2147483647",
            "--late-ms",        "3600000",    "--freeze-on-line", "2147483647",
            "--freeze-ms",      "3600000",    "--accel",          "100000"});
    openPort();
    write("$X\nG0X100\n");
    EXPECT_TRUE(readUntilEndsWith("ok\r\nok\r\n").ends_with("ok\r\nok\r\n"));
    // Gives a vanishing time that came out too short 300 ms of real time to show itself.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) port.waitForReadyRead(20);
    EXPECT_EQ(proc.state(), QProcess::Running);
    // Vanishing removes the link, so a link still in place means grblsim has not vanished.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A controller busy with a long move, whose next line (a spindle start)
// waits for it: it takes 128 bytes of what follows and then stops reading,
// so the writer is held back instead of the simulator swallowing a flood.
TEST_F(SimPty, StopsReadingWhileItsReceiveBufferIsFull) {
    launch({});
    openPort();
    // 100 mm at 10 mm/min is ten minutes, one real minute at --speed 10, far longer than this test
    // runs. M3 stays unanswered until the move ends, so only one "ok" is due.
    write("G1X100F10\nM3S1000\n");  // ten minutes of simulated motion
    // The power-on banner may come first; the move's answer ends it.
    const std::string start = readUntilEndsWith("ok\r\n");
    ASSERT_TRUE(start == "ok\r\n" || start == kBanner + "ok\r\n") << start;
    std::string flood;
    // 40000 lines of 5 bytes make 200000 bytes, far more than the receive buffer takes.
    for (int i = 0; i < 40000; ++i) flood += "G0X1\n";
    // This only queues the bytes in the port object; the waits below push them out as far as the
    // other side accepts them.
    port.write(flood.data(), static_cast<qint64>(flood.size()));
    std::vector<std::string> expected = {"G1X100F10", "M3S1000"};
    // 25 · 5 + 3 = 128. The 26th line is cut after "G0X", and without its line end it is not
    // logged. The M3 line is logged on arrival, although it has yet to be carried out, and takes
    // up none of the 128 bytes.
    expected.insert(expected.end(), 25, "G0X1");  // 125 bytes and "G0X" fill the buffer
    QDeadlineTimer deadline(kDeadlineMs);
    while (logLines().size() < expected.size() && !deadline.hasExpired())
        port.waitForBytesWritten(20);
    // Keeps offering bytes after the expected lines are in, so that a simulator that went on
    // reading would log more of them and fail the comparison.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) port.waitForBytesWritten(20);
    EXPECT_EQ(logLines(), expected);
    EXPECT_GT(port.bytesToWrite(), 0);  // the writer is held back
    EXPECT_EQ(proc.state(), QProcess::Running);
}

}  // namespace
