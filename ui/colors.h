#pragma once
// Colours as 32-bit values 0x00BBGGRR (red in the lowest byte). A value with
// the top bit set names a system colour; clNone means "no fill".

#include <QColor>
#include <cstdint>

namespace qv {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clOrange = 0x0080FF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clForm = 0x8000001F;
inline constexpr TColor clNone = 0x1FFFFFFF;

// The Qt colour of an ordinary (not system) colour.
inline QColor plainQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The 24-bit RGB value (0xRRGGBB, as QImage stores it) of an ordinary colour.
constexpr std::uint32_t toRgb(TColor c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace qv
