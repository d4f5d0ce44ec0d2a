/*
 * Maps a TColor with its top bit set to the palette's window colour.
 */
#include "ui/widgets/colors.h"

#include <QApplication>
#include <QPalette>

namespace qv {

QColor toQColor(TColor c) {
    if (c & 0x80000000u) return QApplication::palette().color(QPalette::Window);
    return plainQColor(c);
}

}  // namespace qv
