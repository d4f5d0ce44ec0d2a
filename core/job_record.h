#pragma once
// The job record: which holes of a board the machine confirmed, kept on disk
// the moment each is confirmed, so that a crash, a pulled USB cable, a power
// cut or EXIT with half a board done never leaves the operator guessing by eye
// which of 300 holes are drilled (one drilled twice is a broken bit or a torn
// pad).
//
// One record per board and drill size, a plain text file in the working
// folder beside QUORVANDEL.SET:
//
//   QUORVANDEL-<first 16 hex digits of the drill file's SHA-256>.JOB
//   QUORVANDEL-<same>-<size>.JOB           when a drill size was chosen
//
// The board is known by the drill file's bytes, not by its name: a file
// edited since is another board and finds no record. Each line is one fact
// and ends with " *" and the CRC-32 of the text before it, in 8 lower-case
// hex digits:
//
//   QUORVANDEL JOB RECORD 1 *........        these five lines are the header
//   board MAIN.DRL *........                 the name, for the person reading
//   sha256 <64 hex digits> *........         what sha256sum prints for the file
//   size 0.80 *........                      or "size (all holes)"
//   holes 120 *........                      holes in the drill table
//   origin hole 17 Y+78.740 *..    where the board lies, when not as
//                                         in the file (core/board_placement.h);
//                                         only first after the header
//   start 2026-12-14T15:02:11 *........      a job began (local time)
//   start 2026-12-14T15:40:02 size 1.00 *..  a job of the 1.00 mm holes only
//   ignored 4 17 18 *........                the whole ignored set ("ignored none")
//   drilled 1 X12.345 Y6.789 *........       the machine confirmed hole 1
//   done size 0.80 *........                 a job of every size, bit by bit,
//                                            drilled every hole of 0.80 mm
//   end 2026-12-14T15:20:05 drilled 37 unconfirmed 1 ignored 3 todo 80 time 0:18:02 *........
//                                         the job's end; "todo" counts the
//                                         unconfirmed holes too
//
// Lines are only ever appended, whole, and each confirmed hole is on the disk
// (fsync) before recordDrilled returns. A power cut at any byte therefore
// leaves the old state or the new one: a last line cut short is a write the
// cut interrupted and is dropped without a word. Any other line that fails its
// check or does not read as one of the lines above is damage: it and every
// line after it are ignored, with a message, because what follows a damaged
// line cannot be trusted to belong where it stands. A header that is damaged
// or belongs to another file, size or hole count, and a hole whose recorded
// position is not where the drill file puts it, make the whole record ignored
// with a message: it is never applied.
//
// The positions of the drilled lines are where the machine drilled: the
// file's holes as the board was placed at load (mirrored, shifted). The origin
// line says how; a record without one (as every record written before boards
// were placed) is of a board as in the file.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <set>
#include <vector>

#include "core/board_placement.h"
#include "core/state.h"

namespace qv {

// The largest record that is read. A record of a 1500-hole board is about
// 60 KiB; a larger file is not one this program wrote and is ignored.
inline constexpr qsizetype MaxJobRecordSize = 4 * 1024 * 1024;

// The board a record belongs to.
struct JobBoard {
    QString fileHash;                // SHA-256 of the drill file's bytes, 64 lower-case hex digits
    QString name;                    // the name shown for the file, only for the person reading
    QString size;                    // the drill size chosen, empty when every hole is drilled
    std::vector<TDrillPoint> holes;  // hole k at holes[k - 1], as in the drill file
    // Where the board lies under the drill: written into a new record, and
    // where the drilled holes are recorded.
    BoardPlacement placement;
    // The holes the placement is worked out on when not `holes`: those of the
    // whole file, for a record of one drill size.
    std::vector<TDrillPoint> placedBy;

    // The board of the drill file's bytes and its drill table (holes
    // 1..count). A size keeps letters, digits and . , + - _ and up to 16
    // characters; anything else becomes "_" (it names the record file).
    static JobBoard of(const QByteArray& fileBytes, const QString& name, const QString& size,
                       const DrillTable& points, int count);
};

// What a record says about the board.
struct JobRecordSummary {
    bool found = false;   // a record of this board was read and applied
    QDateTime startedAt;  // when its first job began; invalid when none did
    std::set<int> drilled;
    std::set<int> ignored;
    int total = 0;       // holes of the board
    int nextDrill = 1;   // the first hole neither drilled nor ignored; total + 1 when none is left
    // The sizes a job bit by bit finished, in their order ("0.80"); the
    // holes drilled say the same, this says it for the person reading.
    QStringList sizesDone;
    QStringList messages;  // what was ignored and why, for the log and the operator
    // Where the recorded holes were drilled: as in the file when the record
    // says nothing.
    BoardPlacement placement;

    int stillToDrill() const;  // holes neither drilled nor ignored
    // True when the operator should be asked whether to continue: some holes
    // are drilled and some are still to drill. A finished board is not asked
    // about; the next job on it is a new board of the same design.
    bool worthAsking() const;
};

// One line of a record as written: the text, " *", its CRC-32 in 8 lower-case
// hex digits and a line feed.
QByteArray jobRecordLine(const QString& text);

// "This board was started on 2026-12-14 15:02: 37 of 120 holes drilled.
// Continue with the rest?"
QString resumeQuestion(const JobRecordSummary& summary);

// "37/120 drilled", for the title or the status line.
QString progressText(int drilled, int total);

// The numbers at the end of a job. Holes not confirmed (sent to the machine
// in this job but never confirmed) are among those still to drill: the next
// job drills them.
struct JobEnd {
    int drilled = 0;
    int notConfirmed = 0;
    int ignored = 0;
    int stillToDrill = 0;
    qint64 seconds = 0;  // from the start of the job to its end
};

// "Job end: 37 drilled, 3 ignored, 80 still to drill (of which 1 not
// confirmed), time 0:18:02": the three counts add up to the board's holes;
// without holes not confirmed the part in brackets is left out.
QString jobEndText(const JobEnd& end);

class JobRecord {
  public:
    // The record of `board` in `folder` (the working folder, where the
    // settings file is). Nothing is read or written yet.
    JobRecord(const QString& folder, JobBoard board);
    ~JobRecord();
    JobRecord(const JobRecord&) = delete;
    JobRecord& operator=(const JobRecord&) = delete;

    static QString fileNameFor(const JobBoard& board);
    QString path() const;       // the record
    QString asidePath() const;  // path() + ".OLD": the record a "No" put aside
    QString damagedPath() const;  // path() + ".BAD": a damaged or foreign record, kept for a person

    // Reads the record. When the record is missing, or holds no confirmed hole
    // while the one put aside does (a "No" with no hole drilled since), the
    // one put aside is put back first and read: the operator is asked again.
    const JobRecordSummary& load();

    // The board's state as recorded so far: after load(), and kept up to
    // date by every write below.
    const JobRecordSummary& summary() const { return summary_; }

    // The operator continues the board (Yes): the next job appends to the
    // record. Without it, the next write starts a new record and puts the old
    // one aside, as setAside() does.
    void accept();

    // Where the board lies for the records begun from now on; continuing a
    // record (accept) keeps the record's own.
    void setPlacement(const BoardPlacement& placement);

    // The operator starts the board fresh (No): the record is renamed to
    // asidePath() (replacing an older one there) and the summary emptied. The
    // copy aside is removed when the next job confirms its first hole.
    // Returns an empty text or the reason it failed.
    QString setAside();

    // A job begins (RUN): a new record gets its header; then the start time
    // (with the drill size of the job, when one was chosen) and the ignored
    // set are appended. Returns an empty text or the reason.
    QString startJob(const QDateTime& at, std::set<int> ignored, const QString& size = {});

    // The machine confirmed `hole` (1..total): on the disk when this returns.
    QString recordDrilled(int hole);

    // A job bit by bit drilled every hole of `size` ("0.80"; kept as
    // JobBoard keeps a size). Only after startJob.
    QString recordSizeDone(const QString& size);

    // The operator changed the ignored set. Written at once into a record
    // this program continues or started; otherwise kept for startJob.
    QString recordIgnored(const std::set<int>& ignored);

    // The job ended, finished or stopped: the end line, with the numbers
    // returned in `end` for the log (jobEndText). Only after startJob.
    QString endJob(const QDateTime& at, int notConfirmed, JobEnd* end = nullptr);

  private:
    QString ensureOpen();
    QString append(const QString& text);
    void clearSummary();

    QString folder_;
    JobBoard board_;
    JobRecordSummary summary_;

    enum class Found { Nothing, Good, Rejected } found_ = Found::Nothing;
    qint64 goodLength_ = 0;      // bytes of whole good lines
    bool damagedBody_ = false;   // a bad whole line, not only a cut last line
    bool accepted_ = false;
    int fd_ = -1;                // the record, open for appending
    qint64 length_ = 0;          // where the next line goes
    bool holeSinceStart_ = false;
    QDateTime jobStart_;
};

}  // namespace qv
