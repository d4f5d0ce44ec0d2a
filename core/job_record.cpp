#include "core/job_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/file_save.h"
#include "core/regular_file.h"
#include "core/text.h"

namespace qv {

namespace {

const QString kMagic = QStringLiteral("QUORVANDEL JOB RECORD 1");
const QString kAllHoles = QStringLiteral("(all holes)");
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
constexpr int kHeaderLines = 5;
constexpr int kMaxSizeLength = 16;

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// CRC-32 as zlib, gzip and PNG compute it, so that a person can check a line
// with any tool at hand.
quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray checkOf(const QByteArray& text) {
    return QByteArray::number(crc32(text), 16).rightJustified(8, '0');
}


// The text of a whole line when its check holds, else nothing.
std::optional<QString> checkedText(const QByteArray& line) {
    if (line.size() < 10 || line[line.size() - 10] != ' ' || line[line.size() - 9] != '*')
        return std::nullopt;
    const QByteArray text = line.left(line.size() - 10);
    if (line.right(8) != checkOf(text)) return std::nullopt;
    if (text.contains('\r') || text.contains('\0')) return std::nullopt;
    return QString::fromUtf8(text);
}

// A hole number: 1 to 4 digits, 1..total.
std::optional<int> holeNumber(const QString& word, int total) {
    if (word.isEmpty() || word.size() > 4 || word[0] == '0') return std::nullopt;
    for (const QChar c : word)
        if (c < '0' || c > '9') return std::nullopt;
    const int n = word.toInt();
    if (n < 1 || n > total) return std::nullopt;
    return n;
}

QString positionText(const TDrillPoint& p) {
    return "X" + formatFixed(p.X, 3) + " Y" + formatFixed(p.Y, 3);
}

QString durationText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    return QString::number(seconds / 3600) + ":" +
           QString::number(seconds / 60 % 60).rightJustified(2, '0') + ":" +
           QString::number(seconds % 60).rightJustified(2, '0');
}

std::optional<QDateTime> timeOf(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

QString sizeLine(const QString& size) {
    return "size " + (size.isEmpty() ? kAllHoles : size);
}

QString ignoredLine(const std::set<int>& ignored) {
    if (ignored.empty()) return QStringLiteral("ignored none");
    QString text = QStringLiteral("ignored");
    for (const int k : ignored) text += " " + QString::number(k);
    return text;
}

// The name for the person reading: one line, no control characters.
QString readableName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = '?';
    return out;
}

QString headerText(const JobBoard& board) {
    return kMagic + "\n" + "board " + readableName(board.name) + "\n" + "sha256 " +
           board.fileHash + "\n" + sizeLine(board.size) + "\n" + "holes " +
           QString::number(board.holes.size());
}

// The lines a new record begins with: the header, and where the board lies.
QByteArray headerBytes(const JobBoard& board) {
    QByteArray bytes;
    for (const QString& line : headerText(board).split('\n')) bytes += jobRecordLine(line);
    // A board as in the file needs no word: its record reads as every record
    // did before boards were placed.
    if (board.placement.moves() || board.placement.origin != BoardPlacement::AsInFile)
        bytes += jobRecordLine(placementRecordText(board.placement));
    return bytes;
}

// What the bytes of a record say about `board`.
struct Reading {
    enum { Good, Rejected } verdict = Good;
    JobRecordSummary summary;
    qint64 goodLength = 0;     // bytes of whole good lines
    bool damagedBody = false;  // a bad whole line (not only a cut last line)
};

void reject(Reading& r, const QString& fileName, const QString& why) {
    r.verdict = Reading::Rejected;
    r.summary = JobRecordSummary{};
    r.summary.messages << fileName + " " + why + ": the record is ignored.";
}

int firstToDrill(const JobRecordSummary& s) {
    for (int k = 1; k <= s.total; ++k)
        if (!s.drilled.count(k) && !s.ignored.count(k)) return k;
    return s.total + 1;
}

// Whose position a recorded hole is checked against.
QString whereFrom(const BoardPlacement& p) {
    return p.moves() ? QStringLiteral("board placed as recorded") : QStringLiteral("drill file");
}

// Where the board lies: once, before anything else of the body, and as the
// choice it names gives on this file.
bool applyOriginLine(const QString& text, const JobBoard& board, JobRecordSummary& s,
                     int bodyLine) {
    if (bodyLine != 1) return false;
    const std::optional<BoardPlacement> p =
        placementFromRecordText(text, board.placedBy.empty() ? board.holes : board.placedBy);
    if (!p) return false;
    s.placement = *p;
    return true;
}

// Applies one body line; false when it does not read as one.
bool applyBodyLine(const QString& text, const JobBoard& board, JobRecordSummary& s,
                   QString* mismatch, int bodyLine) {
    const QStringList words = text.split(' ');
    const QString& key = words[0];
    const int total = int(board.holes.size());
    // "start <time>", or "start <time> size <size>" for a job of one drill size.
    if (key == "start" && (words.size() == 2 || (words.size() == 4 && words[2] == "size"))) {
        const auto at = timeOf(words[1]);
        if (!at) return false;
        if (!s.startedAt.isValid()) s.startedAt = *at;
        return true;
    }
    if (key == "ignored") {
        std::set<int> ignored;
        if (words.size() == 2 && words[1] == "none") {
            s.ignored = ignored;
            return true;
        }
        if (words.size() < 2) return false;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const auto k = holeNumber(words[i], total);
            if (!k) return false;
            ignored.insert(*k);
        }
        s.ignored = ignored;
        return true;
    }
    if (key == "origin") return applyOriginLine(text, board, s, bodyLine);
    if (key == "drilled" && words.size() == 4) {
        const auto k = holeNumber(words[1], total);
        if (!k) return false;
        const QString recorded = words[2] + " " + words[3];
        if (!recorded.startsWith('X') || !words[3].startsWith('Y')) return false;
        const QString actual = positionText(s.placement.apply(board.holes[size_t(*k - 1)]));
        if (recorded != actual) {
            *mismatch = "has hole " + QString::number(*k) + " at " + recorded + ", but the " +
                        whereFrom(s.placement) + " has it at " + actual;
            return false;
        }
        s.drilled.insert(*k);
        return true;
    }
    // "done size <size>": a job bit by bit finished a size. Records written
    // before it was kept have none, and read as they did.
    if (key == "done" && words.size() == 3 && words[1] == "size" && !words[2].isEmpty()) {
        if (!s.sizesDone.contains(words[2])) s.sizesDone << words[2];
        return true;
    }
    if (key == "end") {
        static const QRegularExpression form(QStringLiteral(
            "^end \\S+ drilled \\d{1,4} unconfirmed \\d{1,4} ignored \\d{1,4} todo \\d{1,4} "
            "time \\d{1,7}:\\d\\d:\\d\\d$"));
        return form.match(text).hasMatch() && timeOf(words[1]).has_value();
    }
    return false;
}

Reading readRecord(const QByteArray& bytes, const JobBoard& board, const QString& fileName) {
    Reading r;
    r.summary.total = int(board.holes.size());
    const QStringList expected = headerText(board).split('\n');
    qint64 at = 0;
    int lineNo = 0;
    while (at < bytes.size()) {
        const qint64 end = bytes.indexOf('\n', at);
        if (end < 0) break;  // a last line cut short: a write a power cut interrupted
        const QByteArray line = bytes.mid(at, end - at);
        ++lineNo;
        const std::optional<QString> text = checkedText(line);
        if (lineNo <= kHeaderLines) {
            if (!text) {
                reject(r, fileName, "has a damaged header");
                return r;
            }
            if (*text != expected[lineNo - 1] && lineNo != 2) {
                if (lineNo == 1)
                    reject(r, fileName, "is not a job record of this program");
                else if (lineNo == 3)
                    reject(r, fileName, "belongs to another drill file");
                else if (lineNo == 4)
                    reject(r, fileName, "belongs to another drill size");
                else
                    reject(r, fileName, "was made for another number of holes");
                return r;
            }
            if (lineNo == 2 && !text->startsWith("board ")) {
                reject(r, fileName, "has a damaged header");
                return r;
            }
        } else {
            QString mismatch;
            const int bodyLine = lineNo - kHeaderLines;
            if (!text || !applyBodyLine(*text, board, r.summary, &mismatch, bodyLine)) {
                if (!mismatch.isEmpty()) {
                    reject(r, fileName, mismatch);
                    return r;
                }
                r.damagedBody = true;
                r.summary.messages << fileName + " is damaged at line " +
                                          QString::number(lineNo) +
                                          ": that line and all after it are ignored.";
                break;
            }
        }
        at = end + 1;
        r.goodLength = at;
    }
    // Fewer than the five header lines: nothing was ever recorded in it.
    if (lineNo < kHeaderLines) reject(r, fileName, "has no complete header");
    return r;
}

// Makes a rename or a new file in `folder` survive a power cut.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool exists(const QString& path, bool* regular) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        // A link is followed to what it names.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            *regular = false;
            return true;
        }
    }
    *regular = S_ISREG(st.st_mode);
    return true;
}

QString renameFile(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return systemError(errno);
    return {};
}

// A drill size as one word of a record line and of a file name: letters,
// digits and . , + - _ kept, up to 16 characters, anything else "_".
QString sizeWord(const QString& size) {
    QString word;
    for (const QChar c : size.left(kMaxSizeLength)) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || QStringLiteral(".,+-_").contains(c);
        word += kept ? c : QChar('_');
    }
    return word;
}

}  // namespace

JobBoard JobBoard::of(const QByteArray& fileBytes, const QString& name, const QString& size,
                      const DrillTable& points, int count) {
    JobBoard b;
    b.fileHash = QString::fromLatin1(
        QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex());
    b.name = name;
    b.size = sizeWord(size);
    count = qBound(0, count, MaxDrills);
    b.holes.assign(points.begin() + 1, points.begin() + 1 + count);
    return b;
}

QByteArray jobRecordLine(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return bytes + " *" + checkOf(bytes) + '\n';
}

int JobRecordSummary::stillToDrill() const {
    int left = 0;
    for (int k = 1; k <= total; ++k)
        if (!drilled.count(k) && !ignored.count(k)) ++left;
    return left;
}

bool JobRecordSummary::worthAsking() const {
    return found && !drilled.empty() && stillToDrill() > 0;
}

QString resumeQuestion(const JobRecordSummary& s) {
    const QString when = s.startedAt.isValid()
                             ? s.startedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                             : QStringLiteral("an unknown date");
    return "This board was started on " + when + ": " + QString::number(s.drilled.size()) +
           " of " + QString::number(s.total) + " holes drilled. Continue with the rest?";
}

QString progressText(int drilled, int total) {
    return QString::number(drilled) + "/" + QString::number(total) + " drilled";
}

QString jobEndText(const JobEnd& e) {
    // Drilled, ignored and still to drill add up to the board's holes; the
    // holes not confirmed are among those still to drill, and said so.
    const QString unconfirmed =
        e.notConfirmed > 0 ? " (of which " + QString::number(e.notConfirmed) + " not confirmed)"
                           : QString();
    return "Job end: " + QString::number(e.drilled) + " drilled, " + QString::number(e.ignored) +
           " ignored, " + QString::number(e.stillToDrill) + " still to drill" + unconfirmed +
           ", time " + durationText(e.seconds);
}

JobRecord::JobRecord(const QString& folder, JobBoard board)
    : folder_(folder.isEmpty() ? QStringLiteral(".") : folder), board_(std::move(board)) {
    clearSummary();
}

JobRecord::~JobRecord() {
    if (fd_ >= 0) ::close(fd_);
}

QString JobRecord::fileNameFor(const JobBoard& board) {
    QString name = "QUORVANDEL-" + board.fileHash.left(16).toUpper();
    if (!board.size.isEmpty()) name += "-" + board.size;
    return name + ".JOB";
}

QString JobRecord::path() const {
    return QDir(folder_).filePath(fileNameFor(board_));
}

QString JobRecord::asidePath() const {
    return path() + ".OLD";
}

QString JobRecord::damagedPath() const {
    return path() + ".BAD";
}

void JobRecord::clearSummary() {
    summary_ = JobRecordSummary{};
    summary_.total = int(board_.holes.size());
    summary_.nextDrill = 1;
    found_ = Found::Nothing;
    goodLength_ = 0;
    damagedBody_ = false;
}

const JobRecordSummary& JobRecord::load() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    accepted_ = false;
    auto read = [&](const QString& path, Reading& r) {
        QFile file;
        QString error;
        if (!openRegularFile(path, file, &error)) {
            if (error == NotRegularFileText) {
                r.verdict = Reading::Rejected;
                r.summary.messages << path.section('/', -1) + " is not a regular file: it is ignored.";
                return true;
            }
            if (QFile::exists(path)) {
                r.verdict = Reading::Rejected;
                r.summary.messages << path.section('/', -1) + " cannot be read (" + error + "): it is ignored.";
                return true;
            }
            return false;  // no record
        }
        const QByteArray bytes = file.read(MaxJobRecordSize + 1);
        if (bytes.size() > MaxJobRecordSize) {
            r.verdict = Reading::Rejected;
            r.summary.messages << path.section('/', -1) + " is larger than " +
                                      QString::number(MaxJobRecordSize / (1024 * 1024)) +
                                      " MiB: it is ignored.";
            return true;
        }
        r = readRecord(bytes, board_, path.section('/', -1));
        return true;
    };

    Reading main;
    const bool haveMain = read(path(), main);
    if (!haveMain || (main.verdict == Reading::Good && main.summary.drilled.empty())) {
        // A "No" with no hole confirmed since: the record put aside comes back.
        Reading aside;
        if (read(asidePath(), aside) && aside.verdict == Reading::Good &&
            !aside.summary.drilled.empty() && renameFile(asidePath(), path()).isEmpty()) {
            syncFolder(folder_);
            return load();
        }
    }

    clearSummary();
    if (!haveMain) return summary_;
    summary_ = main.summary;
    summary_.total = int(board_.holes.size());
    goodLength_ = main.goodLength;
    damagedBody_ = main.damagedBody;
    found_ = main.verdict == Reading::Good ? Found::Good : Found::Rejected;
    summary_.found = found_ == Found::Good;
    summary_.nextDrill = firstToDrill(summary_);
    return summary_;
}

void JobRecord::accept() {
    accepted_ = true;
    board_.placement = summary_.placement;
}

void JobRecord::setPlacement(const BoardPlacement& placement) {
    board_.placement = placement;
}

QString JobRecord::setAside() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    bool regular = false;
    QString error;
    if (exists(path(), &regular)) {
        if (!regular) return NotRegularFileText;
        // A damaged or foreign record goes where a person can look at it;
        // only this board's own record is kept for "put back".
        error = renameFile(path(), found_ == Found::Rejected ? damagedPath() : asidePath());
        syncFolder(folder_);
    }
    clearSummary();
    accepted_ = false;
    return error;
}

QString JobRecord::ensureOpen() {
    if (fd_ >= 0) return {};
    bool regular = false;
    const bool present = exists(path(), &regular);
    if (present && !regular) return NotRegularFileText;

    if (accepted_ && found_ == Found::Good && present) {
        bool created = false;
        QString error;
        const int fd = openRegularForUpdate(path(), &created, &error);
        if (fd < 0) return error;
        if (damagedBody_) {
            // The damaged lines are dropped from the record, but a copy of it
            // all stays for a person to look at.
            QFile file;
            QString readError;
            if (openRegularFile(path(), file, &readError))
                (void)saveFileWhole(damagedPath(), file.read(MaxJobRecordSize));
        }
        if (::ftruncate(fd, off_t(goodLength_)) != 0 || ::fsync(fd) != 0) {
            const int err = errno;
            ::close(fd);
            return systemError(err);
        }
        fd_ = fd;
        length_ = goodLength_;
        damagedBody_ = false;
        return {};
    }

    // A new record; whatever stood there goes aside first.
    if (present) {
        const QString error = setAside();
        if (!error.isEmpty()) return error;
    }
    clearSummary();

    // The header goes to a file of its own that takes the record's name only
    // when complete: a record is never seen with half a header.
    const QString fresh = path() + ".NEW";
    const QByteArray header = headerBytes(board_);
    bool created = false;
    QString error;
    int fd = openRegularForUpdate(fresh, &created, &error);
    if (fd < 0) return error;
    if (::ftruncate(fd, 0) != 0 || !writeAllAt(fd, header, 0) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(fresh).constData());
        return systemError(err);
    }
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path()).constData()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(fresh).constData());
        return systemError(err);
    }
    syncFolder(folder_);
    fd_ = fd;
    length_ = header.size();
    found_ = Found::Good;
    summary_.found = true;
    summary_.placement = board_.placement;
    accepted_ = true;
    return {};
}

QString JobRecord::append(const QString& text) {
    const QString error = ensureOpen();
    if (!error.isEmpty()) return error;
    const QByteArray line = jobRecordLine(text);
    if (length_ + line.size() > MaxJobRecordSize) return QStringLiteral("The job record is full");
    if (!writeAllAt(fd_, line, length_) || ::fsync(fd_) != 0) {
        // Whatever part of the line reached the file is taken back, so that
        // the next line does not follow half a line.
        const int err = errno;
        if (::ftruncate(fd_, off_t(length_)) == 0) ::fsync(fd_);
        return systemError(err);
    }
    length_ += line.size();
    return {};
}

QString JobRecord::startJob(const QDateTime& at, std::set<int> ignored, const QString& size) {
    QString error = ensureOpen();
    if (error.isEmpty())
        error = append("start " + at.toString(kTimeFormat) +
                       (size.isEmpty() ? QString() : " size " + sizeWord(size)));
    if (!error.isEmpty()) return error;
    jobStart_ = at;
    holeSinceStart_ = false;
    if (!summary_.startedAt.isValid()) summary_.startedAt = at;
    return recordIgnored(ignored);
}

QString JobRecord::recordDrilled(int hole) {
    if (hole < 1 || hole > int(board_.holes.size()))
        return "No hole " + QString::number(hole) + " on this board";
    const QString error =
        append("drilled " + QString::number(hole) + " " +
               positionText(board_.placement.apply(board_.holes[size_t(hole - 1)])));
    if (!error.isEmpty()) return error;
    summary_.drilled.insert(hole);
    summary_.nextDrill = firstToDrill(summary_);
    if (!holeSinceStart_) {
        // The first hole of a new job: the record a "No" put aside is done with.
        holeSinceStart_ = true;
        if (::unlink(QFile::encodeName(asidePath()).constData()) == 0) syncFolder(folder_);
    }
    return {};
}

QString JobRecord::recordSizeDone(const QString& size) {
    if (!jobStart_.isValid()) return QStringLiteral("No job was started");
    const QString word = sizeWord(size);
    if (word.isEmpty()) return QStringLiteral("No drill size");
    const QString error = append("done size " + word);
    if (!error.isEmpty()) return error;
    if (!summary_.sizesDone.contains(word)) summary_.sizesDone << word;
    return {};
}

QString JobRecord::recordIgnored(const std::set<int>& ignored) {
    std::set<int> valid;
    for (const int k : ignored)
        if (k >= 1 && k <= int(board_.holes.size())) valid.insert(k);
    summary_.ignored = valid;
    summary_.nextDrill = firstToDrill(summary_);
    if (fd_ < 0 && !accepted_) return {};  // written when the job starts
    return append(ignoredLine(valid));
}

QString JobRecord::endJob(const QDateTime& at, int notConfirmed, JobEnd* end) {
    JobEnd e;
    e.drilled = int(summary_.drilled.size());
    e.notConfirmed = notConfirmed;
    e.ignored = int(summary_.ignored.size());
    e.stillToDrill = summary_.stillToDrill();
    e.seconds = jobStart_.isValid() ? jobStart_.secsTo(at) : 0;
    if (end) *end = e;
    // An end without a start in this program's run is not the end of a job
    // the record knows of; a record is never begun by its end.
    if (!jobStart_.isValid()) return QStringLiteral("No job was started");
    return append("end " + at.toString(kTimeFormat) + " drilled " + QString::number(e.drilled) +
                  " unconfirmed " + QString::number(e.notConfirmed) + " ignored " +
                  QString::number(e.ignored) + " todo " + QString::number(e.stillToDrill) +
                  " time " + durationText(e.seconds));
}

}  // namespace qv
