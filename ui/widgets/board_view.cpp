/*
 * Keeps the board picture in an off-screen image, copies the exposed part to the widget on each
 * paint, and passes mouse events on as signals.
 */
#include "ui/widgets/board_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv {

BoardView::BoardView(QWidget* parent, int width, int height)
    : QWidget(parent), image_(width, height, QImage::Format_RGB32) {
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    image_.fill(toQColor(clOlive));
}

void BoardView::clear(TColor c) {
    image_.fill(QColor::fromRgb(toRgb(c)));
    update();
}

void BoardView::paintEvent(QPaintEvent* e) {
    // Emitted before the copy, so a directly connected slot can still change the picture.
    emit painting();
    QPainter p(this);
    p.drawImage(e->rect(), image_, e->rect());
}

void BoardView::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    emit mouseMoved(pt.x(), pt.y());
}

void BoardView::mousePressEvent(QMouseEvent* e) {
    emit mouseDown(e->button());
}
void BoardView::mouseReleaseEvent(QMouseEvent* e) {
    emit mouseUp(e->button());
}
void BoardView::leaveEvent(QEvent*) {
    emit mouseLeft();
}

}  // namespace qv
