// The board view's arithmetic and pixels, without the window.
#include <gtest/gtest.h>

#include <QRandomGenerator>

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
