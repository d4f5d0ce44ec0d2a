#include "machine/grbl_link.h"

#include <QStringList>
#include <optional>
#include <utility>

#include "machine/serial_port.h"

namespace qv {

namespace {
// A line is never judged before this wait: the answer of a controller with
// room in its planner is there by then.
constexpr int kAnswerWaitMs = 100;
// A line's answer comes at once while the planner has room and within the
// motion ahead of it when not (a spindle change waits for the machine); only a
// controller that has stopped talking takes longer than this.
constexpr int kAnswerLimitMs = 10000;
// GRBL answers "?" within a few milliseconds; a report later than this is
// taken as missing.
constexpr int kReportLimitMs = 500;
constexpr int kPositionPolls = 50;  // of 200 ms each: at least 10 s
constexpr int kIdlePolls = 300;     // of 100 ms each: at least 30 s
constexpr int kResetAttempts = 5;
// A controller that aborts a move on a reset sends its banner about 500 ms
// later (GRBL's reset routine); a standing one at once.
constexpr int kResetBannerMs = 1000;
// A machine busy for this long without its position changing is not getting
// anywhere; the operator should know long before the wait gives up.
constexpr int kNoProgressMs = 3000;

}  // namespace

GrblLink::GrblLink(SerialPort& port, Host host) : port_(port), host_(std::move(host)) {}

bool GrblLink::open(const QString& device) {
    port_.setDevice(device);
    port_.setFlowControlNone();
    openError_.clear();
    port_.open(&openError_);  // a failure shows as a port that is not open
    if (port_.active()) openError_.clear();
    return port_.active();
}

void GrblLink::close() {
    port_.close();
    forgetOwed();
    lines_.clear();
    holding_ = false;
}

// None of the lines owed an answer will get one now.
void GrblLink::forgetOwed() {
    for (const std::shared_ptr<Owed>& o : owed_) o->forgotten = true;
    owed_.clear();
}

bool GrblLink::isOpen() const {
    return port_.active();
}

QString GrblLink::device() const {
    return port_.device();
}

void GrblLink::setDevice(const QString& device) {
    port_.setDevice(device);
}

QString GrblLink::portNames() const {
    return port_.portNames();
}

bool GrblLink::ready() const {
    return (!host_.connected || host_.connected()) && port_.active();
}

bool GrblLink::stopped() const {
    return host_.stopped && host_.stopped();
}

void GrblLink::wait(int ms) {
    if (host_.wait) host_.wait(ms);
}

// The serial layer closes a port that failed under a write or a read; a
// machine still counted connected has then been lost.
void GrblLink::checkPort() {
    if (port_.active()) return;
    if (host_.connected && host_.connected() && host_.lost) host_.lost();
}

void GrblLink::write(const QByteArray& bytes) {
    if (bytes.contains(kSoftReset)) {
        ownReset_ = true;
        bannersAtReset_ = banners_;
        // The answer of a line sent before the reset may still be on its way;
        // it says nothing about whether the reset is over.
        for (const std::shared_ptr<Owed>& o : owed_) o->beforeReset = true;
    }
    port_.write(bytes);
    checkPort();
}

QString GrblLink::read() {
    return readSorted(false);
}

QString GrblLink::readSorted(bool quiet) {
    if (host_.connected && !host_.connected()) return QString();
    const QString received = QString::fromLatin1(port_.read());
    checkPort();
    lines_.add(received);
    quietRead_ = quiet;
    while (const std::optional<QString> line = lines_.next()) take(*line);
    quietRead_ = false;
    // The owner hears of alarms and restarts only once every line read is
    // sorted: what it does about them may run events, and other reads.
    std::vector<Event> events;
    events.swap(events_);
    for (const Event& e : events) {
        switch (e.type) {
            case Event::Type::Alarm:
                if (host_.alarmed) host_.alarmed(e.text);
                break;
            case Event::Type::Restart:
                if (host_.restarted) host_.restarted(e.text);
                break;
            case Event::Type::Said:
                if (host_.said) host_.said(e.text);
                break;
            case Event::Type::Noise:
                if (host_.noise) host_.noise(e.text);
                break;
        }
    }
    return received;
}

// One complete line from the controller, sorted once; what it is decides
// what becomes of it.
void GrblLink::take(const QString& text) {
    using Kind = GrblLine::Kind;
    const GrblLine line = sortLine(text);
    if (line.kind == Kind::Unknown) {
        // Stray bytes answer nothing: the line that waits goes on waiting
        // for its own answer, and they are no sign of the controller doing
        // something else first.
        if (!quietRead_) events_.push_back({Event::Type::Noise, text});
        return;
    }
    if (line.alarm) {
        ++alarms_;
        events_.push_back({Event::Type::Alarm, *line.alarm});
    }
    if (line.kind == Kind::StatusReport) {
        ++reports_;
        lastReportText_ = text;
        lastReport_ = line;
        if (line.state == QLatin1String("Idle")) ++idleReports_;
        return;
    }
    if (line.kind == Kind::Banner) {
        ++banners_;
        lastBanner_ = text;
        // A reset makes the controller forget every line it had not
        // answered: none of them will get its answer now.
        forgetOwed();
        if (!ownReset_) {
            events_.push_back({Event::Type::Restart, text});
        } else if (holding_ && !quietRead_) {
            // The silent controller has read our reset: it listens again.
            events_.push_back({Event::Type::Said, text});
        }
        holding_ = false;
        return;
    }
    // After a limit tripped GRBL takes nothing but a reset, which empties
    // its receive buffer: a line sent now would only wait out the answer
    // limit, and be lost, as are those sent since the alarm (the message
    // may come a moment after the alarm, when the next line is already out).
    if (line.kind == Kind::Message && text.contains(QLatin1String("Reset to continue"))) {
        holding_ = true;
        forgetOwed();
    }
    if (owed_.empty()) {
        // Nobody asked. A message is the controller's own word, shown as it
        // comes; an answer is one of a line given up on.
        if (line.kind == Kind::Message && !quietRead_)
            events_.push_back({Event::Type::Said, text});
        return;
    }
    Owed& oldest = *owed_.front();
    oldest.text += text + QLatin1String("\r\n");
    if (!oldest.first) oldest.first = line.kind;
    if (line.kind == Kind::Alarm) {
        // A limit switch or a soft limit: the controller answers nothing
        // until it is reset, which drops the lines behind the one it was
        // carrying out. None of them is waited for; the next "error:9" is
        // the next line's, not one of theirs.
        forgetOwed();
        return;
    }
    if (line.kind != Kind::Ok && line.kind != Kind::Error) return;
    // Our reset is over once the controller answers a line sent after it: a
    // banner from now on is one it sent by itself.
    if (!oldest.beforeReset) ownReset_ = false;
    oldest.verdict = line;
    owed_.pop_front();
}

GrblLink::Answer GrblLink::send(const QString& command) {
    if (!ready() || holding_) return {};
    // What came before the line goes out is no part of its answer: an alarm
    // read only after it would drop the line, a message would be taken for
    // the controller doing something else first.
    read();
    if (!ready() || holding_) return {};
    const int interrupts = interrupts_;
    const auto mine = std::make_shared<Owed>();
    owed_.push_back(mine);
    port_.write(command.toLatin1() + '\r');
    checkPort();
    // The limit is time that has passed, not steps counted: every step runs
    // over its 10 ms by what the operator's events take in it.
    const qint64 start = now();
    for (int waited = 0;; waited += 10) {
        if (waited == 0) {
            wait(kAnswerWaitMs);
            waited = kAnswerWaitMs;
        } else {
            wait(10);
        }
        read();
        const qint64 elapsed = host_.now ? now() - start : waited;
        if (mine->verdict || mine->forgotten || gone() || stopped() ||
            interrupts_ != interrupts || elapsed >= kAnswerLimitMs)
            break;
    }
    // Accepted: its "ok" is the first thing the controller said about it. A
    // message or an alarm before it is a controller that did something else
    // first, and the line is not taken as done.
    Answer answer{true, mine->text, mine->verdict.has_value(), false, mine->verdict};
    answer.accepted = answer.answered && mine->first == GrblLine::Kind::Ok;
    return answer;
}

bool GrblLink::queryStatus() {
    if (!ready()) return false;
    const int reports = reports_;
    port_.write(QByteArray(1, kStatusQuery));
    checkPort();
    for (int waited = 0; waited < kReportLimitMs; waited += 10) {
        wait(10);
        read();
        if (reports_ != reports) return true;
        if (gone() || stopped()) break;
    }
    return false;
}

QString GrblLink::streamStatus() {
    return queryStatus() ? lastReportText_ : QString();
}

std::optional<GrblLine> GrblLink::statusReport() {
    if (!queryStatus()) return std::nullopt;
    return lastReport_;
}

GrblLink::Poll GrblLink::pollUntilIdle(int waitMs, int limit) {
    const int interrupts = interrupts_;
    Poll poll;
    // Where the busy machine was last reported, and for how long since.
    std::optional<StatusPosition> stillAt;
    int stillMs = 0;
    bool toldNoProgress = false;
    bool idle = false;
    bool alarm = false;
    do {
        const int reports = reports_;
        const int idleReports = idleReports_;
        const int alarms = alarms_;
        port_.write(QByteArray(1, kStatusQuery));
        checkPort();
        wait(waitMs);
        poll.answer = read();
        ++poll.polls;
        poll.report = reports_ != reports ? std::optional<GrblLine>(lastReport_) : std::nullopt;
        idle = idleReports_ != idleReports;
        alarm = alarms_ != alarms;
        // Only a fresh report of a busy machine, in either report form, counts;
        // its place on all three axes: a plunge or a retract moves Z alone,
        // and a long one is progress all the same.
        const StatusPosition at = lastReport_.position;
        const bool busyReport = reports_ != reports && at.x && at.y &&
                                lastReport_.state != QLatin1String("Idle");
        if (busyReport && stillAt && *stillAt == at) {
            stillMs += waitMs;
        } else {
            stillAt = busyReport ? std::optional<StatusPosition>(at) : std::nullopt;
            stillMs = 0;
        }
        if (stillMs >= kNoProgressMs && !toldNoProgress && host_.noProgress) {
            toldNoProgress = true;
            host_.noProgress();
        }
    } while (!idle && poll.polls < limit && !stopped() && interrupts_ == interrupts && !gone() &&
             !alarm);
    // A controller in alarm never becomes idle, and a closed port never
    // answers: the machine was not seen to finish.
    if (gone())
        poll.end = PollEnd::LinkGone;
    else if (alarm)
        poll.end = PollEnd::Alarm;
    else if (poll.polls >= limit)
        poll.end = PollEnd::TimedOut;
    else if (idle)
        poll.end = PollEnd::Idle;
    return poll;
}

GrblLink::Poll GrblLink::waitIdle() {
    return pollUntilIdle(100, kIdlePolls);
}

StatusPosition GrblLink::machinePosition() {
    const Poll poll = pollUntilIdle(200, kPositionPolls);
    // The number of queries alone decides: at the limit nothing is read.
    if (poll.polls >= kPositionPolls) return {};
    return poll.report ? poll.report->position : StatusPosition{};
}

void GrblLink::resetUnanswered() {
    write(QByteArray(1, kSoftReset));
    // A reset makes the controller drop every line it holds.
    forgetOwed();
    holding_ = ready();
}

QString GrblLink::resetUntilBanner(bool resetSent) {
    ++resets_;
    QString answer;
    bool banner = false;
    if (resetSent) {
        // The banner may have been read already, by whatever ran meanwhile.
        for (int waited = 0; waited < kResetBannerMs && !gone(); waited += 10) {
            const int banners = banners_;
            const QString received = readSorted(true);  // logged whole by the owner, as below
            if (banners_ != banners) answer = received;
            banner = banners_ != bannersAtReset_;
            if (banner) break;
            wait(10);
        }
        if (banner && answer.isEmpty()) answer = lastBanner_;
        if (banner) return answer;
        if (gone()) return QString();
    }
    for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
        const int banners = banners_;
        write(QByteArray(1, kSoftReset));
        wait(100);
        // The owner logs the whole answer of each attempt or none of it:
        // the messages in it are not told of apart.
        answer = readSorted(true);
        banner = banners_ != banners;
        // A port closed meanwhile will never bring the banner.
        if (banner || gone()) break;
        wait(400);
    }
    return banner ? answer : QString();
}

}  // namespace qv
