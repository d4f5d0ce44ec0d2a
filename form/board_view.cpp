// The board view: markers, the hover ring and the board clicks.
#include <algorithm>

#include "ui/board_geometry.h"
#include "ui/unit2.h"

namespace qv {

namespace {

// Draws one marker into the kept picture without showing it yet, so that a
// whole board is drawn with one update of the view.
void drawInto(TForm1& f, int kind, TColor color, Real x, Real y) {
    if (kind < mkBox || kind > mkHoverRing) return;
    QImage& image = f.Platine->image();
    const std::optional<QPoint> p = boardToPixel(x, y, f.GraphScale, image.height());
    if (!p) return;  // millions of millimetres off the board: nothing to draw
    if (kind == mkHoverRing)
        drawHoverRing(image, p->x(), p->y(), f.GraphScale);
    else
        drawMarker(image, kind, color, p->x(), p->y());
}

bool isDrill(const TForm1& f, int drill) {
    return drill >= 1 && drill <= f.DrillCount && drill <= MaxDrills;
}

// Marks drill `drill` if it is one of the loaded file. After a finished job
// NextDrill is one past the last drill: there is no hole to mark then.
void markDrill(TForm1& f, int kind, TColor color, int drill) {
    if (!isDrill(f, drill)) return;
    f.MarkDrillPoint(kind, color, f.DrillPoints[drill].X, f.DrillPoints[drill].Y);
}

void drawAllDrills(TForm1& f) {
    const int count = std::min<int>(f.DrillCount, MaxDrills);
    for (int i = 1; i <= count; ++i) {
        const std::int32_t flags = f.DrillFlags[i];
        int kind = mkCross;
        TColor color = clYellow;
        if (flags & dfIgnored) {
            kind = mkCrossBox;
            color = clBlack;
        } else if (flags & dfDrilled) {
            kind = mkCrossBox;
            color = clLime;
        } else if (flags & dfOrigin) {
            kind = mkCrossBox;
            color = clWhite;
        } else if (flags & dfRefPoint) {
            kind = mkBox;
            color = clWhite;
        }
        drawInto(f, kind, color, f.DrillPoints[i].X, f.DrillPoints[i].Y);
    }
}

}  // namespace

void TForm1::MarkDrillPoint(int kind, TColor color, Real x, Real y) {
    drawInto(*this, kind, color, x, y);
    Platine->showImage();
}

void TForm1::ShowDrillpoints() {
    drawAllDrills(*this);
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
    const int count = std::min<int>(DrillCount, MaxDrills);
    const NearestDrill near =
        nearestDrill(DrillPoints.data(), count, x, y, GraphScale, Platine->image().height());
    if (near.drill == 0 || near.distance >= hoverRadius(GraphScale) || near.drill == HoverDrill)
        return;
    if (HoverDrill > 0) markDrill(*this, mkHoverRing, clGreen, HoverDrill);
    markDrill(*this, mkHoverRing, clGreen, near.drill);
    HoverDrill = near.drill;
}

void TForm1::PlatineMouseDown(Qt::MouseButton button) {
    if (DrillCount <= 0 || HoverDrill == 0) return;
    if (!isDrill(*this, HoverDrill)) return;
    if (button == Qt::LeftButton) {
        liNEXTDRILL->selectAndScrollToTop(HoverDrill - 1);
        NextDrill = HoverDrill;
    } else if (button == Qt::RightButton) {
        DrillFlags[HoverDrill] ^= dfIgnored;
    }
}

void TForm1::PlatineMouseUp(Qt::MouseButton button) {
    if (HoverDrill == 0 || DrillCount <= 0) return;
    ClearBoard();
    drawAllDrills(*this);
    markDrill(*this, mkHoverRing, clGreen, HoverDrill);
    if (button == Qt::LeftButton) markDrill(*this, mkCrossBox, clRed, NextDrill);
    Platine->showImage();
}

void TForm1::PlatineMouseLeave() {
    if (DrillCount <= 0) return;
    if (HoverDrill > 0) markDrill(*this, mkHoverRing, clGreen, HoverDrill);
    markDrill(*this, mkCrossBox, clRed, NextDrill);
    HoverDrill = 0;
}

}  // namespace qv
