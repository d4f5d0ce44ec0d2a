// The board view: markers, the hover ring and the board clicks.
#include <algorithm>

#include "form/unit2.h"
#include "ui/board_drawing.h"

namespace qv {

// Whether `drill` is one of the loaded file. After a finished job NextDrill is
// one past the last drill: there is no hole to mark then.
bool TForm1::IsLoadedDrill(int drill) const {
    return drill >= 1 && drill <= DrillCount && drill <= MaxDrills;
}

void TForm1::MarkDrill(int kind, TColor color, int drill) {
    if (!IsLoadedDrill(drill)) return;
    MarkDrillPoint(kind, color, DrillPoints[drill].X, DrillPoints[drill].Y);
}

// Draws every drill into the kept picture without showing it yet, so that a
// whole board is drawn with one update of the view.
void TForm1::DrawDrills() {
    drawDrills(Platine->image(), GraphScale, DrillPoints.data(), DrillFlags.data(),
               std::min<int>(DrillCount, MaxDrills));
}

void TForm1::MarkDrillPoint(int kind, TColor color, Real x, Real y) {
    drawBoardMarker(Platine->image(), GraphScale, kind, color, x, y);
    Platine->showImage();
}

void TForm1::ShowDrillpoints() {
    DrawDrills();
    Platine->showImage();
}

void TForm1::ClearBoard() {
    Platine->clear(clOlive);
}

// Runs inside the view's paint event (first showing, uncovering, a repaint
// request). The kept picture holds every marker as it was drawn, the red mark
// of the next drill and the hover ring included, so a repaint shows it as it
// stands. Redrawing it by the flags here would drop the ring while HoverDrill
// stays set, and the next mouse move, meaning to remove the ring, would draw
// a stray one instead.
void TForm1::PlatinePaint() {}

void TForm1::PlatineMouseMove(int x, int y) {
    if (DrillCount <= 0) return;
    const int drill = hoverDrillAt(DrillPoints.data(), std::min<int>(DrillCount, MaxDrills), x, y,
                                   GraphScale, Platine->image().height(), HoverDrill);
    if (drill == HoverDrill) return;
    MarkDrill(mkHoverRing, clGreen, HoverDrill);  // the old ring off; none for no drill (0)
    MarkDrill(mkHoverRing, clGreen, drill);
    HoverDrill = drill;
    ShowHoleSize(drill);
}

// Only on a hole of the loaded board: with no board, or no hole under the
// pointer, no drill is loaded under HoverDrill.
void TForm1::PlatineMouseDown(Qt::MouseButton button) {
    if (!IsLoadedDrill(HoverDrill)) return;
    switch (button) {
        case Qt::LeftButton:
            liNEXTDRILL->selectAndScrollToTop(HoverDrill - 1);
            NextDrill = HoverDrill;
            break;
        case Qt::RightButton:
            DrillFlags[HoverDrill] ^= dfIgnored;
            RecordIgnored();
            break;
        default:
            break;
    }
}

void TForm1::PlatineMouseUp(Qt::MouseButton button) {
    if (HoverDrill == 0 || DrillCount <= 0) return;
    ClearBoard();
    DrawDrills();
    MarkDrill(mkHoverRing, clGreen, HoverDrill);
    if (button == Qt::LeftButton) MarkDrill(mkCrossBox, clRed, NextDrill);
    Platine->showImage();
}

void TForm1::PlatineMouseLeave() {
    if (DrillCount <= 0) return;
    MarkDrill(mkHoverRing, clGreen, HoverDrill);  // the ring off, if one shows
    MarkDrill(mkCrossBox, clRed, NextDrill);
    HoverDrill = 0;
}

}  // namespace qv
