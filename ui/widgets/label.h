#pragma once
// A label that can size itself to its caption, as the labels of the toolkit
// the window was laid out in do: it grows or shrinks to the right from where
// it stands, and its height stays. Without it a caption longer than the
// designed box is cut off ("AngleError=" with the number missing).

#include <QLabel>

namespace qv {

class TLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    // Sets the caption, then sizes the label to it when autoSize is on.
    void setText(const QString& text);

  protected:
    void changeEvent(QEvent* e) override;

  private:
    void fitToText();
    bool autoSize_ = false;
};

}  // namespace qv
