// The order the holes are drilled in (the file's, or the shortest, size by
// size) and the time the job takes: before RUN for the whole job, during it
// for what is left, corrected by what the holes drilled so far really took.
#include <QDir>
#include <QSignalBlocker>

#include "board/drill_order.h"
#include "core/drill_order_choice.h"
#include "form/unit2.h"

namespace qv {

void TForm1::cbShortestPathChange() {
    // The order is the job's from its start: a job running, or unwinding
    // after STOP, keeps the order it began with.
    if (JobBusy()) {
        const QSignalBlocker quiet(cbShortestPath);
        cbShortestPath->setChecked(!cbShortestPath->isChecked());
        return;
    }
    const QString error =
        writeShortestOrderChosen(QDir::currentPath(), cbShortestPath->isChecked());
    // Not kept, the choice still holds until EXIT: the operator is told once.
    if (!error.isEmpty()) AddLog(QStringLiteral("Drilling order not kept: ") + error);
    ShowDrillOrder();
    if (DrillCount == 0) return;
    if (!cbShortestPath->isChecked()) AddLog(QStringLiteral("Holes drilled in the file's order"));
    // The list and the board show where the next job begins, as after a
    // size chosen.
    ClearBoard();
    ShowDrillpoints();
    if (IsLoadedDrill(NextDrill)) {
        liNEXTDRILL->selectAndScrollToTop(NextDrill - 1);
        MarkDrill(mkCrossBox, clRed, NextDrill);
    }
}

void TForm1::ShowDrillOrder() {
    DrillSequence.clear();
    if (cbShortestPath->isChecked() && DrillCount > 0) {
        DrillOrder order = shortestDrillOrder(DrillPoints, DrillSizes, DrillCount);
        DrillSequence = std::move(order.sequence);
        AddLog(travelLogText(order.fileOrderMm, order.shortestMm));
    }
    // The next job begins with the first hole still to drill in this order.
    if (DrillCount > 0) NextDrill = firstHoleInOrder(DrillSequence, DrillFlags, DrillCount);
    ShowBoardProgress();
}

// From the work zero, where the drill stands when drilling begins, back to
// the load position, taken as the zero before RUN has confirmed it.
QString TForm1::JobTimeText() const {
    const std::vector<std::int32_t> holes = holesStillToDrill(DrillSequence, DrillFlags, DrillCount);
    if (holes.empty()) return {};
    const JobTimeModel model(*this);
    const bool drilling = JobRunning && lastTimedHole_ > 0;
    const TDrillPoint from = drilling ? DrillPoints[std::size_t(lastTimedHole_)] : TDrillPoint{};
    const double ms = jobTimeMs(model, DrillPoints, holes, from, {}, drilling);
    return jobTimeText(ms * holeTiming_.factor(), JobRunning);
}

// The time from one confirmed hole to the next is what that hole took: the
// first hole of a job waits on the spindle's prompt and tells nothing.
void TForm1::NoteHoleTime(int drill) {
    const qint64 now = clock.nowMs();
    if (lastTimedHole_ > 0) {
        const JobTimeModel model(*this);
        holeTiming_.add(model.holeMs(DrillPoints[std::size_t(lastTimedHole_)],
                                     DrillPoints[std::size_t(drill)]),
                        double(now - lastHoleAtMs_));
    }
    lastTimedHole_ = drill;
    lastHoleAtMs_ = now;
}

}  // namespace qv
