#include "ui/widgets/label.h"

#include <QEvent>

namespace qv {

void TLabel::setAutoSize(bool on) {
    autoSize_ = on;
    fitToText();
}

void TLabel::setText(const QString& text) {
    QLabel::setText(text);
    fitToText();
}

// A new font changes the caption's width as much as a new caption does.
void TLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) fitToText();
}

void TLabel::fitToText() {
    if (!autoSize_) return;
    resize(sizeHint().width(), height());
}

}  // namespace qv
