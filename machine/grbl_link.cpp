#include "machine/grbl_link.h"

#include <optional>
#include <utility>

#include "machine/serial_port.h"

namespace qv {

namespace {
// The plain exchange reads once, this long after the line.
constexpr int kAnswerWaitMs = 100;
// A line's answer comes at once while the planner has room; only a machine
// that has stopped talking takes longer than this.
constexpr int kAnswerLimitMs = 10000;
// GRBL answers "?" within a few milliseconds; a report later than this is
// taken as missing.
constexpr int kReportLimitMs = 500;
constexpr int kPositionPolls = 50;  // of 200 ms each: at least 10 s
constexpr int kIdlePolls = 300;     // of 100 ms each: at least 30 s
constexpr int kResetAttempts = 5;
}  // namespace

GrblLink::GrblLink(SerialPort& port, Host host) : port_(port), host_(std::move(host)) {}

bool GrblLink::ready() const {
    return (!host_.connected || host_.connected()) && port_.active();
}

bool GrblLink::stopped() const {
    return host_.stopped && host_.stopped();
}

void GrblLink::wait(int ms) {
    if (host_.wait) host_.wait(ms);
}

void GrblLink::write(const QByteArray& bytes) {
    port_.write(bytes);
}

QString GrblLink::read() {
    if (host_.connected && !host_.connected()) return QString();
    QString answer = QString::fromLatin1(port_.read());
    if (const std::optional<QString> alarm = alarmIn(answer)) {
        ++alarms_;
        if (host_.alarmed) host_.alarmed(*alarm);
    }
    // Answers to lines sent before this read, still waiting below it, go to
    // them.
    for (PendingAnswer* pending : pendingAnswers_) {
        if (pending->answered) continue;
        const EarlierAnswer earlier = takeEarlierAnswer(answer);
        if (earlier.kind == EarlierAnswer::None) break;
        if (earlier.kind == EarlierAnswer::Reset) {
            for (PendingAnswer* p : pendingAnswers_) p->answered = true;
            break;
        }
        pending->text = earlier.line;
        pending->answered = true;
    }
    return answer;
}

GrblLink::Answer GrblLink::send(const QString& command) {
    if (!ready()) return {};
    port_.write(command.toLatin1() + '\r');
    PendingAnswer mine;
    pendingAnswers_.push_back(&mine);
    wait(kAnswerWaitMs);
    pendingAnswers_.pop_back();  // nested lines have come and gone by now
    const QString text = mine.text + read();
    return {true, text, answerAccepted(text)};
}

GrblLink::Answer GrblLink::sendAwaitAnswer(const QString& command) {
    if (!ready()) return {};
    const int resets = resets_;
    port_.write(command.toLatin1() + '\r');
    wait(kAnswerWaitMs);
    // Everything up to and including the line's "ok" or "error:", less the
    // status reports: they answer queries, not the line.
    QString text;
    bool answered = false;
    for (int waited = kAnswerWaitMs;; waited += 10) {
        streamLines_.add(read());
        while (!answered) {
            const std::optional<QString> line = streamLines_.next();
            if (!line) break;
            if (isStatusReport(*line)) continue;
            text += *line + QLatin1String("\r\n");
            answered = isLineAnswer(*line);
        }
        // A STOP resets the controller, which forgets the line unanswered.
        if (answered || gone() || stopped() || resets_ != resets || waited >= kAnswerLimitMs) break;
        wait(10);
    }
    return {true, text, answered && answerAccepted(text)};
}

QString GrblLink::streamStatus() {
    if (!ready()) return QString();
    port_.write(QByteArray(1, kStatusQuery));
    for (int waited = 0; waited < kReportLimitMs; waited += 10) {
        wait(10);
        streamLines_.add(read());
        // Other lines here are answers to lines already judged (given up on):
        // they can no longer be credited to anything.
        while (const std::optional<QString> line = streamLines_.next())
            if (isStatusReport(*line)) return *line;
        if (gone() || stopped()) break;
    }
    return QString();
}

GrblLink::Poll GrblLink::pollUntilIdle(int waitMs, int limit) {
    Poll poll;
    do {
        port_.write(QByteArray(1, kStatusQuery));
        wait(waitMs);
        poll.answer = read();
        ++poll.polls;
    } while (!poll.answer.contains(QLatin1String("Idle")) && poll.polls < limit && !stopped() &&
             !gone() && !alarmIn(poll.answer));
    // A controller in alarm never becomes idle, and a closed port never
    // answers: the machine was not seen to finish.
    if (gone())
        poll.end = PollEnd::LinkGone;
    else if (alarmIn(poll.answer))
        poll.end = PollEnd::Alarm;
    else if (poll.polls >= limit)
        poll.end = PollEnd::TimedOut;
    else if (poll.answer.contains(QLatin1String("Idle")))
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
    return parseStatusPosition(poll.answer);
}

QString GrblLink::resetUntilBanner() {
    ++resets_;
    QString answer;
    for (int attempt = 0; attempt < kResetAttempts; ++attempt) {
        port_.write(QByteArray(1, kSoftReset));
        wait(100);
        answer = read();
        // A port closed meanwhile will never bring the banner.
        if (answer.contains(QLatin1String("Grbl")) || gone()) break;
        wait(400);
    }
    return answer.contains(QLatin1String("Grbl")) ? answer : QString();
}

}  // namespace qv
