// The board picture drawn by the drills' flags, without the window.
#include <gtest/gtest.h>

#include "marker_check.h"
#include "ui/board_drawing.h"

using namespace qv;
using namespace qv::test;

// The first flag set, in this order, chooses the marker: excluded, drilled,
// another drill size, the origin, the second reference point; a hole found
// twice is marked as any other.
TEST(BoardDrawing, TheFirstFlagSetChoosesTheMarker) {
    const char* const outline[5] = {"CCCCC", "C...C", "C...C", "C...C", "CCCCC"};
    const struct {
        std::int32_t flags;
        const char* const* picture;
        TColor color;
    } cases[] = {
        {dfIgnored | dfDrilled | dfOrigin | dfRefPoint, kCrossBoxPicture, clBlack},
        {dfDrilled | dfOrigin | dfRefPoint | dfDouble, kCrossBoxPicture, clLime},
        {dfOtherSize | dfOrigin | dfRefPoint, outline, clGray},
        {dfOrigin | dfRefPoint, kCrossBoxPicture, clWhite},
        {dfRefPoint, kBoxPicture, clWhite},
        {dfDouble, kCrossPicture, clYellow},
        {0, kCrossPicture, clYellow},
    };
    const TDrillPoint points[2] = {{}, {10.16L, 5.08L}};  // pixel (52, 327) at scale 12
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const std::int32_t flags[2] = {0, c.flags};
        QImage img = oliveImage();
        drawDrills(img, 12, points, flags, 1);
        expectMarker(img, 52, 327, c.picture, c.color, clOlive);
    }
}

TEST(BoardDrawing, AnUnknownKindOrAHoleFarOffDrawsNothing) {
    const struct {
        int kind;
        Real x, y;
    } cases[] = {{4, 10.16L, 5.08L}, {-1, 10.16L, 5.08L}, {mkCross, 1e12L, 5.08L}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QImage img = oliveImage();
        drawBoardMarker(img, 12, c.kind, clRed, c.x, c.y);
        EXPECT_EQ(img, oliveImage());
    }
}
