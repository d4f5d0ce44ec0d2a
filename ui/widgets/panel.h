#pragma once
// A panel as the window uses it: a background colour, a text colour, one
// centred line of text, and an optional border. The status panels use the
// 3-pixel inner frame, whose colour is set apart from the background.

#include <QWidget>
#include <optional>

#include "ui/views.h"
#include "ui/widgets/colors.h"

namespace qv {

class TPanel : public QWidget, public PanelView {
    Q_OBJECT
  public:
    enum class Border {
        None,
        WhiteLine,  // a white frame 1 pixel wide along the edge
        Sunken,     // a sunken bevel 2 pixels wide (the connection lamp)
        InnerFrame  // a frame 3 pixels wide inside the edge, in frameColor()
    };

    explicit TPanel(QWidget* parent, Border border = Border::None);

    TColor color() const override { return color_; }
    void setColor(TColor c) override;
    TColor fontColor() const { return fontColor_; }
    void setFontColor(TColor c) override;
    QString caption() const { return caption_; }
    // The caption as drawn: shortened in the middle when it does not fit.
    QString shownCaption() const;
    void setCaption(const QString& text) override;
    // The inner frame's colour; empty until something sets it (no frame drawn).
    std::optional<TColor> frameColor() const { return frameColor_; }
    void setFrameColor(TColor c) override;

    // Repaints at once, so that a change shows while a long operation runs.
    void repaintNow() override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    Border border_;
    TColor color_ = clForm;
    TColor fontColor_ = clBlack;
    QString caption_;
    std::optional<TColor> frameColor_;
    bool pressed_ = false;
};

}  // namespace qv
