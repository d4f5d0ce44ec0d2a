// One drill size at a time: the size choice above the drill list, and the
// size of the hole under the pointer.
#include <QPalette>

#include "core/drill_sizes.h"
#include "core/job_time.h"
#include "form/unit2.h"
#include "ui/drill_label.h"

namespace qv {

namespace {

// The log's full height, and its height with the size row below it.
constexpr int kLogHeight = 288;
constexpr int kLogHeightWithSizes = 262;

}  // namespace

void TForm1::ShowDrillSizeChoice() {
    const DrillSizeChoice choice = drillSizeChoice(DrillSizes, DrillCount, JobDrillSize);
    cbDrillSize->clear();
    cbDrillSize->addItems(choice.entries);
    drillSizeChoices_ = choice.sizes;
    cbDrillSize->setCurrentIndex(choice.current);
    // One size is shown, but there is nothing to choose.
    cbDrillSize->setEnabled(choice.choosable);
    lbDrillSize->setText(QStringLiteral("\u00D8-.--"));
    QPalette pal = lbDrillSize->palette();
    pal.setColor(QPalette::WindowText, toQColor(clGray));
    lbDrillSize->setPalette(pal);
    // A file without sizes keeps the window as it always was.
    cbDrillSize->setVisible(choice.shown);
    lbDrillSize->setVisible(choice.shown);
    Memo1->resize(Memo1->width(), choice.shown ? kLogHeightWithSizes : kLogHeight);
}

void TForm1::cbDrillSizeChange(int index) {
    if (index < 0 || std::size_t(index) >= drillSizeChoices_.size()) return;
    const Real size = drillSizeChoices_[std::size_t(index)];
    // The bit is changed between jobs: during one the choice stays as the
    // job began.
    if (JobBusy()) {
        ShowDrillSizeChoice();
        return;
    }
    if (size == JobDrillSize) return;
    JobDrillSize = size;
    applyJobDrillSize(JobDrillSize, DrillSizes, DrillFlags, DrillCount);
    // The next job starts at the first hole of this size still to drill.
    NextDrill = firstHoleInOrder(DrillSequence, DrillFlags, DrillCount);
    AddLog(QStringLiteral("Drill size: ") + cbDrillSize->itemText(index));
    if (NextDrill > DrillCount) AddLog(QStringLiteral("Every hole of this size is drilled"));
    ClearBoard();
    ShowDrillpoints();
    if (IsLoadedDrill(NextDrill)) {
        liNEXTDRILL->selectAndScrollToTop(NextDrill - 1);
        MarkDrill(mkCrossBox, clRed, NextDrill);
    }
    ShowBoardProgress();
}

void TForm1::ShowHoleSize(int drill) {
    if (lbDrillSize->isHidden() || !IsLoadedDrill(drill)) return;
    lbDrillSize->setText(drillSizeText(DrillSizes[std::size_t(drill)]));
    QPalette pal = lbDrillSize->palette();
    pal.setColor(QPalette::WindowText, toQColor(positionLabelColor(DrillFlags[std::size_t(drill)])));
    lbDrillSize->setPalette(pal);
}

}  // namespace qv
