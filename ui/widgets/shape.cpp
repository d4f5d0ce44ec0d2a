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
    leftWhileHeld_ = false;
    emit mouseDown(e->button());
}
void TShape::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(e->button());
}
// While a button is held, Qt keeps the mouse on the widget it was pressed on
// and sends it no leave event before the release: the pointer dragged off the
// shape shows only as moves outside it. The operator has left the control
// all the same (a continuous jog must end), so that is reported as the leave,
// once per press. Without a button held, moves do not come here at all.
void TShape::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() == Qt::NoButton || leftWhileHeld_) return;
    if (rect().contains(e->position().toPoint())) return;
    leftWhileHeld_ = true;
    emit mouseLeave();
}

void TShape::leaveEvent(QEvent*) {
    emit mouseLeave();
}

}  // namespace qv
