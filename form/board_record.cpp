// The board's job record: which holes the machine confirmed, kept on disk the
// moment each is confirmed (core/job_record.h), so that a crash, a pulled
// cable, a power cut or EXIT with half a board done never leaves the operator
// to tell by eye which holes are drilled. The loader reads it and asks
// whether to continue (board/board_loader.h); the window shows the answer
// and writes what each job does.
#include "board/board_loader.h"
#include "core/board_progress.h"
#include "core/drill_sizes.h"
#include "form/unit2.h"
#include "job/job_engine.h"

namespace qv {

std::set<int> TForm1::HolesSetAside() const {
    return holesSetAside(DrillFlags, DrillCount);
}

void TForm1::NoteRecordError(const QString& error) {
    if (error.isEmpty()) return;
    // Once per job: the drilling goes on, the operator knows the record lags.
    if (recordTrouble_) return;
    recordTrouble_ = true;
    AddLog(QStringLiteral("Job record not written: ") + error);
}

void TForm1::CloseJobRecord() {
    record_.reset();
    recordTrouble_ = false;
    showProgress_ = false;
    ShowBoardProgress();
}

bool TForm1::ShowBoardLoad(BoardLoad load) {
    record_ = std::move(load.record);
    for (const QString& line : load.log) AddLog(line);
    // The operator continues the board: what its record says is drilled is
    // shown so, and the job goes on at the first hole still to drill.
    showProgress_ = load.continued;
    if (load.continued) {
        DrillFlags = load.flags;
        // In the shortest order the first hole to drill is the order's.
        NextDrill = DrillSequence.empty()
                        ? load.nextDrill
                        : firstHoleInOrder(DrillSequence, DrillFlags, DrillCount);
        ClearBoard();
        ShowDrillpoints();
        if (NextDrill <= DrillCount) {
            liNEXTDRILL->selectAndScrollToTop(NextDrill - 1);
            MarkDrill(mkCrossBox, clRed, NextDrill);
        }
    }
    ShowBoardProgress();
    return load.loaded;
}

void TForm1::RecordIgnored() {
    if (record_) NoteRecordError(record_->recordIgnored(HolesSetAside()));
    ShowBoardProgress();
}

void TForm1::RecordDrillingStarts() {
    recordTrouble_ = false;
    drillingStartedAt_ = QDateTime::currentDateTime();
    holeTiming_.clear();
    lastTimedHole_ = 0;
    if (!record_) return;
    // A job of one drill size names it ("0.80"), for the person reading.
    // A job of every size drilled bit by bit is a job of every hole.
    const QString size =
        JobDrillSize > 0 && !job_->bitByBit() ? drillSizeText(JobDrillSize).mid(1) : QString();
    const QString error = record_->startJob(drillingStartedAt_, HolesSetAside(), size);
    NoteRecordError(error);
    if (error.isEmpty()) showProgress_ = true;
    ShowBoardProgress();
}

void TForm1::RecordHoleDrilled(int drill) {
    NoteHoleTime(drill);
    if (record_) NoteRecordError(record_->recordDrilled(drill));
    ShowBoardProgress();
}

void TForm1::RecordSizeDrilled(Real size) {
    if (!record_) return;
    // The holes without a size given are a size of their own.
    NoteRecordError(record_->recordSizeDone(size > 0 ? drillSizeText(size).mid(1)
                                                     : QStringLiteral("none")));
}

void TForm1::RecordDrillingEnds(int notConfirmed) {
    const QDateTime now = QDateTime::currentDateTime();
    if (record_) NoteRecordError(record_->endJob(now, notConfirmed));
    // The numbers are the window's own, which a record that could not be
    // written does not change.
    AddLog(
        jobEndText(jobEndOf(DrillFlags, DrillCount, notConfirmed, drillingStartedAt_.secsTo(now))));
    ShowBoardProgress();
}

void TForm1::ShowBoardProgress() {
    QString title = MainWindowCaption;
    // Only a board being continued or drilled now: a record found of a
    // finished board, or one the operator chose not to continue, is not this
    // board's progress.
    if (record_ && showProgress_)
        title += QStringLiteral("     ") +
                 progressText(drilledCount(DrillFlags, DrillCount), DrillCount);
    // Beside the progress, where the operator looks during a job.
    const QString time = JobTimeText();
    if (!time.isEmpty()) title += QStringLiteral("     ") + time;
    setWindowTitle(title);
}

}  // namespace qv
