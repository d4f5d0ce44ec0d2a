#include "ui/widgets/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace qv {

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection, not the current row: a mouse press moves the current row
    // before it selects, and the handlers read the selected entry.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { emit selectionChange(); });
}

QString TListBox::selectedText() const {
    const QList<QListWidgetItem*> sel = selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

void TListBox::selectAndScrollToTop(int row) {
    if (row < 0 || row >= count()) return;
    setCurrentRow(row);
    scrollToItem(item(row), QAbstractItemView::PositionAtTop);
}

int TListBox::topIndex() const {
    const QModelIndex idx = indexAt(QPoint(2, 2));
    return idx.isValid() ? idx.row() : -1;
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    emit mouseDown(e->button());
    // A right click acts on the selected entry and leaves the selection alone.
    if (e->button() != Qt::LeftButton) return;
    leftPressed_ = true;
    QListWidget::mousePressEvent(e);
}

// Qt delivers the second press of a quick pair as a double click. To the
// operator it is a press like any other: two quick right clicks toggle ignore
// twice, and a quick second left click chooses the entry again.
void TListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->scenePosition(),
                      e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                      e->pointingDevice());
    mousePressEvent(&press);
}

void TListBox::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasLeft = leftPressed_ && e->button() == Qt::LeftButton;
    leftPressed_ = false;
    QListWidget::mouseReleaseEvent(e);
    if (wasLeft && itemAt(e->position().toPoint()) != nullptr) emit clicked();
}

void TListBox::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    if (text.size() == 1 && text[0].isPrint()) {
        emit keyPressed(text[0]);
        // A blank toggles the ignore flag; the list's own handling of it would
        // select the current entry, so it stops here. Other keys move as usual.
        if (text[0] == QLatin1Char(' ')) return;
    }
    QListWidget::keyPressEvent(e);
}

}  // namespace qv
