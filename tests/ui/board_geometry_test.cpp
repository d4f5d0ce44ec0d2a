// The board view's arithmetic and pixels, without the window.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstdio>

#include "core/text.h"
#include "marker_check.h"
#include "ui/board_geometry.h"

using namespace qv;
using namespace qv::test;

TEST(BoardGeometry, BoardToPixel) {
    const struct {
        Real x, y;
        int scale;
        QPoint pixel;
    } cases[] = {
        {0, 0, 12, {4, 351}},           {0, 0, 8, {4, 351}},
        {10.16L, 5.08L, 12, {52, 327}},                            // 48 and 24 pixels exactly
        {10.16L, 5.08L, 8, {36, 335}},  {100, 75, 12, {476, -3}},  // 476.44 and -3.33
        {-5.5L, -2, 12, {-22, 360}},                               // -25.98 + 4, 351 + 9.45
        {0.1L, 0.1L, 12, {4, 351}},                                // 0.47 of a pixel rounds back
        {0.2L, 0.2L, 12, {5, 350}},                                // 0.94 of a pixel rounds on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << double(c.x) << "," << double(c.y) << " @" << c.scale);
        const std::optional<QPoint> p = boardToPixel(c.x, c.y, c.scale, 355);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(*p, c.pixel);
    }
}

TEST(BoardGeometry, ExactHalvesGoToEven) {
    // 1.27 mm at one pixel per 2.54 mm is exactly half a pixel.
    EXPECT_EQ(*boardToPixel(1.27L, 1.27L, 1, 355), QPoint(4, 350));   // 4.5, 350.5
    EXPECT_EQ(*boardToPixel(-1.27L, 1.27L, 1, 356), QPoint(4, 352));  // 3.5, 351.5
}

namespace {

// A coordinate as the drill-file reader converts its text.
Real coordinate(long hundredThousandths) {
    char text[32];
    const long a = hundredThousandths < 0 ? -hundredThousandths : hundredThousandths;
    std::snprintf(text, sizeof text, "%s%ld.%05ld", hundredThousandths < 0 ? "-" : "", a / 100000,
                  a % 100000);
    return parseDecimal(QString::fromLatin1(text)).value();
}

// The pixel of the decimal coordinate n / 100000 mm, worked out exactly in
// integers: offset + sign * n * scale / 254000, nearest, an exact half to the
// even integer. `half` tells whether it was one.
int exactPixel(long n, int scale, long offset, int sign, bool* half) {
    const long den = 254000;
    const long num = offset * den + sign * n * scale;
    const long below = num >= 0 ? num / den : -((-num + den - 1) / den);  // floor
    const long rest = num - below * den;
    *half = 2 * rest == den;
    if (2 * rest < den) return int(below);
    if (2 * rest > den) return int(below + 1);
    return int(below % 2 == 0 ? below : below + 1);
}

}  // namespace

// Coordinates that lie exactly half-way between two pixels go to the even
// one. The quotient by 2.54 taken with a double 2.54 among long doubles put 26
// of them between -2 and 4 mm on the odd side (X0.3175 at pixel 5 for 6).
TEST(BoardGeometry, ExactHalfPixelsOfFileCoordinatesGoToEven) {
    const struct {
        const char* text;
        int scale;
        int px;  // x: 4 + text * scale / 2.54
        int py;  // y: 351 - text * scale / 2.54
    } cases[] = {
        {"0.3175", 12, 6, 350},    // 5.5, 349.5
        {"1.5875", 12, 12, 344},   // 11.5, 343.5
        {"2.2225", 12, 14, 340},   // 14.5, 340.5
        {"-0.9525", 12, 0, 356},   // -0.5, 355.5
        {"0.15875", 8, 4, 350},    // 4.5, 350.5
        {"3.01625", 8, 14, 342},   // 13.5, 341.5
        {"-1.42875", 8, 0, 356},   // -0.5, 355.5
        {"63.8175", 12, 306, 50},  // 305.5, 49.5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " @" << c.scale);
        const Real v = parseDecimal(QString::fromLatin1(c.text)).value();
        EXPECT_EQ(*boardToPixel(v, v, c.scale, 355), QPoint(c.px, c.py));
    }
}

// Every coordinate of five decimals from -2 to 4 mm, at both scales and on
// both axes, lands on the pixel the exact arithmetic gives; 28 of them per
// axis are exact halves.
TEST(BoardGeometry, EveryFileCoordinateNearTheOriginMapsExactly) {
    int halves = 0;
    for (long n = -200000; n <= 400000; ++n) {
        const Real v = coordinate(n);
        for (const int scale : {12, 8}) {
            const std::optional<QPoint> p = boardToPixel(v, v, scale, 355);
            bool halfX = false, halfY = false;
            const int px = exactPixel(n, scale, 4, 1, &halfX);
            const int py = exactPixel(n, scale, 351, -1, &halfY);
            halves += halfX + halfY;
            if (p->x() != px || p->y() != py)
                ADD_FAILURE() << "coordinate " << n << "e-5 @" << scale << ": " << p->x() << ","
                              << p->y() << " instead of " << px << "," << py;
        }
    }
    EXPECT_EQ(halves, 56);
}

// Over the whole reach of the machine, each exact half and its neighbours a
// hundred-thousandth of a millimetre to either side.
TEST(BoardGeometry, ExactHalvesAcrossTheWholeBoard) {
    int halves = 0;
    for (const int scale : {12, 8}) {
        // scale 12: odd multiples of 0.3175 mm; scale 8: of 0.15875 mm.
        const long step = scale == 12 ? 31750 : 15875;
        for (long n = -step * 1001; n <= step * 1001; n += 2 * step) {
            for (const long m : {n - 1, n, n + 1}) {
                const Real v = coordinate(m);
                bool halfX = false, halfY = false;
                const QPoint want(exactPixel(m, scale, 4, 1, &halfX),
                                  exactPixel(m, scale, 351, -1, &halfY));
                halves += halfX;
                EXPECT_EQ(m == n, halfX && halfY);
                if (*boardToPixel(v, v, scale, 355) != want)
                    ADD_FAILURE() << "coordinate " << m << "e-5 @" << scale;
            }
        }
    }
    EXPECT_EQ(halves, 2 * 1002);
}

TEST(BoardGeometry, PixelOutsideIntegerRangeIsNone) {
    EXPECT_FALSE(boardToPixel(1e12L, 0, 12, 355).has_value());
    EXPECT_FALSE(boardToPixel(0, -1e12L, 12, 355).has_value());
}

TEST(BoardGeometry, MarkerPixelsOfEachKind) {
    for (int kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(kind);
        QImage img = oliveImage();
        drawMarker(img, kind, clRed, 100, 50);
        expectMarker(img, 100, 50, pictureOf(kind), clRed, clOlive);
        int drawn = 0;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) drawn += pictureOf(kind)[r][c] != '.';
        EXPECT_EQ(differingPixels(img, oliveImage()), drawn);  // nothing outside the 5 x 5
    }
}

TEST(BoardGeometry, MarkerIsClippedAtTheEdges) {
    QImage img = oliveImage(10, 10);
    drawMarker(img, 2, clLime, 0, 9);
    EXPECT_EQ(pixelColor(img, 0, 9), clBlack);
    EXPECT_EQ(pixelColor(img, 1, 9), clLime);
    EXPECT_EQ(pixelColor(img, 2, 7), clBlack);
    drawMarker(img, 1, clLime, -100, 2000000000);  // wholly outside: nothing, no fault
}

TEST(BoardGeometry, UnknownKindDrawsNothing) {
    for (const int kind : {-1, 3, 4}) {
        QImage img = oliveImage();
        drawMarker(img, kind, clRed, 100, 50);
        EXPECT_EQ(img, oliveImage());
    }
}

TEST(BoardGeometry, HoverRingOnOliveShowsLightCyanWithinItsSquare) {
    for (const int scale : {12, 8}) {
        SCOPED_TRACE(scale);
        const int h = scale / 2;
        QImage img = oliveImage();
        drawHoverRing(img, 100, 100, scale);
        int minX = 9999, maxX = -1, minY = 9999, maxY = -1, changed = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (pixelColor(img, x, y) == clOlive) continue;
                ++changed;
                EXPECT_EQ(img.pixel(x, y), qRgb(127, 255, 255)) << x << "," << y;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        EXPECT_EQ(minX, 100 - h);
        EXPECT_EQ(maxX, 100 + h);
        EXPECT_EQ(minY, 100 - h);
        EXPECT_EQ(maxY, 100 + h);
        EXPECT_EQ(pixelColor(img, 100, 100), clOlive);  // not filled
        EXPECT_GT(changed, 4 * h);
    }
}

TEST(BoardGeometry, HoverRingTwiceRestoresEveryPixel) {
    QImage img(60, 60, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
    const QImage before = img;
    for (const QPoint at : {QPoint(30, 30), QPoint(2, 57)}) {  // the second one clipped
        drawHoverRing(img, at.x(), at.y(), 12);
        ASSERT_NE(img, before);
        // Every changed pixel is the complement of (green xor what was there).
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (img.pixel(x, y) == before.pixel(x, y)) continue;
                EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF,
                          ~(toRgb(clGreen) ^ before.pixel(x, y)) & 0xFFFFFF);
            }
        }
        drawHoverRing(img, at.x(), at.y(), 12);
        EXPECT_EQ(img, before);
    }
}

TEST(BoardGeometry, NearestDrillRoundsDistanceAndKeepsTheLowerNumberOnTies) {
    // 1-based table; pixels for scale 12: X = (px - 4) * 2.54 / 12.
    TDrillPoint pts[4] = {{}, {10.16L, 5.08L}, {12.7L, 5.08L}, {10.16L, 5.08L}};
    // Drill 1 at (52, 327), drill 2 at (64, 327), drill 3 on top of drill 1.
    NearestDrill n = nearestDrill(pts, 3, 58, 327, 12, 355);  // 6 from 1 and 2
    EXPECT_EQ(n.drill, 1);
    EXPECT_EQ(n.distance, 6);
    n = nearestDrill(pts, 3, 61, 331, 12, 355);  // sqrt(9+16) = 5 from drill 2
    EXPECT_EQ(n.drill, 2);
    EXPECT_EQ(n.distance, 5);
    n = nearestDrill(pts, 3, 56, 330, 12, 355);  // sqrt(16+9)=5 from 1 and 3: 1 stays
    EXPECT_EQ(n.drill, 1);
    // The root is rounded: sqrt(5*5 + 3*3) = 5.83 -> 6; sqrt(5*5+2*2) = 5.39 -> 5.
    EXPECT_EQ(nearestDrill(pts, 1, 57, 330, 12, 355).distance, 6);
    EXPECT_EQ(nearestDrill(pts, 1, 57, 329, 12, 355).distance, 5);
    EXPECT_EQ(nearestDrill(pts, 0, 57, 329, 12, 355).drill, 0);
}

TEST(BoardGeometry, NearestDrillPassesOverHolesFarOffTheBoard) {
    TDrillPoint pts[3] = {{}, {1e12L, 0}, {1e7L, 1e7L}};
    EXPECT_EQ(nearestDrill(pts, 2, 4, 351, 12, 355).drill, 2);
}

// Where the hover ring goes as the mouse moves: the boards of the window's
// own checks, drills at the pixels given for scale 12 (scale 8 where said).
TEST(BoardGeometry, HoverRingGoesToAHoleWithinFivePixelsOrStays) {
    // Drill 1 at (52, 327) [scale 8: (36, 335)], drill 2 at (64, 327).
    const TDrillPoint apart[3] = {{}, {10.16L, 5.08L}, {12.7L, 5.08L}};
    // Drill 1 at (16, 327), drill 2 left of it at (10, 327).
    const TDrillPoint close[3] = {{}, {2.54L, 5.08L}, {1.27L, 5.08L}};
    const struct {
        const TDrillPoint* points;
        int count, x, y, scale, current, want;
    } cases[] = {
        {apart, 2, 52 - 6, 327, 12, 0, 0},  // six pixels: no ring
        {apart, 2, 52 - 5, 327, 12, 0, 1},  // five: the ring comes
        {apart, 2, 52, 327, 12, 1, 1},      // on the ringed hole: it stays
        {apart, 2, 36 - 4, 335, 8, 0, 0},   // scale 8: four pixels are too far
        {apart, 2, 36 - 3, 335, 8, 0, 1},
        {close, 2, 13, 327, 12, 0, 1},   // three pixels from both: the lower number
        {close, 2, 9, 327, 12, 1, 2},    // the ring moves to drill 2
        {close, 2, 300, 100, 12, 2, 2},  // an empty stretch of board: the ring stays
        {close, 0, 16, 327, 12, 0, 0},   // no drills
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.x << "," << c.y << " @" << c.scale << " from " << c.current);
        EXPECT_EQ(hoverDrillAt(c.points, c.count, c.x, c.y, c.scale, 355, c.current), c.want);
    }
}
