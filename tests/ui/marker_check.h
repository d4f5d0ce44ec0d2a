#pragma once
// The marker pictures as the operator knows them, written out once for the
// board-view tests: row dy + 2, column dx + 2; C the marker's colour, K black,
// Y yellow, '.' a pixel left as it was.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "ui/colors.h"

namespace qv::test {

inline const char* const kBoxPicture[5] = {"CCCCC", "C...C", "C.Y.C", "C...C", "CCCCC"};
inline const char* const kCrossPicture[5] = {"K.C.K", "..C..", "CCKCC", "..C..", "K.C.K"};
inline const char* const kCrossBoxPicture[5] = {"KCCCK", "C.C.C", "CCKCC", "C.C.C", "KCCCK"};

inline const char* const* pictureOf(int kind) {
    return kind == 0 ? kBoxPicture : kind == 1 ? kCrossPicture : kCrossBoxPicture;
}

// The 24-bit colour of a pixel as 0x00BBGGRR.
inline TColor pixelColor(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return TColor(qRed(p)) | (TColor(qGreen(p)) << 8) | (TColor(qBlue(p)) << 16);
}

// Checks each of the 25 pixels around (px, py) against the picture; the dots
// must still show `background`.
inline void expectMarker(const QImage& img, int px, int py, const char* const* picture,
                         TColor color, TColor background) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            TColor want = background;
            switch (picture[dy + 2][dx + 2]) {
                case 'C':
                    want = color;
                    break;
                case 'K':
                    want = clBlack;
                    break;
                case 'Y':
                    want = clYellow;
                    break;
                default:
                    break;
            }
            EXPECT_EQ(pixelColor(img, px + dx, py + dy), want)
                << "pixel dx=" << dx << " dy=" << dy << " of marker at " << px << "," << py;
        }
}

inline QImage oliveImage(int w = 508, int h = 355) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(toRgb(clOlive)));
    return img;
}

// Number of pixels in which two images of the same size differ.
inline int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace qv::test
