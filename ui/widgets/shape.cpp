#include "ui/widgets/shape.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace qv {

TShape::TShape(QWidget* parent, Kind kind, TColor brush, TColor pen)
    : QWidget(parent), kind_(kind), brush_(brush), pen_(pen) {}

void TShape::setBrushColor(TColor c) {
    if (brush_ == c) return;
    brush_ = c;
    update();
}

void TShape::setPenColor(TColor c) {
    if (pen_ == c) return;
    pen_ = c;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(pen_ == clNone ? QPen(Qt::NoPen) : QPen(toQColor(pen_), 1));
    p.setBrush(brush_ == clNone ? QBrush(Qt::NoBrush) : QBrush(toQColor(brush_)));
    const int w = width() - 1, h = height() - 1;
    QPolygon tri;
    switch (kind_) {
        case Kind::TriangleUp:
            tri << QPoint(w / 2, 0) << QPoint(w, h) << QPoint(0, h);
            break;
        case Kind::TriangleDown:
            tri << QPoint(0, 0) << QPoint(w, 0) << QPoint(w / 2, h);
            break;
        case Kind::TriangleLeft:
            tri << QPoint(0, h / 2) << QPoint(w, 0) << QPoint(w, h);
            break;
        case Kind::TriangleRight:
            tri << QPoint(0, 0) << QPoint(w, h / 2) << QPoint(0, h);
            break;
        case Kind::Circle: {
            const int d = std::min(w, h);
            p.setRenderHint(QPainter::Antialiasing);
            p.drawEllipse(QRect((w - d) / 2, (h - d) / 2, d, d));
            return;
        }
        case Kind::RoundRect:
            p.setRenderHint(QPainter::Antialiasing);
            p.drawRoundedRect(QRectF(0.5, 0.5, w, h), 4, 4);
            return;
    }
    p.drawPolygon(tri);
}

void TShape::mousePressEvent(QMouseEvent* e) {
    emit mouseDown(e->button());
}
void TShape::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(e->button());
}
void TShape::leaveEvent(QEvent*) {
    emit mouseLeave();
}

}  // namespace qv
