#pragma once
// The board picture: a kept image of the whole drawing area that markers are
// drawn into pixel by pixel and that every paint event shows as it stands.

#include <QImage>
#include <QWidget>

#include "ui/widgets/colors.h"

namespace qv {

class BoardView : public QWidget {
    Q_OBJECT
  public:
    BoardView(QWidget* parent, int width, int height);

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }

    // Fills the whole picture with one colour.
    void clear(TColor c);
    // Asks for a repaint of the view.
    void requestRepaint() { update(); }
    // Shows the kept image now.
    void showImage() { update(); }

  signals:
    // The view is about to be painted from the kept image.
    void painting();
    void mouseMoved(int x, int y);
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void mouseLeft();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    QImage image_;
};

}  // namespace qv
