#pragma once
// The board picture: a kept image of the whole drawing area that markers are
// drawn into pixel by pixel and that the paint event shows. A repaint the
// program asks for clears the image and redraws it by the drill flags.

#include <QImage>
#include <QWidget>

#include "ui/colors.h"

namespace qv {

class BoardView : public QWidget {
    Q_OBJECT
  public:
    BoardView(QWidget* parent, int width, int height);

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }

    // Fills the whole picture with one colour.
    void clear(TColor c);
    // Asks for a repaint that clears and redraws the picture (paintRequested).
    void requestRepaint();
    // Shows the kept image now.
    void showImage() { update(); }

  signals:
    // The picture must be cleared and redrawn by the flags.
    void paintRequested();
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
    bool redrawPending_ = false;
};

}  // namespace qv
