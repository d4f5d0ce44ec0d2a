#pragma once
// The arithmetic and the pixels of the board view, without the window: where
// a hole lies on the picture, the markers drawn around it, the hover ring and
// the hole nearest to the mouse.

#include <QImage>
#include <QPoint>
#include <optional>

#include "core/types.h"
#include "ui/colors.h"

namespace qv {

// Marker kinds of the board view.
enum TMarkerKind { mkBox = 0, mkCross = 1, mkCrossBox = 2, mkHoverRing = 3 };

// Board margin in pixels: the origin lies this far from the left and bottom edges.
inline constexpr int BoardMargin = 4;

// The pixel of a hole at (x, y) mm on a picture `height` pixels high, with
// `graphScale` pixels per 2.54 mm; board Y grows upward on the screen. The
// products and quotients are taken in extended precision, 2.54 included, in
// the order
//   px = nearest(x * scale / 2.54 + 4), py = nearest((height - 4) - y * scale / 2.54),
// an exact half going to the even integer: a coordinate that lies exactly
// half-way between two pixels (X0.3175 at scale 12, 5.5 px) goes to the even
// one even though binary floating point holds it only approximately. Empty
// when a result does not fit a signed 32-bit integer (a hole millions of
// millimetres off the board).
std::optional<QPoint> boardToPixel(Real x, Real y, int graphScale, int height);

// The 5 x 5 pattern of a marker kind 0 (box), 1 (cross) or 2 (cross in box):
// row dy + 2, column dx + 2; 'C' the colour passed, 'K' black, 'Y' yellow,
// '.' a pixel left as it was. nullptr for any other kind.
const char* const* markerPattern(int kind);

// Draws marker `kind` (0 to 2) centred on (px, py) into the image, pixel by
// pixel, leaving out pixels outside the image. Any other kind draws nothing.
void drawMarker(QImage& image, int kind, TColor color, int px, int py);

// The outline of the 5 x 5 box alone, in `color`, nothing inside: the mark
// of a hole that is not in the next job (another drill size).
void drawOutlineMarker(QImage& image, TColor color, int px, int py);

// Half the side of the square the hover ring is inscribed in.
inline int hoverRadius(int graphScale) {
    return graphScale / 2;
}

// The hover ring: the 1-pixel outline of the circle inscribed in the square
// (px - h, py - h) .. (px + h, py + h), h = hoverRadius, drawn in clGreen in
// NOT-XOR mode, so that drawing it a second time restores every pixel.
void drawHoverRing(QImage& image, int px, int py, int graphScale);

struct NearestDrill {
    int drill = 0;        // drill number, 0 when there is none
    qint64 distance = 0;  // pixels, rounded to the nearest integer
};

// The drill (1..count of the 1-based table `points`) whose pixel is nearest to
// the mouse at (x, y): integer pixel offsets, the root of the sum of squares
// rounded to the nearest integer; on equal distance the lower number wins.
// Holes whose pixel does not fit an integer are passed over.
NearestDrill nearestDrill(const TDrillPoint* points, int count, int x, int y, int graphScale,
                          int height);

// The drill the hover ring belongs on after the mouse moved to (x, y): the
// nearest hole when its pixel lies closer than hoverRadius (within 5 pixels
// at scale 12), the lower number on a tie; otherwise the ring stays where it
// was, on `current` (0: no ring). Over an empty stretch of the board the ring
// does not go away: only leaving the view takes it off.
int hoverDrillAt(const TDrillPoint* points, int count, int x, int y, int graphScale, int height,
                 int current);

}  // namespace qv
