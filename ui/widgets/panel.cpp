/*
 * Paints a flat box with a border and one centred line of text, and reports left clicks on it. The
 * setters store a value and ask for a repaint only when it differs from the old one. paintEvent
 * then draws background, border and caption in that order from the stored fields, so the text lies
 * on top. A press and its release are paired through pressed_.
 */
#include "ui/widgets/panel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace qv {

TPanel::TPanel(QWidget* parent, Border border) : QWidget(parent), border_(border) {}

void TPanel::setColor(TColor c) {
    if (color_ == c) return;
    color_ = c;
    update();
}

void TPanel::setFontColor(TColor c) {
    if (fontColor_ == c) return;
    fontColor_ = c;
    update();
}

void TPanel::setCaption(const QString& text) {
    if (caption_ == text) return;
    caption_ = text;
    update();
}

void TPanel::setFrameColor(TColor c) {
    if (frameColor_ == c) return;
    frameColor_ = c;
    update();
}

void TPanel::repaintNow() {
    // The setters' update() waits for the event loop; repaint() runs paintEvent before it returns.
    repaint();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (color_ != clNone) p.fillRect(r, toQColor(color_));
    switch (border_) {
        case Border::None:
            break;
        case Border::WhiteLine:
            p.setPen(QColor(255, 255, 255));
            // A 1-pixel pen draws one pixel beyond the rectangle's width and height, so both
            // shrink by one: a panel 100 wide gets its right line at x = 99.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case Border::Sunken:
            p.setPen(QColor(128, 128, 128));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(QColor(64, 64, 64));
            p.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
            p.drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, -1));
            // Drawn after the grey lines, so white takes the top right and bottom left corners
            // they share.
            p.setPen(QColor(255, 255, 255));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            p.setPen(QColor(212, 208, 200));
            p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
            p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
            break;
        case Border::InnerFrame:
            if (frameColor_) {
                const QColor fc = toQColor(*frameColor_);
                p.fillRect(QRect(0, 0, r.width(), 3), fc);
                p.fillRect(QRect(0, r.height() - 3, r.width(), 3), fc);
                p.fillRect(QRect(0, 0, 3, r.height()), fc);
                p.fillRect(QRect(r.width() - 3, 0, 3, r.height()), fc);
            }
            break;
    }
    if (!caption_.isEmpty()) {
        p.setPen(toQColor(fontColor_));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, shownCaption());
    }
}

// A caption wider than the panel would lose both ends to the centring: the
// start of the message and the end of a path (the file's or the port's own
// name). It is shortened in the middle instead; one that fits is drawn as it
// is.
QString TPanel::shownCaption() const {
    const QFontMetrics metrics(font());
    // At width 100, a 100-pixel caption is drawn whole; one of 101 is shortened to at most 92,
    // which leaves about 4 pixels at each side.
    if (metrics.horizontalAdvance(caption_) <= width()) return caption_;
    constexpr int kMargin = 8;
    return metrics.elidedText(caption_, Qt::ElideMiddle, width() - kMargin);
}

void TPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
    QWidget::mousePressEvent(e);
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasPressed = pressed_;
    // Any button's release ends the press, so letting go of the right button while the left is
    // held cancels the click.
    pressed_ = false;
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(e);
}

}  // namespace qv
