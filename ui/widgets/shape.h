#pragma once
// A filled shape with a 1-pixel outline that reports mouse down, up and leave
// with the button: the jog arrows, the spindle button, the warning lamp. The
// leave is also reported when the pointer is dragged off with a button held.

#include <QWidget>

#include "ui/widgets/colors.h"

namespace qv {

class TShape : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { TriangleUp, TriangleDown, TriangleLeft, TriangleRight, Circle, RoundRect };

    TShape(QWidget* parent, Kind kind, TColor brush, TColor pen);

    Kind kind() const { return kind_; }
    TColor brushColor() const { return brush_; }
    void setBrushColor(TColor c);
    TColor penColor() const { return pen_; }
    void setPenColor(TColor c);

  signals:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void mouseLeave();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    Kind kind_;
    TColor brush_;
    TColor pen_;
    bool leftWhileHeld_ = false;  // the leave of a drag off the shape has been reported
};

}  // namespace qv
