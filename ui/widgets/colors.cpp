#include "ui/colors.h"

#include <QApplication>
#include <QPalette>

namespace qv {

QColor toQColor(TColor c) {
    if (c & 0x80000000u) return QApplication::palette().color(QPalette::Window);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace qv
