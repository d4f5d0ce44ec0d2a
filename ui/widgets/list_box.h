#pragma once
// A single-selection list box that tells of every mouse button going down
// (the second press of a double click included) before it moves its
// selection, keeps its selection on a right click, and hands typed characters
// to the window.

#include <QListWidget>

namespace qv {

class TListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent);

    // The text of the selected entry, or an empty text when none is selected.
    QString selectedText() const;
    // Selects entry `row` and scrolls so that it is the first visible entry.
    void selectAndScrollToTop(int row);
    // The index of the first visible entry.
    int topIndex() const;

  signals:
    void mouseDown(Qt::MouseButton button);
    void clicked();
    void keyPressed(QChar ch);
    void selectionChange();

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

  private:
    bool leftPressed_ = false;
};

}  // namespace qv
