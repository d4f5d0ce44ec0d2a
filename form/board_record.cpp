// The board's job record: which holes the machine confirmed, kept on disk the
// moment each is confirmed (core/job_record.h), so that a crash, a pulled
// cable, a power cut or EXIT with half a board done never leaves the operator
// to tell by eye which holes are drilled.
#include <QDir>
#include <QFileInfo>

#include "core/drill_sizes.h"
#include "form/unit2.h"

namespace qv {

std::set<int> TForm1::HolesSetAside() const {
    // Holes the loop passes over: those the operator ignores, and the first
    // of two holes at one place (the second is drilled).
    std::set<int> set;
    for (int k = 1; k <= DrillCount; ++k)
        if ((DrillFlags[k] & (dfIgnored | dfDouble)) && !(DrillFlags[k] & dfDrilled))
            set.insert(k);
    return set;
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

void TForm1::OpenJobRecord(const QByteArray& fileBytes, const QString& size) {
    CloseJobRecord();
    if (DrillCount <= 0) return;
    record_ = std::make_unique<JobRecord>(
        QDir::currentPath(), JobBoard::of(fileBytes, QFileInfo(DrillFileName).fileName(), size,
                                          DrillPoints, DrillCount));
    ResumeFromRecord();
    ShowBoardProgress();
}

void TForm1::ResumeFromRecord() {
    const JobRecordSummary& found = record_->load();
    for (const QString& message : found.messages) AddLog(message);
    if (!found.worthAsking()) return;
    // The question is there to continue: Enter continues. "No" (or Escape)
    // starts the board afresh and would drill again every hole already done.
    if (!dialogs.question(resumeQuestion(found), QStringLiteral("&Yes"), QStringLiteral("&No"),
                          Dialogs::Default::Yes)) {
        const QString error = record_->setAside();
        if (!error.isEmpty()) AddLog(QStringLiteral("Job record not put aside: ") + error);
        return;
    }
    record_->accept();
    showProgress_ = true;
    const JobRecordSummary& s = record_->summary();
    for (int k = 1; k <= DrillCount; ++k) {
        DrillFlags[k] &= ~(dfDrilled | dfIgnored);
        if (s.drilled.count(k)) DrillFlags[k] |= dfDrilled;
        if (s.ignored.count(k)) DrillFlags[k] |= dfIgnored;
    }
    NextDrill = s.nextDrill;
    AddLog(QStringLiteral("Continuing the board: ") +
           progressText(int(s.drilled.size()), s.total) + QStringLiteral(", next hole ") +
           QString::number(NextDrill));
    ClearBoard();
    ShowDrillpoints();
    if (NextDrill <= DrillCount) {
        liNEXTDRILL->selectAndScrollToTop(NextDrill - 1);
        MarkDrill(mkCrossBox, clRed, NextDrill);
    }
}

void TForm1::RecordIgnored() {
    if (record_) NoteRecordError(record_->recordIgnored(HolesSetAside()));
}

void TForm1::RecordDrillingStarts() {
    recordTrouble_ = false;
    drillingStartedAt_ = QDateTime::currentDateTime();
    if (!record_) return;
    // A job of one drill size names it ("0.80"), for the person reading.
    const QString size = JobDrillSize > 0 ? drillSizeText(JobDrillSize).mid(1) : QString();
    const QString error = record_->startJob(drillingStartedAt_, HolesSetAside(), size);
    NoteRecordError(error);
    if (error.isEmpty()) showProgress_ = true;
    ShowBoardProgress();
}

void TForm1::RecordHoleDrilled(int drill) {
    if (!record_) return;
    NoteRecordError(record_->recordDrilled(drill));
    ShowBoardProgress();
}

void TForm1::RecordDrillingEnds(int notConfirmed) {
    const QDateTime now = QDateTime::currentDateTime();
    if (record_) NoteRecordError(record_->endJob(now, notConfirmed));
    // The numbers are the window's own, which a record that could not be
    // written does not change.
    JobEnd end;
    end.notConfirmed = notConfirmed;
    const std::set<int> aside = HolesSetAside();
    for (int k = 1; k <= DrillCount; ++k) {
        if (DrillFlags[k] & dfDrilled)
            ++end.drilled;
        else if (aside.count(k))
            ++end.ignored;
        else
            ++end.stillToDrill;
    }
    end.seconds = drillingStartedAt_.secsTo(now);
    AddLog(jobEndText(end));
}

void TForm1::ShowBoardProgress() {
    QString title = MainWindowCaption;
    // Only a board being continued or drilled now: a record found of a
    // finished board, or one the operator chose not to continue, is not this
    // board's progress.
    if (record_ && showProgress_) {
        int drilled = 0;
        for (int k = 1; k <= DrillCount; ++k)
            if (DrillFlags[k] & dfDrilled) ++drilled;
        title += QStringLiteral("     ") + progressText(drilled, DrillCount);
    }
    setWindowTitle(title);
}

}  // namespace qv
