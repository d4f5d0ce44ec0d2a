#pragma once
// Colours for painting widgets. A system colour needs the running
// application's palette, which only the window layer has.

#include <QColor>

#include "ui/colors.h"

namespace qv {

// The Qt colour of a TColor; clForm becomes the palette's window colour.
QColor toQColor(TColor c);

}  // namespace qv
