#pragma once
// The real GRBL 1.1h firmware (grbl-sim, built for this computer from
// ../shared/firmware) behind its relay on a pseudo-terminal, and what its
// logs say the machine did. For the firmware test level (tests/firmware) and
// the benchmarks against the firmware (bench/): header only, Qt Core and the
// system, no test framework.
//
//   QString why;
//   const QString exe = qv::firmware::build(firmwareDir, buildDir + "/firmware", &why);
//   qv::firmware::Machine m;
//   m.start(exe, firmwareDir + "/relay.py", runDir, &why);   // m.link() is the port
//   ... the program talks to m.link() ...
//   m.steps().update();  m.steps().last().x ...  m.inject("\x18");
//   m.stop();
//
// firmwareDir is ../shared/firmware beside the source tree (CMake's
// QV_FIRMWARE_DIR; the tests' fixture firmware.build builds it into
// <build>/firmware, so that QV_FIRMWARE_EXE is there once CTest ran).
// Positions are in the machine's steps (250 per mm with GRBL's defaults),
// times on CLOCK_MONOTONIC in nanoseconds, the clock the relay and the
// firmware stamp their logs with (monotonicNs() reads it here).

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qv::firmware {

// GRBL's default $100-$102.
inline constexpr double kStepsPerMm = 250.0;

inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Builds the firmware with `firmwareDir`/build into `outDir` (a few seconds
// with gcc; at once when it is already built there). The simulator's path,
// or an empty text and the reason in `why`.
inline QString build(const QString& firmwareDir, const QString& outDir, QString* why) {
    const QString script = firmwareDir + QStringLiteral("/build");
    if (!QFileInfo(script).isExecutable()) {
        if (why) *why = QStringLiteral("no firmware build script at ") + script;
        return {};
    }
    QProcess p;
    p.start(script, {outDir});
    if (!p.waitForStarted(10000) || !p.waitForFinished(300000) || p.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("building the firmware failed: ") +
                   QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return {};
    }
    const QString exe = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().split('\n').last();
    if (!QFileInfo(exe).isExecutable()) {
        if (why) *why = QStringLiteral("the firmware build made no program: ") + exe;
        return {};
    }
    return exe;
}

// One line of steps.log: the machine's position at a block boundary ('B') or
// while it moves ('P', every 5 ms of machine time).
struct Sample {
    char kind = 'P';
    qint64 ns = 0;
    int x = 0, y = 0, z = 0;
};
// The spindle output ('S': 0 off, 1 clockwise, 2 counter-clockwise; PWM).
struct SpindleChange {
    qint64 ns = 0;
    int direction = 0;
    int pwm = 0;
};
// GRBL's state ('A'): 0 Idle, 1 Alarm, 8 Cycle, 16 Hold, 32 Jog, ...
struct StateChange {
    qint64 ns = 0;
    int state = 0;
};
inline constexpr int kStateIdle = 0;
inline constexpr int kStateAlarm = 1;

// A descent of Z and its way back up: from the first sample below `from`
// to the first at or above it again.
struct Dip {
    qint64 startNs = 0, bottomNs = 0, endNs = 0;
    Sample bottom;           // the deepest sample
    bool stillInXY = true;   // X and Y did not change while Z was below `from`
    bool ended = true;       // Z came back above `from`
};

// steps.log, read as it grows.
class StepsLog {
  public:
    StepsLog() = default;
    explicit StepsLog(QString path) : path_(std::move(path)) {}

    // Takes the lines written since the last call.
    void update() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return;
        if (!f.seek(offset_)) return;
        pending_ += f.readAll();
        offset_ = f.pos();
        qsizetype nl;
        while ((nl = pending_.indexOf('\n')) >= 0) {
            parse(pending_.left(nl));
            pending_.remove(0, nl + 1);
        }
    }

    const QVector<Sample>& samples() const { return samples_; }
    const QVector<SpindleChange>& spindle() const { return spindle_; }
    const QVector<StateChange>& states() const { return states_; }
    // The "# stats" line the firmware writes when it ends (lag, lost bytes).
    const QString& stats() const { return stats_; }

    // Where the machine stands now (its last sample), or at power-up.
    Sample last() const { return samples_.isEmpty() ? Sample{} : samples_.last(); }
    int state() const { return states_.isEmpty() ? kStateIdle : states_.last().state; }
    // The spindle's direction (0 off, 1 clockwise, 2 counter-clockwise) at `ns`.
    int spindleAt(qint64 ns) const {
        int d = 0;
        for (const SpindleChange& c : spindle_)
            if (c.ns <= ns) d = c.direction;
        return d;
    }

    // The position at `ns`, interpolated between the samples around it.
    Sample at(qint64 ns) const {
        if (samples_.isEmpty()) return {};
        auto it = std::upper_bound(samples_.begin(), samples_.end(), ns,
                                   [](qint64 t, const Sample& s) { return t < s.ns; });
        if (it == samples_.begin()) return samples_.first();
        if (it == samples_.end()) return samples_.last();
        const Sample& b = *it;
        const Sample& a = *(it - 1);
        const double k = b.ns == a.ns ? 0.0 : double(ns - a.ns) / double(b.ns - a.ns);
        Sample s{'P', ns, 0, 0, 0};
        s.x = int(std::lround(a.x + k * (b.x - a.x)));
        s.y = int(std::lround(a.y + k * (b.y - a.y)));
        s.z = int(std::lround(a.z + k * (b.z - a.z)));
        return s;
    }

    // Every time Z went down below `from` (steps) after `sinceNs`, having
    // been at or above it.
    QVector<Dip> dips(int from, qint64 sinceNs = 0) const {
        QVector<Dip> out;
        std::optional<Dip> cur;
        int x0 = 0, y0 = 0;  // where Z went below `from`
        bool above = false;  // only a descent from `from` or higher counts
        for (const Sample& s : samples_) {
            if (s.ns < sinceNs) continue;
            if (!above) {
                above = s.z >= from;
                continue;
            }
            if (s.z < from) {
                if (!cur) {
                    cur = Dip{};
                    cur->startNs = s.ns;
                    cur->bottom = s;
                    cur->bottomNs = s.ns;
                    x0 = s.x;
                    y0 = s.y;
                } else {
                    if (s.x != x0 || s.y != y0) cur->stillInXY = false;
                    if (s.z < cur->bottom.z) {
                        cur->bottom = s;
                        cur->bottomNs = s.ns;
                    }
                }
            } else if (cur) {
                cur->endNs = s.ns;
                out << *cur;
                cur.reset();
            }
        }
        if (cur) {
            cur->ended = false;
            out << *cur;
        }
        return out;
    }

  private:
    void parse(const QByteArray& line) {
        if (line.startsWith("# stats")) {
            stats_ = QString::fromLatin1(line);
            return;
        }
        const QList<QByteArray> f = line.split(' ');
        if (f.isEmpty() || f[0].size() != 1) return;
        const char kind = f[0][0];
        if ((kind == 'B' || kind == 'P') && f.size() >= 6)
            samples_ << Sample{kind, f[1].toLongLong(), f[3].toInt(), f[4].toInt(), f[5].toInt()};
        else if (kind == 'S' && f.size() >= 5)
            spindle_ << SpindleChange{f[1].toLongLong(), f[3].toInt(), f[4].toInt()};
        else if (kind == 'A' && f.size() >= 4)
            states_ << StateChange{f[1].toLongLong(), f[3].toInt()};
    }

    QString path_;
    qint64 offset_ = 0;
    QByteArray pending_;
    QVector<Sample> samples_;
    QVector<SpindleChange> spindle_;
    QVector<StateChange> states_;
    QString stats_;
};

// One chunk of wire.log: bytes from the host ('H'), from GRBL ('G') or
// injected by the relay ('R').
struct WireChunk {
    qint64 ns = 0;
    char from = 'H';
    QByteArray bytes;
};

inline QVector<WireChunk> readWire(const QString& path) {
    QVector<WireChunk> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> p = line.split(' ');
        if (p.size() != 3 || p[1].size() != 1) continue;
        out << WireChunk{p[0].toLongLong(), p[1][0], QByteArray::fromHex(p[2])};
    }
    return out;
}

// All bytes that went one way (`from`: 'H', 'G' or 'R') at or after `sinceNs`.
inline QByteArray wireBytes(const QVector<WireChunk>& wire, char from, qint64 sinceNs = 0) {
    QByteArray out;
    for (const WireChunk& c : wire)
        if (c.from == from && c.ns >= sinceNs) out += c.bytes;
    return out;
}

// The lines the host sent at or after `sinceNs`, each without its line end
// (CR, LF or both), empty lines left out;
// the real-time bytes (reset 0x18, status query '?', hold '!', resume '~')
// that come between lines are left out, except a reset, shown as "[RESET]".
inline QStringList hostLines(const QVector<WireChunk>& wire, qint64 sinceNs = 0) {
    QStringList out;
    QByteArray cur;
    for (const char c : wireBytes(wire, 'H', sinceNs)) {
        if (c == '\x18') {
            out << QStringLiteral("[RESET]");
        } else if (c == '?' || c == '!' || c == '~') {
            continue;
        } else if (c == '\n' || c == '\r') {  // the program ends its lines with CR
            if (!cur.isEmpty()) out << QString::fromLatin1(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// The relay with the firmware behind it, in a run folder of its own: its
// link, logs, injection FIFO and EEPROM live there, so that runs side by
// side (two builds' tests at once) share nothing.
class Machine {
  public:
    Machine() = default;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine() { stop(); }

    // Starts `relay` (relay.py) with the simulator `exe`; true once the
    // link exists and the firmware has begun its log. Else false and why.
    bool start(const QString& exe, const QString& relay, const QString& runDir, QString* why) {
        dir_ = runDir;
        QDir().mkpath(dir_);
        link_ = dir_ + QStringLiteral("/grbl-port");
        steps_ = StepsLog(dir_ + QStringLiteral("/steps.log"));
        relay_.setProcessChannelMode(QProcess::MergedChannels);
        // A test or benchmark killed on its time limit takes the relay, and
        // with it the firmware, along: none is left running on the computer.
        relay_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        relay_.setStandardOutputFile(dir_ + QStringLiteral("/relay.out"));
        relay_.start(QStringLiteral("python3"),
                     {relay, QStringLiteral("--sim"), exe, QStringLiteral("--dir"), dir_,
                      QStringLiteral("--link"), link_});
        if (!relay_.waitForStarted(10000)) {
            if (why) *why = QStringLiteral("python3 could not start the relay ") + relay;
            return false;
        }
        // The relay makes the link before the firmware runs: ready once the
        // firmware's power-on banner has passed the relay (a "G" line of its
        // wire log); a program that connects before that hears nothing.
        for (int i = 0; i < 1000; ++i) {
            if (QFileInfo(link_).isSymLink() && QFileInfo(dir_ + QStringLiteral("/steps.log")).size() > 0 &&
                bannerPassed())
                return true;
            if (relay_.state() == QProcess::NotRunning) break;
            QThread::msleep(10);
        }
        if (why) {
            QFile out(dir_ + QStringLiteral("/relay.out"));
            out.open(QIODevice::ReadOnly);
            *why = QStringLiteral("the relay did not bring up the firmware: ") +
                   QString::fromLocal8Bit(out.readAll()).trimmed();
        }
        stop();
        return false;
    }

    // Ends the relay, which ends the firmware (it then writes its stats line).
    void stop() {
        if (relay_.state() == QProcess::NotRunning) return;
        relay_.terminate();
        if (!relay_.waitForFinished(10000)) {
            relay_.kill();
            relay_.waitForFinished(5000);
        }
        steps_.update();
    }

    // Bytes that reach GRBL as if the host sent them (0x18 resets it).
    // Returns the moment they were handed to the relay.
    qint64 inject(const QByteArray& bytes) {
        const qint64 at = monotonicNs();
        const QByteArray fifo = (dir_ + QStringLiteral("/inject")).toLocal8Bit();
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
            (void)n;
            ::close(fd);
        }
        return at;
    }

    QString dir() const { return dir_; }
    QString link() const { return link_; }
    // The machine's log, brought up to date.
    StepsLog& steps() {
        steps_.update();
        return steps_;
    }
    QVector<WireChunk> wire() const { return readWire(dir_ + QStringLiteral("/wire.log")); }

  private:
    bool bannerPassed() const {
        QFile wire(dir_ + QStringLiteral("/wire.log"));
        return wire.open(QIODevice::ReadOnly) && wire.readAll().contains(" G ");
    }

    QString dir_, link_;
    QProcess relay_;
    StepsLog steps_;
};

}  // namespace qv::firmware
