#include "controller.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace grblsim {

namespace {

// Error codes of GRBL 1.1 that this controller produces.
enum Err {
    kExpectedCommandLetter = 1,
    kBadNumberFormat = 2,
    kNegativeValue = 4,
    kSettingDisabled = 5,
    kAlarmLock = 9,
    kLineOverflow = 11,
    kUnsupportedCommand = 20,
    kModalGroupViolation = 21,
    kUndefinedFeedRate = 22,
    kCommandValueNotInteger = 23,
    kAxisCommandConflict = 24,
    kWordRepeated = 25,
    kNoAxisWords = 26,
    kInvalidLineNumber = 27,
    kValueWordMissing = 28,
    kG53InvalidMotionMode = 30,
    kAxisWordsExist = 31,
    kUnusedWords = 36,
};

// Numbers always print with a point and three decimals, whatever the locale
// of the process that hosts us (Qt programs switch to the user's locale).
std::string fixed(double v, int decimals) {
    std::array<char, 512> buf{};  // room for any double written out in full
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return "0";
    std::string text(buf.data(), res.ptr);
    // No "-0.000": a hair below zero reads as zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string triple(const Position& p) {
    return fixed(p.x, 3) + "," + fixed(p.y, 3) + "," + fixed(p.z, 3);
}

Position minus(const Position& a, const Position& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double& axis(Position& p, int i) {
    return i == 0 ? p.x : (i == 1 ? p.y : p.z);
}

double distance(const Position& a, const Position& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

struct Word {
    char letter;
    double value;
};

// Letter-number pairs, as the firmware reads them: an optional sign, digits
// with at most one decimal point, no exponent.
int splitWords(std::string_view line, std::vector<Word>& words) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char letter = line[i++];
        if (letter < 'A' || letter > 'Z') return kExpectedCommandLetter;
        bool negative = false;
        if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
            negative = line[i] == '-';
            ++i;
        }
        const std::size_t numStart = i;
        bool point = false;
        std::size_t digits = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c >= '0' && c <= '9') {
                ++digits;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
            ++i;
        }
        if (digits == 0) return kBadNumberFormat;
        std::string number(line.substr(numStart, i - numStart));
        if (number.front() == '.') number.insert(number.begin(), '0');
        if (number.back() == '.') number.pop_back();
        double value = 0;
        auto res = std::from_chars(number.data(), number.data() + number.size(), value,
                                   std::chars_format::fixed);
        if (res.ec != std::errc() || res.ptr != number.data() + number.size())
            return kBadNumberFormat;
        words.push_back({letter, negative ? -value : value});
    }
    return 0;
}

}  // namespace

// What one G-code line will do, worked out before anything is changed, so a
// line that has to wait for the planner can be looked at again later.
struct Controller::Plan {
    Modal modal;
    bool setG92 = false;
    Position g92;
    std::vector<Block> blocks;
    Position plannerEnd;
    bool needsSync = false;  // spindle commands wait until the machine stands still
};

Controller::Controller(Options o) : opt_(std::move(o)), silent_(opt_.silent) {
    if (!(opt_.rapidMmPerMin > 0)) opt_.rapidMmPerMin = 500;
    if (!(opt_.accelMmPerS2 > 0)) opt_.accelMmPerS2 = 10;
    if (opt_.replyDelayMs < 0) opt_.replyDelayMs = 0;
    if (opt_.lateMs < 0) opt_.lateMs = 0;
    // Stock settings of the firmware, with our rapid rate as the max rates.
    const std::string rapid = fixed(opt_.rapidMmPerMin, 3);
    const std::string accel = fixed(opt_.accelMmPerS2, 3);
    settings_ = {
        {0, "10"},      {1, "25"},        {2, "0"},         {3, "0"},         {4, "0"},
        {5, "0"},       {6, "0"},         {10, "1"},        {11, "0.010"},    {12, "0.002"},
        {13, "0"},      {20, "0"},        {21, "0"},        {22, "0"},        {23, "0"},
        {24, "25.000"}, {25, "500.000"},  {26, "250"},      {27, "1.000"},    {30, "1000"},
        {31, "0"},      {32, "0"},        {100, "250.000"}, {101, "250.000"}, {102, "250.000"},
        {110, rapid},   {111, rapid},     {112, rapid},     {120, accel},     {121, accel},
        {122, accel},   {130, "200.000"}, {131, "200.000"}, {132, "200.000"}};
    reply(banner());
    if (!opt_.garbageAtStart.empty()) reply(opt_.garbageAtStart);
    if (opt_.startLocked) {
        locked_ = true;
        reply(lockMessage());
    }
}

// --- output ---------------------------------------------------------------

void Controller::reply(std::string bytes) {
    if (collectingLateAnswer_) {
        lateAnswer_ += bytes;
        return;
    }
    if (silent_) return;
    schedule(now_ + opt_.replyDelayMs, std::move(bytes));
}

void Controller::schedule(double dueMs, std::string bytes) {
    // Keep the queue in delivery order; equal times keep their sending order.
    auto it = std::upper_bound(out_.begin(), out_.end(), dueMs,
                               [](double t, const Outgoing& o) { return t < o.dueMs; });
    out_.insert(it, Outgoing{dueMs, std::move(bytes)});
}

std::string Controller::takeOutput() {
    std::string result;
    while (!out_.empty() && out_.front().dueMs <= now_) {
        result += out_.front().bytes;
        out_.pop_front();
    }
    return result;
}

void Controller::injectOutput(std::string bytes) {
    schedule(now_, std::move(bytes));
}

void Controller::setSilent(bool silent) {
    silent_ = silent;
}

std::string Controller::banner() const {
    return opt_.version == Version::V11 ? "\r\nGrbl 1.1h ['$' for help]\r\n"
                                        : "\r\nGrbl 0.9j ['$' for help]\r\n";
}

std::string Controller::lockMessage() const {
    return opt_.version == Version::V11 ? "[MSG:'$H'|'$X' to unlock]\r\n"
                                        : "['$H'|'$X' to unlock]\r\n";
}

std::string Controller::errorLine(int code) const {
    if (opt_.version == Version::V11) return "error:" + std::to_string(code) + "\r\n";
    // 0.9 spoke in words; codes it had no text for were reported by number.
    const char* text = nullptr;
    switch (code) {
        case kExpectedCommandLetter:
            text = "Expected command letter";
            break;
        case kBadNumberFormat:
            text = "Bad number format";
            break;
        case 3:
            text = "Invalid statement";
            break;
        case kNegativeValue:
            text = "Value < 0";
            break;
        case kSettingDisabled:
            text = "Setting disabled";
            break;
        case kAlarmLock:
            text = "Alarm lock";
            break;
        case kLineOverflow:
            text = "Line overflow";
            break;
        case kUnsupportedCommand:
            text = "Unsupported command";
            break;
        case kModalGroupViolation:
            text = "Modal group violation";
            break;
        case kUndefinedFeedRate:
            text = "Undefined feed rate";
            break;
        default:
            return "error: Invalid gcode ID:" + std::to_string(code) + "\r\n";
    }
    return std::string("error: ") + text + "\r\n";
}

// --- input ----------------------------------------------------------------

// What the firmware keeps of a line: no spaces or control characters, no
// comments, upper case, and no more than its buffer holds.
void Controller::LineBuffer::add(char c) {
    if (raw.size() < kKeptRawBytes) raw.push_back(c);
    const auto u = static_cast<unsigned char>(c);
    if (inComment) return;
    if (inParens) {
        if (c == ')') inParens = false;
        return;
    }
    if (c == '(') {
        inParens = true;
        return;
    }
    if (c == ';') {
        inComment = true;
        return;
    }
    if (u <= ' ' || u >= 0x7f) return;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (cleaned.size() < kMaxLineLength)
        cleaned.push_back(c);
    else
        overflow = true;
}

std::size_t Controller::receive(std::string_view bytes) {
    std::size_t taken = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Real-time bytes are picked out as they arrive and never take room.
        // "?" only raises a flag; the report is built at the next point where
        // the firmware looks at its flags (another real-time byte, a line end,
        // the end of what has arrived), so two queries together get one report.
        switch (c) {
            case '?':
                log_.emplace_back("[?]");
                // Blocked by a critical alarm, the firmware builds no report.
                reportAsked_ = !blocked_;
                ++taken;
                continue;
            case '\x18':
                reportIfAsked();
                log_.emplace_back("[RESET]");
                softReset();
                ++taken;
                continue;
            case '!':
                reportIfAsked();
                log_.emplace_back("[!]");
                // A feed hold stops motion at once (the firmware ramps down
                // first; nothing here relies on that ramp); in alarm there is
                // nothing to hold.
                if (!locked_ && !resetting_) {
                    held_ = true;
                    motion_.halt();
                }
                ++taken;
                continue;
            case '~':
                reportIfAsked();
                log_.emplace_back("[~]");
                held_ = false;
                ++taken;
                continue;
            default:
                break;
        }
        // Extended ASCII never reaches the buffer (the firmware throws away
        // what it does not know); it only shows in the log.
        if (u > 0x7f) {
            partial_.add(c);
            ++taken;
            continue;
        }
        if (bufferedBytes() >= kRxBufferBytes) break;
        ++taken;
        if (c == '\r' || c == '\n') {
            reportIfAsked();
            log_.push_back(partial_.raw);
            const int number = ++lineCount_;
            if (number == opt_.rebootOnLine) {
                // The controller restarts as the line comes in: it never
                // reaches the parser, and what follows meets the new start.
                reboot();
                continue;
            }
            if (number == opt_.freezeOnLine) freeze(opt_.freezeMs);
            if (number == opt_.noiseOnLine) reply(opt_.noise + "\r\n");
            if (number == opt_.alarmOnLine) raiseAlarm(1);
            const std::size_t lineBytes = partial_.bytes + 1;
            lines_.push_back(Line{number, partial_.cleaned, partial_.overflow, lineBytes});
            lineBytes_ += lineBytes;
            partial_ = LineBuffer{};
            // The limit trips while the line is under way: it stays unanswered.
            if (number == opt_.limitOnLine) tripLimit(opt_.limitAlarm);
            processLines();  // answers go out in the order the bytes came
        } else {
            ++partial_.bytes;
            partial_.add(c);
        }
    }
    reportIfAsked();
    return taken;
}

// The firmware's main loop reads the buffer while it has nothing to wait for,
// so bytes only pile up behind a line that waits, during the reset routine,
// or while the main loop is held up in a line whose answer is late.
std::size_t Controller::bufferedBytes() const {
    if (resetting_ || answeringLate_ || blocked_) return lineBytes_ + partial_.bytes;
    if (lines_.empty()) return 0;
    return lineBytes_ - lines_.front().bytes + partial_.bytes;
}

// A late answer: the line is carried out as it comes, but the firmware's main
// loop is then held up in it (as in a slow write to its EEPROM) and sends its
// answer late. Lines are read one after the other, so no line behind it is
// even read before that answer has gone out: answers never overtake each
// other, and the lines behind it pile up in the receive buffer. Status
// queries are still answered meanwhile, so a report may come out before the
// late answer: the firmware picks "?" out of the stream in its receive
// interrupt and builds the report in the real-time checks its waits keep
// making.
void Controller::processLines() {
    // Strictly in order: a line waiting for the planner holds back all after
    // it, and so does a line whose answer is late.
    while (!resetting_ && !answeringLate_ && !blocked_ && !lines_.empty()) {
        const bool late = opt_.lateMs > 0 && lines_.front().number == opt_.lateLine;
        collectingLateAnswer_ = late;
        const bool handled = handleLine(lines_.front());
        collectingLateAnswer_ = false;
        if (!handled) return;
        lineBytes_ -= lines_.front().bytes;
        lines_.pop_front();
        if (late) {
            answeringLate_ = true;
            lateAnswerAtMs_ = now_ + opt_.lateMs;
        }
    }
}

void Controller::sendLateAnswer() {
    answeringLate_ = false;
    std::string answer = std::move(lateAnswer_);
    lateAnswer_.clear();
    reply(std::move(answer));
    processLines();
}

bool Controller::handleLine(const Line& line) {
    if (opt_.errorOnLine > 0 && line.number == opt_.errorOnLine) {
        reply(errorLine(opt_.errorCode));
        return true;
    }
    const std::string& cleaned = line.cleaned;
    if (line.overflow) {
        reply(errorLine(kLineOverflow));
        return true;
    }
    if (cleaned.empty()) {
        reply("ok\r\n");
        return true;
    }
    if (cleaned.front() == '$') {
        handleSystem(cleaned);
        return true;
    }
    if (locked_) {
        reply(errorLine(kAlarmLock));
        return true;
    }
    Plan plan;
    if (const int err = planLine(cleaned, plan)) {
        reply(errorLine(err));
        return true;
    }
    if (plan.needsSync && !motion_.empty()) return false;
    if (!plan.blocks.empty() && motion_.size() + plan.blocks.size() > kPlannerSlots) return false;

    modal_ = plan.modal;
    if (plan.setG92) {
        g92_ = plan.g92;
        wcoPending_ = true;
    }
    const MotionLimits now = limits();
    for (auto& b : plan.blocks) motion_.push(b, now);
    plannerPos_ = plan.plannerEnd;
    reply("ok\r\n");
    return true;
}

void Controller::handleSystem(const std::string& cmd) {
    const bool v11 = opt_.version == Version::V11;
    if (cmd == "$X") {
        if (locked_) {
            locked_ = false;
            reply(v11 ? "[MSG:Caution: Unlocked]\r\n" : "[Caution: Unlocked]\r\n");
        }
        reply("ok\r\n");
    } else if (cmd == "$H") {
        // Homing switches are rare on these machines; stock settings disable it.
        reply(errorLine(kSettingDisabled));
    } else if (cmd == "$G") {
        std::string s = v11 ? "[GC:" : "[";
        s += "G" + std::to_string(modal_.motion) + " G54 G17 " + (modal_.inches ? "G20" : "G21") +
             " " + (modal_.incremental ? "G91" : "G90") + " G94 M" +
             std::to_string(modal_.spindle) + " M9 T0 F" +
             fixed(modal_.inches ? modal_.feedMmPerMin / 25.4 : modal_.feedMmPerMin, 0) + " S" +
             fixed(modal_.s, 0) + "]\r\n";
        reply(s);
        reply("ok\r\n");
    } else if (cmd == "$I") {
        reply(v11 ? "[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\n" : "[0.9j.20160726:]\r\n");
        reply("ok\r\n");
    } else if (cmd == "$$") {
        std::string s;
        for (const auto& [number, value] : settings_)
            s += "$" + std::to_string(number) + "=" + value + "\r\n";
        reply(s);
        reply("ok\r\n");
    } else if (cmd == "$#") {
        std::string s;
        for (const char* name : {"G54", "G55", "G56", "G57", "G58", "G59", "G28", "G30"})
            s += std::string("[") + name + ":0.000,0.000,0.000]\r\n";
        s += "[G92:" + triple(g92_) + "]\r\n[TLO:0.000]\r\n";
        s += v11 ? "[PRB:0.000,0.000,0.000:0]\r\n" : "[PRB:0.000,0.000,0.000]\r\n";
        reply(s);
        reply("ok\r\n");
    } else if (cmd.size() > 1 && cmd[1] >= '0' && cmd[1] <= '9') {
        reply(writeSetting(cmd));
    } else if (cmd == "$" && v11) {
        reply("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]\r\n");
        reply("ok\r\n");
    } else {
        reply("ok\r\n");
    }
}

// "$N=V": stored for "$$"; the rates ($110-$112), accelerations ($120-$122)
// and junction deviation ($11) shape the moves queued from then on.
std::string Controller::writeSetting(const std::string& cmd) {
    const auto eq = cmd.find('=');
    int number = -1;
    double value = 0;
    if (eq == std::string::npos) return errorLine(3);
    auto n = std::from_chars(cmd.data() + 1, cmd.data() + eq, number);
    if (n.ec != std::errc() || n.ptr != cmd.data() + eq) return errorLine(3);
    auto v = std::from_chars(cmd.data() + eq + 1, cmd.data() + cmd.size(), value,
                             std::chars_format::fixed);
    if (v.ec != std::errc() || v.ptr != cmd.data() + cmd.size() || eq + 1 == cmd.size())
        return errorLine(kBadNumberFormat);
    if (value < 0) return errorLine(kNegativeValue);
    auto it = std::find_if(settings_.begin(), settings_.end(),
                           [&](const auto& kv) { return kv.first == number; });
    if (it == settings_.end()) return errorLine(3);
    const bool integer = it->second.find('.') == std::string::npos;
    it->second = fixed(value, integer ? 0 : 3);
    return "ok\r\n";
}

// A G-code line as the firmware's parser holds it once the words are
// collected: the modal state it leads to, its value words, and what its axis
// words are for.
struct Controller::ParsedLine {
    enum AxisCommand { kNone, kMotion, kNonModal };
    enum NonModal { kNoNonModal, kDwell, kAbsoluteOverride, kSetOffset, kClearOffset };

    explicit ParsedLine(const Modal& from) : m(from) {}

    Modal m;
    unsigned groups = 0;  // modal groups used, one bit per group
    unsigned seen = 0;    // value words, one bit per letter
    std::array<double, 26> value{};
    AxisCommand axisCommand = kNone;
    NonModal nonModal = kNoNonModal;

    bool has(char c) const { return (seen & (1u << (c - 'A'))) != 0; }
    double val(char c) const { return value[static_cast<std::size_t>(c - 'A')]; }
    bool axisWords() const { return has('X') || has('Y') || has('Z'); }
    double unit() const { return m.inches ? 25.4 : 1.0; }

    // A G or M word: its modal group, at most one word of each per line.
    int readCommand(const Word& w) {
        const double intPart = std::trunc(w.value);
        const int mantissa = static_cast<int>(std::lround(100 * (w.value - intPart)));
        if (intPart < 0 || intPart > 1000) return kUnsupportedCommand;
        const int code = static_cast<int>(intPart);
        int group = -1;
        if (w.letter == 'M') {
            if (mantissa != 0) return kCommandValueNotInteger;
            if (code != 3 && code != 4 && code != 5) return kUnsupportedCommand;
            group = 20;
            m.spindle = code;
        } else {
            if (const int err = readG(code, mantissa, group)) return err;
        }
        if (groups & (1u << group)) return kModalGroupViolation;
        groups |= 1u << group;
        return 0;
    }

    int readG(int code, int mantissa, int& group) {
        switch (code) {
            case 0:
            case 1:
                if (axisCommand != kNone) return kAxisCommandConflict;
                axisCommand = kMotion;
                [[fallthrough]];
            case 80:
                group = 1;
                m.motion = code;
                break;
            case 4:
                group = 0;
                nonModal = kDwell;
                break;
            case 53:
                group = 0;
                nonModal = kAbsoluteOverride;
                break;
            case 92:
                group = 0;
                if (mantissa == 0) {
                    if (axisCommand != kNone) return kAxisCommandConflict;
                    axisCommand = kNonModal;
                    nonModal = kSetOffset;
                } else if (mantissa == 10) {
                    nonModal = kClearOffset;
                } else {
                    return kUnsupportedCommand;
                }
                break;
            case 17:
                group = 2;
                break;
            case 90:
            case 91:
                group = 3;
                m.incremental = code == 91;
                break;
            case 94:
                group = 5;
                break;
            case 20:
            case 21:
                group = 6;
                m.inches = code == 20;
                break;
            case 54:
                group = 12;
                break;
            default:
                return kUnsupportedCommand;
        }
        if (mantissa != 0 && code != 92) return kCommandValueNotInteger;
        return 0;
    }

    // A value word: each letter once per line, only X, Y and Z negative.
    int readValue(const Word& w) {
        switch (w.letter) {
            case 'F':
            case 'N':
            case 'P':
            case 'S':
            case 'X':
            case 'Y':
            case 'Z':
                break;
            default:
                return kUnsupportedCommand;
        }
        const unsigned bit = 1u << (w.letter - 'A');
        if (seen & bit) return kWordRepeated;
        if (w.value < 0 && w.letter != 'X' && w.letter != 'Y' && w.letter != 'Z')
            return kNegativeValue;
        seen |= bit;
        value[static_cast<std::size_t>(w.letter - 'A')] = w.value;
        return 0;
    }

    // The checks after collecting, in the firmware's order; F and S become
    // modal on the way.
    int check() {
        if (has('N') && val('N') > 9999999) return kInvalidLineNumber;
        if (has('F')) m.feedMmPerMin = val('F') * unit();
        if (has('S')) m.s = val('S');
        if (nonModal == kDwell && !has('P')) return kValueWordMissing;
        if (has('P') && nonModal != kDwell) return kUnusedWords;
        if (nonModal == kSetOffset && !axisWords()) return kNoAxisWords;
        if (nonModal == kAbsoluteOverride && m.motion != 0 && m.motion != 1)
            return kG53InvalidMotionMode;
        // Axis words alone move in the modal motion mode.
        if (axisWords() && axisCommand == kNone) axisCommand = kMotion;
        if (axisCommand == kMotion) {
            if (m.motion == 80 && axisWords()) return kAxisWordsExist;
            if (m.motion == 1 && m.feedMmPerMin <= 0) return kUndefinedFeedRate;
        }
        return 0;
    }
};

// Reads one cleaned G-code line the way the firmware's parser does: collect
// the words, check them, then work out the new modal state and the motion.
int Controller::planLine(const std::string& cleaned, Plan& plan) const {
    std::vector<Word> words;
    if (const int err = splitWords(cleaned, words)) return err;
    ParsedLine line(modal_);
    for (const Word& w : words) {
        const bool command = w.letter == 'G' || w.letter == 'M';
        if (const int err = command ? line.readCommand(w) : line.readValue(w)) return err;
    }
    if (const int err = line.check()) return err;

    plan.modal = line.m;
    plan.plannerEnd = plannerPos_;
    // The spindle must not start, stop or change speed under a moving tool: a
    // new spindle state (M3/M4/M5), and a new S while it turns, waits for the
    // queued motion to end. Repeating the state it already has changes nothing
    // and is taken at once, as on the firmware.
    const bool spindleRuns = modal_.spindle != 5;
    plan.needsSync =
        line.m.spindle != modal_.spindle || (spindleRuns && line.has('S') && line.m.s != modal_.s);

    if (line.nonModal == ParsedLine::kDwell && line.val('P') > 0) {
        Block b;
        b.dwell = true;
        b.target = plannerPos_;
        b.dwellMs = line.val('P') * 1000.0;
        plan.blocks.push_back(b);
    }
    planMotion(line, plan);
    return 0;
}

// The work offset a line sets or clears, and the move its axis words make.
void Controller::planMotion(const ParsedLine& line, Plan& plan) const {
    const double unit = line.unit();
    plan.g92 = g92_;
    const char letters[3] = {'X', 'Y', 'Z'};
    if (line.nonModal == ParsedLine::kSetOffset) {
        // The offset makes the planner position (where queued motion ends)
        // read as the given value; G91 does not apply to it.
        plan.setG92 = true;
        Position end = plannerPos_;
        for (int i = 0; i < 3; ++i)
            if (line.has(letters[i]))
                axis(plan.g92, i) = axis(end, i) - line.val(letters[i]) * unit;
        return;
    }
    if (line.nonModal == ParsedLine::kClearOffset) {
        plan.setG92 = true;
        plan.g92 = Position{};
    }
    if (line.axisCommand != ParsedLine::kMotion || !line.axisWords()) return;

    Position target = plannerPos_;
    Position start = plannerPos_;
    for (int i = 0; i < 3; ++i) {
        if (!line.has(letters[i])) continue;
        const double v = line.val(letters[i]) * unit;
        if (line.nonModal == ParsedLine::kAbsoluteOverride)
            axis(target, i) = v;
        else if (line.m.incremental)
            axis(target, i) = axis(start, i) + v;
        else
            axis(target, i) = v + axis(plan.g92, i);
    }
    plan.plannerEnd = target;
    const double dist = distance(start, target);
    if (dist > 1e-9) {  // the planner drops moves that go nowhere
        Block b;
        b.target = target;
        b.rapid = line.m.motion == 0;  // G0 runs at the machine's rate whatever F says
        b.rateMmPerMin = line.m.feedMmPerMin;
        plan.blocks.push_back(b);
    }
}

// --- real-time commands ---------------------------------------------------

void Controller::softReset() {
    if (resetting_) return;  // already on its way through the reset routine
    if (blocked_) {
        // The reset ends the critical alarm's wait inside the line that
        // tripped it, and the firmware's main loop still reports that line
        // done before it restarts.
        blocked_ = false;
        if (!lines_.empty()) reply("ok\r\n");
    }
    // The reset breaks off the line the main loop was held up in: its late
    // answer never goes out.
    answeringLate_ = false;
    lateAnswer_.clear();
    const bool moving = motion_.frontIsMove() && !held_;
    // The steppers stop where they are; the firmware keeps that position.
    motion_.stopHere();
    plannerPos_ = motion_.position();
    partial_ = LineBuffer{};
    lines_.clear();
    lineBytes_ = 0;
    held_ = false;
    modal_ = Modal{};
    g92_ = Position{};
    wcoPending_ = true;
    if (moving) {
        // Steps may have been lost: the position can no longer be trusted.
        locked_ = true;
        resetting_ = true;
        resetDoneAtMs_ = now_ + kAlarmResetMs;
        reply(opt_.version == Version::V11 ? "ALARM:3\r\n" : "ALARM: Abort during cycle\r\n");
        return;
    }
    reply(banner());
    if (locked_) reply(lockMessage());
}

void Controller::finishAlarmReset() {
    resetting_ = false;
    // Whatever arrived during the reset routine is gone with the input buffer.
    partial_ = LineBuffer{};
    lines_.clear();
    lineBytes_ = 0;
    reply(banner());
    reply(lockMessage());
}

void Controller::reportIfAsked() {
    if (!reportAsked_) return;
    reportAsked_ = false;
    statusReport();
}

void Controller::statusReport() {
    const std::string state = stateName();
    const Position mpos = machinePos();
    std::string s = "<" + state;
    if (opt_.version == Version::V11) {
        double feed = 0;
        // The speed the machine moves at this moment, as GRBL reports it.
        if (state == "Run") feed = motion_.speedMmPerS() * 60.0;
        // $10=0 asks for work positions instead of machine positions.
        const auto mask = std::find_if(settings_.begin(), settings_.end(),
                                       [](const auto& kv) { return kv.first == 10; });
        const bool machine = mask == settings_.end() || (std::atoi(mask->second.c_str()) & 1);
        s += (machine ? "|MPos:" + triple(mpos) : "|WPos:" + triple(minus(mpos, g92_))) +
             "|FS:" + fixed(feed, 0) + "," + fixed(spindleSpeed(), 0);
        if (wcoPending_ && !silent_) {
            s += "|WCO:" + triple(g92_);
            wcoPending_ = false;
        }
    } else {
        s += ",MPos:" + triple(mpos) + ",WPos:" + triple(minus(mpos, g92_));
    }
    s += ">\r\n";
    reply(std::move(s));
}

// --- time -----------------------------------------------------------------

bool Controller::motionRuns() const {
    return !resetting_ && !motion_.empty() && !held_ && !stalled_ && !frozen_;
}

void Controller::advance(double ms) {
    if (!(ms > 0) || !std::isfinite(ms)) return;  // "forever" is not a time to run to
    constexpr double kNever = std::numeric_limits<double>::infinity();
    double remaining = ms;
    while (remaining > 0) {
        // Step to the next moment something happens, or to the end; whatever
        // falls on that moment happens together.
        const bool running = motionRuns();
        const double blockLeft = running ? motion_.msUntilNextChange() : kNever;
        const double resetLeft = resetting_ ? std::max(0.0, resetDoneAtMs_ - now_) : kNever;
        const double thawLeft = frozen_ ? std::max(0.0, frozenUntilMs_ - now_) : kNever;
        const double answerLeft = answeringLate_ ? std::max(0.0, lateAnswerAtMs_ - now_) : kNever;
        const double step = std::min({remaining, blockLeft, resetLeft, thawLeft, answerLeft});
        now_ += step;
        remaining -= step;
        if (running) motion_.run(step);
        if (thawLeft <= step) frozen_ = false;
        if (running && motion_.frontJustEnded()) processLines();
        if (resetLeft <= step) {
            now_ = std::max(now_, resetDoneAtMs_);
            finishAlarmReset();
            processLines();
        }
        if (answerLeft <= step) {
            now_ = std::max(now_, lateAnswerAtMs_);
            sendLateAnswer();
        }
    }
}

double Controller::nowMs() const {
    return now_;
}

double Controller::msUntilNextEvent() const {
    double next = msUntilMachineEvent();
    if (!out_.empty()) next = std::min(next, std::max(0.0, out_.front().dueMs - now_));
    return next;
}

double Controller::msUntilMachineEvent() const {
    double next = std::numeric_limits<double>::infinity();
    if (resetting_)
        next = std::max(0.0, resetDoneAtMs_ - now_);
    else if (motionRuns())
        next = motion_.msUntilNextChange();
    if (answeringLate_) next = std::min(next, std::max(0.0, lateAnswerAtMs_ - now_));
    // The motion a freeze holds up goes on when it lifts.
    if (frozen_ && !motion_.empty()) next = std::min(next, std::max(0.0, frozenUntilMs_ - now_));
    return next;
}

// --- faults on demand (tests) ---------------------------------------------

void Controller::raiseAlarm(int code) {
    // The steppers stop at once where they are; queued motion is gone.
    motion_.stopHere();
    plannerPos_ = motion_.position();
    held_ = false;
    locked_ = true;
    reply(opt_.version == Version::V11 ? "ALARM:" + std::to_string(code) + "\r\n"
                                       : std::string("ALARM: Hard limit\r\n"));
    processLines();  // lines waiting for the planner now meet the lock
}

void Controller::tripLimit(int code) {
    // As a real limit switch: the steppers stop at once where they are.
    motion_.stopHere();
    plannerPos_ = motion_.position();
    held_ = false;
    locked_ = true;
    blocked_ = true;
    reportAsked_ = false;
    const bool v11 = opt_.version == Version::V11;
    reply(v11 ? "ALARM:" + std::to_string(code) + "\r\n" : std::string("ALARM: Hard limit\r\n"));
    reply(v11 ? "[MSG:Reset to continue]\r\n" : "[Reset to continue]\r\n");
}

void Controller::setStalled(bool stalled) {
    if (stalled) motion_.halt();
    stalled_ = stalled;
}

void Controller::freeze(double ms) {
    if (!(ms > 0) || !std::isfinite(ms)) return;  // forever is what setStalled is for
    motion_.halt();
    const double until = now_ + ms;
    frozenUntilMs_ = frozen_ ? std::max(frozenUntilMs_, until) : until;
    frozen_ = true;
}

void Controller::reboot() {
    // The steppers lose power where they stand, and the firmware comes back
    // with an empty memory: its machine position starts at zero, whatever
    // the tool's real place.
    motion_.restart(Position{});
    plannerPos_ = Position{};
    partial_ = LineBuffer{};
    lines_.clear();
    lineBytes_ = 0;
    reportAsked_ = false;
    held_ = false;
    resetting_ = false;
    modal_ = Modal{};
    g92_ = Position{};
    wcoPending_ = true;
    blocked_ = false;
    stalled_ = false;
    frozen_ = false;
    answeringLate_ = false;
    lateAnswer_.clear();
    // Without homing switches there is nothing to lock for at power-on; a
    // controller that starts locked (homing on) does so again.
    locked_ = opt_.startLocked;
    reply(banner());
    if (locked_) reply(lockMessage());
}

// --- introspection --------------------------------------------------------

const std::vector<std::string>& Controller::log() const {
    return log_;
}

Position Controller::interpolated() const {
    return motion_.position();
}

double Controller::setting(int number) const {
    const auto it = std::find_if(settings_.begin(), settings_.end(),
                                 [&](const auto& kv) { return kv.first == number; });
    double value = 0;
    if (it != settings_.end())
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
    return value;
}

MotionLimits Controller::limits() const {
    MotionLimits l;
    for (int i = 0; i < 3; ++i) {
        const auto k = static_cast<std::size_t>(i);
        l.maxRateMmPerMin[k] = setting(110 + i);
        l.accelMmPerS2[k] = setting(120 + i);
    }
    l.junctionDeviationMm = setting(11);
    return l;
}

Position Controller::machinePos() const {
    return interpolated();
}

Position Controller::workPos() const {
    return minus(interpolated(), g92_);
}

std::string Controller::stateName() const {
    if (locked_ || resetting_) return "Alarm";
    if (held_) return opt_.version == Version::V11 ? "Hold:0" : "Hold";
    if (!motion_.empty()) return "Run";
    return "Idle";
}

bool Controller::spindleOn() const {
    return modal_.spindle != 5;
}

double Controller::spindleSpeed() const {
    return spindleOn() ? modal_.s : 0.0;
}

}  // namespace grblsim
