// The drill list and its coordinate labels.
#include <QPalette>

#include "form/unit2.h"
#include "ui/drill_label.h"

namespace qv {

namespace {

// QPalette is changed on a copy and set back, so the label's other colours stay as they were.
void setTextColour(QLabel* label, TColor c) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, toQColor(c));
    label->setPalette(pal);
}

// The operator ignores `drill`, or takes it back: recorded and drawn.
void toggleIgnored(TForm1& w, int drill) {
    // XOR flips this one bit and leaves the others, such as dfDrilled, as they are; a second call
    // restores the first state.
    w.DrillFlags[drill] ^= dfIgnored;
    w.RecordIgnored();
    w.ShowDrillpoints();
}

}  // namespace

// The drill the selected entry stands for; empty when nothing usable is selected.
std::optional<int> TForm1::SelectedDrill() const {
    // The handlers below index DrillFlags and DrillPoints with this number without checking it
    // again.
    return drillNumberFromText(liNEXTDRILL->selectedText(), DrillCount);
}

void TForm1::liNEXTDRILLSelectionChange() {
    const std::optional<int> n = SelectedDrill();
    if (!n) return;
    const TColor c = positionLabelColor(DrillFlags[*n]);
    setTextColour(lbXPosition, c);
    setTextColour(lbYPosition, c);
    lbXPosition->setText(positionLabelText(QStringLiteral("X:"), DrillPoints[*n].X));
    lbYPosition->setText(positionLabelText(QStringLiteral("Y:"), DrillPoints[*n].Y));
    ShowHoleSize(*n);
}

void TForm1::liNEXTDRILLClick() {
    const std::optional<int> n = SelectedDrill();
    if (!n) return;
    NextDrill = *n;
    // The red mark is drawn last, so that redrawing the holes cannot cover it.
    ClearBoard();
    ShowDrillpoints();
    MarkDrillPoint(mkCrossBox, clRed, DrillPoints[*n].X, DrillPoints[*n].Y);
}

// Only the button arrives here, no position, so the press acts on the entry selected at that
// moment.
void TForm1::liNEXTDRILLMouseDown(Qt::MouseButton button) {
    const std::optional<int> n = SelectedDrill();
    if (!n) return;
    switch (button) {
        case Qt::LeftButton:
            // The drilling loop compares NextDrill with the hole just done: choosing 12 during
            // hole 5 makes 12 next, choosing 5 itself leads on to 6.
            NextDrill = *n;
            break;
        case Qt::RightButton:
            toggleIgnored(*this, *n);
            break;
        default:
            break;
    }
}

void TForm1::liNEXTDRILLKeyPress(QChar key) {
    if (key != QLatin1Char(' ')) return;
    const std::optional<int> n = SelectedDrill();
    if (!n) return;
    toggleIgnored(*this, *n);
}

}  // namespace qv
