#pragma once
// What the engines below the window change on the screen, as interfaces: a
// panel with its colours and caption (the status panels, the RUN and PAUSE
// lamps). The window's widgets implement them; the engines never see a
// widget, and the tests can hand them a panel of their own.

#include <QString>

#include "ui/colors.h"

namespace qv {

class PanelView {
  public:
    virtual ~PanelView() = default;
    virtual TColor color() const = 0;
    virtual void setColor(TColor c) = 0;
    virtual void setFontColor(TColor c) = 0;
    virtual void setCaption(const QString& text) = 0;
    virtual void setFrameColor(TColor c) = 0;
    // Shows a change at once, while a long operation runs.
    virtual void repaintNow() = 0;
};

// The upper status panel: background, text colour and text.
inline void showStatus(PanelView& panel, TColor background, TColor textColor,
                       const QString& text) {
    panel.setColor(background);
    panel.setFontColor(textColor);
    panel.setCaption(text);
}

// The lower status panel, whose frame follows the background unless kept
// (a frame that marks a prompt stays).
inline void showStatusFramed(PanelView& panel, TColor background, TColor textColor,
                             const QString& text, bool keepFrame) {
    panel.setColor(background);
    if (!keepFrame) panel.setFrameColor(background);
    panel.setFontColor(textColor);
    panel.setCaption(text);
}

}  // namespace qv
