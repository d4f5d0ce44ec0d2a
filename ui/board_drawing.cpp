#include "ui/board_drawing.h"

namespace qv {

void drawBoardMarker(QImage& image, int graphScale, int kind, TColor color, Real x, Real y) {
    if (kind < mkBox || kind > mkHoverRing) return;
    const std::optional<QPoint> p = boardToPixel(x, y, graphScale, image.height());
    if (!p) return;
    if (kind == mkHoverRing)
        drawHoverRing(image, p->x(), p->y(), graphScale);
    else
        drawMarker(image, kind, color, p->x(), p->y());
}

void drawOtherSizeMarker(QImage& image, int graphScale, Real x, Real y) {
    const std::optional<QPoint> p = boardToPixel(x, y, graphScale, image.height());
    if (!p) return;
    const QRgb gray = 0xFF000000u | toRgb(clGray);
    for (int d = -2; d <= 2; ++d) {
        for (const QPoint& q : {QPoint(d, -2), QPoint(d, 2), QPoint(-2, d), QPoint(2, d)}) {
            const qint64 px = qint64(p->x()) + q.x();
            const qint64 py = qint64(p->y()) + q.y();
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height())
                image.setPixel(int(px), int(py), gray);
        }
    }
}

void drawDrills(QImage& image, int graphScale, const TDrillPoint* points, const std::int32_t* flags,
                int count) {
    for (int i = 1; i <= count; ++i) {
        int kind = mkCross;
        TColor color = clYellow;
        if (flags[i] & dfIgnored) {
            kind = mkCrossBox;
            color = clBlack;
        } else if (flags[i] & dfDrilled) {
            kind = mkCrossBox;
            color = clLime;
        } else if (flags[i] & dfOtherSize) {
            drawOtherSizeMarker(image, graphScale, points[i].X, points[i].Y);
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
