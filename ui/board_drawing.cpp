/*
 * Turns each drill's flags into one marker and paints it on the board picture. Positions in mm go
 * through boardToPixel, and a hole it cannot place is skipped without stopping the loop.
 */
#include "ui/board_drawing.h"

namespace qv {

void drawBoardMarker(QImage& image, int graphScale, int kind, TColor color, Real x, Real y) {
    if (kind < mkBox || kind > mkHoverRing) return;
    const std::optional<QPoint> p = boardToPixel(x, y, graphScale, image.height());
    if (!p) return;
    // The ring's radius follows graphScale; the other markers stay 5 x 5 pixels at any scale.
    if (kind == mkHoverRing)
        drawHoverRing(image, p->x(), p->y(), graphScale);
    else
        drawMarker(image, kind, color, p->x(), p->y());
}

void drawOtherSizeMarker(QImage& image, int graphScale, Real x, Real y) {
    if (const std::optional<QPoint> p = boardToPixel(x, y, graphScale, image.height()))
        drawOutlineMarker(image, clGray, p->x(), p->y());
}

void drawDrills(QImage& image, int graphScale, const TDrillPoint* points, const std::int32_t* flags,
                int count) {
    for (int i = 1; i <= count; ++i) {
        int kind = mkCross;
        TColor color = clYellow;
        // The first match wins: a hole with both dfIgnored and dfDrilled set gets the black
        // marker, not the lime one.
        if (flags[i] & dfIgnored) {
            kind = mkCrossBox;
            color = clBlack;
        } else if (flags[i] & dfDrilled) {
            kind = mkCrossBox;
            color = clLime;
        } else if (flags[i] & dfOtherSize) {
            drawOtherSizeMarker(image, graphScale, points[i].X, points[i].Y);
            // Without this, the shared call below would paint the default yellow cross over the
            // outline.
            continue;
        } else if (flags[i] & dfOrigin) {
            kind = mkCrossBox;
            color = clWhite;
        } else if (flags[i] & dfRefPoint) {
            kind = mkBox;
            color = clWhite;
        }
        drawBoardMarker(image, graphScale, kind, color, points[i].X, points[i].Y);
    }
}

}  // namespace qv
