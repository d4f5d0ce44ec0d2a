// grblsim: the simulated GRBL controller on a pseudo-terminal, in real time.
//
// The program opens the slave side like any USB serial port; we sit on the
// master side, feed what arrives to the simulator and write back what it
// answers, advancing simulated time with the wall clock.

#include "controller.h"
#include "serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const char* const kHelp =
    "Usage: grblsim --link PATH [options]\n"
    "\n"
    "Serves a simulated GRBL controller on a pseudo-terminal. PATH becomes a\n"
    "symbolic link to the terminal device; open it like a serial port\n"
    "(115200 8N1). The path is printed on stdout once the port is ready.\n"
    "\n"
    "Like the firmware, it takes at most 128 bytes into its receive buffer\n"
    "while a line waits for the machine; the rest stays in the terminal until\n"
    "there is room, so a writer that sends too much is held back.\n"
    "\n"
    "Options:\n"
    "  --link PATH            symbolic link to create (replaces a stale link)\n"
    "  --log FILE             append every received line to FILE; real-time\n"
    "                         bytes as [?] [!] [~] [RESET]\n"
    "  --grbl 0.9|1.1         firmware to imitate (default 1.1)\n"
    "  --rapid MM_PER_MIN     top rate of every axis (G0 runs at it, no feed\n"
    "                         is faster), 1 to 100000 (default 500)\n"
    "  --accel MM_PER_S2      acceleration of every axis, 0.1 to 100000\n"
    "                         (default 10)\n"
    "  --speed FACTOR         run simulated time FACTOR times faster, 0.01 to\n"
    "                         1000 (default 1)\n"
    "  --silent               never answer anything\n"
    "  --reply-delay MS       deliver every answer MS later, 0 to 60000\n"
    "                         (simulated time, so --speed shortens it too)\n"
    "  --locked               start in alarm lock (needs $X)\n"
    "  --error-on-line N      answer the Nth received line (counting every\n"
    "                         line, 1 to 2147483647) with an error instead of ok\n"
    "  --error-code CODE      the error that line gets, 1 to 255 (default 20)\n"
    "  --garbage TEXT         send TEXT right after the start banner\n"
    "  --reboot-on-line N     restart the controller as the Nth line arrives\n"
    "                         (counting every line, 1 to 2147483647), like a\n"
    "                         brown-out: that line and any line not yet\n"
    "                         answered get no answer, the start banner goes out\n"
    "                         again, the work offset, modal state and queued\n"
    "                         motion are gone and the position reads zero\n"
    "  --late-line N          answer the Nth received line (counting every\n"
    "                         line, 1 to 2147483647) late, by\n"
    "  --late-ms MS           MS (0 to 3600000, simulated time); the answers to\n"
    "                         the lines behind it follow it, status reports may\n"
    "                         come before it\n"
    "  --freeze-on-line N     from the arrival of the Nth line (counting every\n"
    "                         line, 1 to 2147483647), carry out nothing for\n"
    "  --freeze-ms MS         MS (0 to 3600000, simulated time): \"?\" reads Run\n"
    "                         where it stands and lines are answered while the\n"
    "                         planner has room; then go on as before\n"
    "  --noise-on-line N      send a line of stray bytes just before the Nth\n"
    "                         received line (counting every line, 1 to\n"
    "                         2147483647) is answered, as noise on the cable\n"
    "  --noise TEXT           those bytes (default D5 8A 1B 'q~' FF)\n"
    "  --limit-on-line N      trip a limit as the Nth line (counting every line,\n"
    "                         1 to 2147483647) arrives, as GRBL's hard limit:\n"
    "                         ALARM and [MSG:Reset to continue], then nothing\n"
    "                         read or answered until a reset, which answers\n"
    "                         that line ok, drops the rest, and stays locked\n"
    "  --limit-alarm CODE     the alarm's number, 1 to 255 (default 1)\n"
    "  --alarm-on-line N      raise ALARM:1 as the Nth line arrives (counting\n"
    "                         every line, 1 to 2147483647), like a hard limit\n"
    "                         switch: motion stops, that line and every later\n"
    "                         one get error:9 until $X\n"
    "  --vanish-after SECONDS close the port and remove the link after that\n"
    "                         many real seconds (0 to 1000000), then exit, like\n"
    "                         a machine unplugged (SIGUSR1 does it at any time)\n"
    "  --state-file FILE      keep FILE holding one line, \"<state> MPos:x,y,z\",\n"
    "                         rewritten whenever the state or the position\n"
    "                         changes (for watching the machine from outside)\n"
    "  --help                 this text\n"
    "\n"
    "Every signal that would end the program and can be caught (SIGTERM,\n"
    "SIGINT, SIGHUP, SIGQUIT, SIGUSR2, SIGALRM, SIGPIPE, ...) removes the link\n"
    "first.\n";

int g_signalPipe[2] = {-1, -1};

// What a signal handler needs to take the link away, in fixed storage filled
// in before the link is made.
char g_linkPath[4096];
char g_slaveName[256];
std::size_t g_slaveNameLength = 0;
volatile sig_atomic_t g_linkMade = 0;
struct sigaction g_previous[NSIG];

// Removes the link, but only while it still points at our terminal: another
// grblsim may have taken the path over. Safe inside a signal handler.
void removeOurLink() {
    if (!g_linkMade) return;
    char target[sizeof g_slaveName];
    const ssize_t len = readlink(g_linkPath, target, sizeof target);
    if (len == static_cast<ssize_t>(g_slaveNameLength) &&
        std::memcmp(target, g_slaveName, g_slaveNameLength) == 0)
        unlink(g_linkPath);
}

// Signals that end a program unless it catches them: each ends us the orderly
// way, through the main loop, which closes the port and removes the link.
const int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGPIPE,
    SIGALRM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals of a fault (or sent to look like one): the main loop may never run
// again, so the handler removes the link at once and lets the signal go on.
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

void onSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t r = write(g_signalPipe[1], &b, 1);
    errno = saved;
}

void onFault(int sig) {
    removeOurLink();
    struct sigaction previous = g_previous[sig];
    if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    sigaction(sig, &previous, nullptr);
    raise(sig);  // delivered with the old action once we return
}

void catchSignals() {
    struct sigaction sa {};
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = onSignal;
    for (const int sig : kEndingSignals) sigaction(sig, &sa, &g_previous[sig]);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, &g_previous[sig]);
    sa.sa_handler = onFault;
    for (const int sig : kFaultSignals) sigaction(sig, &sa, &g_previous[sig]);
}

// A numeric option and the values that make sense for it. Anything outside is
// refused before it can overflow a conversion or a clock.
struct NumberRange {
    std::string_view option;
    double min;
    double max;
    bool whole;
};

constexpr NumberRange kNumberRanges[] = {
    {"--rapid", 1, 100000, false},
    {"--accel", 0.1, 100000, false},
    {"--speed", 0.01, 1000, false},
    {"--reply-delay", 0, 60000, false},
    {"--error-on-line", 1, 2147483647, true},
    {"--error-code", 1, 255, true},
    {"--vanish-after", 0, 1000000, false},
    {"--reboot-on-line", 1, 2147483647, true},
    {"--late-line", 1, 2147483647, true},
    {"--late-ms", 0, 3600000, true},
    {"--freeze-on-line", 1, 2147483647, true},
    {"--freeze-ms", 0, 3600000, true},
    {"--noise-on-line", 1, 2147483647, true},
    {"--limit-on-line", 1, 2147483647, true},
    {"--limit-alarm", 1, 255, true},
    {"--alarm-on-line", 1, 2147483647, true},
};

// Options that only mean something together: the line and how long.
struct OptionPair {
    std::string_view line;
    std::string_view ms;
};
constexpr OptionPair kOptionPairs[] = {{"--late-line", "--late-ms"},
                                       {"--freeze-on-line", "--freeze-ms"}};

const NumberRange* numberRange(std::string_view option) {
    for (const auto& r : kNumberRanges)
        if (r.option == option) return &r;
    return nullptr;
}

bool parseNumber(std::string_view text, double& out) {
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(out);
}

std::string shortText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "grblsim: %s\n(see grblsim --help)\n", message.c_str());
    return 2;
}

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

bool writeAll(int fd, std::string& pending) {
    while (!pending.empty()) {
        const ssize_t n = write(fd, pending.data(), pending.size());
        if (n > 0) {
            pending.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// The machine as seen from outside, for whoever watches it without speaking
// the protocol (a test that must not disturb the program's own polls): one
// line "<state> MPos:x,y,z". It is written beside FILE and renamed over it,
// so a reader never sees half a line.
class StateFile {
  public:
    explicit StateFile(std::string path) : path_(std::move(path)), temp_(path_ + ".new") {}

    void update(const grblsim::Controller& sim) {
        const grblsim::Position p = sim.machinePos();
        char line[160];
        std::snprintf(line, sizeof line, "%s MPos:%.3f,%.3f,%.3f\n", sim.stateName().c_str(), p.x,
                      p.y, p.z);
        if (line == written_) return;
        std::FILE* f = std::fopen(temp_.c_str(), "w");
        if (!f) return;
        const bool ok = std::fputs(line, f) >= 0;
        if (std::fclose(f) == 0 && ok && std::rename(temp_.c_str(), path_.c_str()) == 0)
            written_ = line;
    }

    // While the machine moves its position changes all the time: look again
    // this often, rather than only when the next block ends.
    static constexpr double kMovingRefreshMs = 10;

  private:
    std::string path_;
    std::string temp_;
    std::string written_;
};

// What the command line asks for.
struct Settings {
    grblsim::Options options;
    std::string linkPath;
    std::string logPath;
    std::string statePath;
    double speed = 1;
    std::optional<double> vanishAfterS;
};

// Reads the command line into `out`. Returns the exit status when the program
// is to end at once (the help text, or a refused option), nothing otherwise.
std::optional<int> parseOptions(int argc, char** argv, Settings& out) {
    grblsim::Options& options = out.options;
    std::vector<std::string_view> given;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        given.push_back(arg);
        auto next = [&](std::string_view& value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        std::string_view value;
        double number = 0;
        const NumberRange* range = numberRange(arg);
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--silent") {
            options.silent = true;
        } else if (arg == "--locked") {
            options.startLocked = true;
        } else if (!next(value)) {
            return usageError("unknown option or missing value: " + std::string(arg));
        } else if (arg == "--link") {
            out.linkPath = value;
        } else if (arg == "--log") {
            out.logPath = value;
        } else if (arg == "--state-file") {
            out.statePath = value;
        } else if (arg == "--garbage") {
            options.garbageAtStart = value;
        } else if (arg == "--noise") {
            options.noise = value;
        } else if (arg == "--grbl") {
            if (value == "0.9")
                options.version = grblsim::Version::V09;
            else if (value == "1.1")
                options.version = grblsim::Version::V11;
            else
                return usageError("--grbl takes 0.9 or 1.1");
        } else if (!range) {
            return usageError("unknown option: " + std::string(arg));
        } else if (!parseNumber(value, number) || number < range->min || number > range->max ||
                   (range->whole && number != std::floor(number))) {
            return usageError(std::string(arg) + " takes " +
                              (range->whole ? "a whole number" : "a number") + " from " +
                              shortText(range->min) + " to " + shortText(range->max) + ", not " +
                              std::string(value));
        } else if (arg == "--rapid") {
            options.rapidMmPerMin = number;
        } else if (arg == "--accel") {
            options.accelMmPerS2 = number;
        } else if (arg == "--speed") {
            out.speed = number;
        } else if (arg == "--reply-delay") {
            options.replyDelayMs = static_cast<int>(std::lround(number));
        } else if (arg == "--error-on-line") {
            options.errorOnLine = static_cast<int>(number);
        } else if (arg == "--error-code") {
            options.errorCode = static_cast<int>(number);
        } else if (arg == "--reboot-on-line") {
            options.rebootOnLine = static_cast<int>(number);
        } else if (arg == "--late-line") {
            options.lateLine = static_cast<int>(number);
        } else if (arg == "--late-ms") {
            options.lateMs = static_cast<int>(number);
        } else if (arg == "--freeze-on-line") {
            options.freezeOnLine = static_cast<int>(number);
        } else if (arg == "--freeze-ms") {
            options.freezeMs = static_cast<int>(number);
        } else if (arg == "--noise-on-line") {
            options.noiseOnLine = static_cast<int>(number);
        } else if (arg == "--limit-on-line") {
            options.limitOnLine = static_cast<int>(number);
        } else if (arg == "--limit-alarm") {
            options.limitAlarm = static_cast<int>(number);
        } else if (arg == "--alarm-on-line") {
            options.alarmOnLine = static_cast<int>(number);
        } else {
            out.vanishAfterS = number;
        }
    }
    auto isGiven = [&](std::string_view option) {
        return std::find(given.begin(), given.end(), option) != given.end();
    };
    for (const auto& [line, ms] : kOptionPairs) {
        if (isGiven(line) != isGiven(ms))
            return usageError(std::string(line) + " and " + std::string(ms) + " go together");
    }
    if (out.linkPath.empty()) return usageError("--link PATH is required");
    return std::nullopt;
}

// Our two ends of the pseudo-terminal.
struct Terminal {
    int master = -1;
    int slave = -1;
};

// Creates the pseudo-terminal, raw at 115200, catches the signals and makes
// `linkPath` point at the terminal's device. False, said why on stderr, when
// any of it fails.
bool openTerminal(const std::string& linkPath, Terminal& t) {
    t.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0 || !ptsname(t.master)) {
        std::fprintf(stderr, "grblsim: cannot create a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return false;
    }
    const std::string slaveName = ptsname(t.master);
    // Our own handle on the slave keeps the terminal alive while the program
    // has the port closed; without it the master reports hang-up endlessly.
    t.slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (t.slave < 0) {
        std::fprintf(stderr, "grblsim: cannot open %s: %s\n", slaveName.c_str(),
                     std::strerror(errno));
        return false;
    }
    fcntl(t.slave, F_SETFD, FD_CLOEXEC);
    // Raw from the start: no echo, no line editing, before anyone opens it.
    termios tio{};
    tcgetattr(t.slave, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tcsetattr(t.slave, TCSANOW, &tio);
    setNonBlocking(t.master);

    // Signals are caught before the link exists, so no signal can leave it behind.
    if (pipe(g_signalPipe) != 0) {
        std::fprintf(stderr, "grblsim: cannot create a pipe: %s\n", std::strerror(errno));
        return false;
    }
    setNonBlocking(g_signalPipe[0]);
    setNonBlocking(g_signalPipe[1]);
    if (linkPath.size() >= sizeof g_linkPath || slaveName.size() >= sizeof g_slaveName) {
        std::fprintf(stderr, "grblsim: link path too long: %s\n", linkPath.c_str());
        return false;
    }
    std::memcpy(g_linkPath, linkPath.c_str(), linkPath.size() + 1);
    std::memcpy(g_slaveName, slaveName.data(), slaveName.size());
    g_slaveNameLength = slaveName.size();
    catchSignals();

    struct stat st {};
    if (lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "grblsim: %s exists and is not a link; not replacing it\n",
                         linkPath.c_str());
            return false;
        }
        unlink(linkPath.c_str());
    }
    if (symlink(slaveName.c_str(), linkPath.c_str()) != 0) {
        std::fprintf(stderr, "grblsim: cannot create link %s: %s\n", linkPath.c_str(),
                     std::strerror(errno));
        return false;
    }
    g_linkMade = 1;
    return true;
}

// Serves the simulated controller on the terminal's master side until a
// signal ends it or the machine vanishes; `logFile` (if any) gets every line
// received and is closed at the end. Returns the exit status.
int serve(const Settings& settings, const Terminal& t, std::FILE* logFile) {
    using Clock = std::chrono::steady_clock;
    grblsim::Controller sim(settings.options);
    // Bytes read from the terminal that the controller had no room for yet.
    // Once it holds a read's worth we stop reading: the rest stays in the
    // terminal and the writer is held back, as on a real USB-serial link.
    grblsim::SerialLine line(sim);
    constexpr std::size_t kHeldInput = 4096;
    // Answers the host has not taken yet. The firmware's main loop stalls on a
    // full transmit buffer and takes no more lines then; we stop reading.
    constexpr std::size_t kHeldOutput = 4096;
    std::optional<StateFile> stateFile;
    if (!settings.statePath.empty()) stateFile.emplace(settings.statePath);
    const double speed = settings.speed;
    std::string pending;
    auto last = Clock::now();
    const bool vanishes = settings.vanishAfterS.has_value();
    const Clock::time_point vanishAt =
        last + std::chrono::duration_cast<Clock::duration>(
                   std::chrono::duration<double>(settings.vanishAfterS.value_or(0)));

    auto catchUp = [&] {
        const auto now = Clock::now();
        sim.advance(std::chrono::duration<double, std::milli>(now - last).count() * speed);
        last = now;
    };

    int status = 0;
    bool running = true;
    while (running) {
        catchUp();
        line.deliver();  // the machine may have made room
        if (logFile) {
            for (const auto& entry : sim.log()) std::fprintf(logFile, "%s\n", entry.c_str());
            std::fflush(logFile);
        }
        sim.clearLog();  // a server may run for days of status polls
        if (stateFile) stateFile->update(sim);
        pending += sim.takeOutput();
        if (!writeAll(t.master, pending)) {
            std::fprintf(stderr, "grblsim: write failed: %s\n", std::strerror(errno));
            pending.clear();
        }
        if (vanishes && Clock::now() >= vanishAt) break;

        // Sleep until the simulator has something to do, or a byte arrives.
        double waitMs = 1000;
        const double simMs = sim.msUntilNextEvent();
        if (std::isfinite(simMs)) waitMs = std::clamp(std::ceil(simMs / speed), 1.0, 1000.0);
        if (stateFile && sim.queuedBlocks() > 0)
            waitMs = std::min(waitMs, StateFile::kMovingRefreshMs);
        if (vanishes) {
            const double leftMs =
                std::chrono::duration<double, std::milli>(vanishAt - Clock::now()).count();
            waitMs = std::clamp(std::ceil(leftMs), 0.0, waitMs);
        }
        const bool reading = line.waitingBytes() < kHeldInput && pending.size() < kHeldOutput;
        const short events =
            static_cast<short>((reading ? POLLIN : 0) | (pending.empty() ? 0 : POLLOUT));
        pollfd fds[2] = {{t.master, events, 0}, {g_signalPipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, static_cast<int>(waitMs));
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "grblsim: poll failed: %s\n", std::strerror(errno));
            status = 1;
            break;
        }
        if (fds[1].revents & POLLIN) {
            unsigned char sig = 0;
            while (read(g_signalPipe[0], &sig, 1) == 1) {
                running = false;  // SIGUSR1 vanishes, the others end: both close up the same way
            }
        }
        if (fds[0].revents & POLLIN) {
            char buf[kHeldInput];
            const ssize_t n = read(t.master, buf, kHeldInput - line.waitingBytes());
            if (n > 0) {
                catchUp();
                line.write(std::string_view(buf, static_cast<std::size_t>(n)));
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Should not happen while we hold the slave open; don't spin on it.
            usleep(10000);
        }
    }

    if (logFile) {
        for (const auto& entry : sim.log()) std::fprintf(logFile, "%s\n", entry.c_str());
        std::fclose(logFile);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (const std::optional<int> end = parseOptions(argc, argv, settings)) return *end;

    std::FILE* logFile = nullptr;
    if (!settings.logPath.empty()) {
        logFile = std::fopen(settings.logPath.c_str(), "a");
        if (!logFile) {
            std::fprintf(stderr, "grblsim: cannot open log %s: %s\n", settings.logPath.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    Terminal terminal;
    if (!openTerminal(settings.linkPath, terminal)) return 1;
    std::printf("%s\n", settings.linkPath.c_str());
    std::fflush(stdout);

    const int status = serve(settings, terminal, logFile);
    removeOurLink();
    close(terminal.slave);
    close(terminal.master);
    return status;
}
