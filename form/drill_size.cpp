// One drill size at a time: the size choice above the drill list, and the
// size of the hole under the pointer.
#include <QPalette>
#include <algorithm>

#include "core/drill_sizes.h"
#include "form/unit2.h"
#include "ui/drill_label.h"

namespace qv {

namespace {

// The log's full height, and its height with the size row below it.
constexpr int kLogHeight = 288;
constexpr int kLogHeightWithSizes = 262;

}  // namespace

void TForm1::ShowDrillSizeChoice() {
    const std::vector<DrillSizeGroup> groups = drillSizeGroups(DrillSizes, DrillCount);
    const bool sized = std::any_of(groups.begin(), groups.end(),
                                   [](const DrillSizeGroup& g) { return g.diameter > 0; });
    cbDrillSize->clear();
    drillSizeChoices_.clear();
    if (groups.size() > 1) {
        cbDrillSize->addItem(allSizesChoiceText(DrillCount));
        drillSizeChoices_.push_back(0);
    }
    for (const DrillSizeGroup& g : groups) {
        cbDrillSize->addItem(drillSizeChoiceText(g));
        drillSizeChoices_.push_back(groups.size() > 1 ? jobSizeOf(g) : Real(0));
    }
    const auto current = std::find(drillSizeChoices_.begin(), drillSizeChoices_.end(), JobDrillSize);
    cbDrillSize->setCurrentIndex(current == drillSizeChoices_.end()
                                     ? 0
                                     : int(current - drillSizeChoices_.begin()));
    // One size is shown, but there is nothing to choose.
    cbDrillSize->setEnabled(groups.size() > 1);
    lbDrillSize->setText(QStringLiteral("\u00D8-.--"));
    QPalette pal = lbDrillSize->palette();
    pal.setColor(QPalette::WindowText, toQColor(clGray));
    lbDrillSize->setPalette(pal);
    // A file without sizes keeps the window as it always was.
    cbDrillSize->setVisible(sized);
    lbDrillSize->setVisible(sized);
    Memo1->resize(Memo1->width(), sized ? kLogHeightWithSizes : kLogHeight);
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
    NextDrill = firstHoleToDrill(DrillFlags, DrillCount);
    AddLog(QStringLiteral("Drill size: ") + cbDrillSize->itemText(index));
    if (NextDrill > DrillCount) AddLog(QStringLiteral("Every hole of this size is drilled"));
    ClearBoard();
    ShowDrillpoints();
    if (IsLoadedDrill(NextDrill)) {
        liNEXTDRILL->selectAndScrollToTop(NextDrill - 1);
        MarkDrill(mkCrossBox, clRed, NextDrill);
    }
}

void TForm1::ShowHoleSize(int drill) {
    if (lbDrillSize->isHidden() || !IsLoadedDrill(drill)) return;
    lbDrillSize->setText(drillSizeText(DrillSizes[std::size_t(drill)]));
    QPalette pal = lbDrillSize->palette();
    pal.setColor(QPalette::WindowText, toQColor(positionLabelColor(DrillFlags[std::size_t(drill)])));
    lbDrillSize->setPalette(pal);
}

}  // namespace qv
