#pragma once
// The board picture drawn hole by hole: a marker at a position in mm, and
// every drill with the marker its flags call for.

#include <QImage>
#include <cstdint>

#include "core/types.h"
#include "ui/board_geometry.h"
#include "ui/colors.h"

namespace qv {

// Draws marker `kind` (mkBox to mkHoverRing) for a hole at (x, y) mm into a
// board picture with `graphScale` pixels per 2.54 mm. Any other kind, or a
// hole millions of millimetres off the board, draws nothing.
void drawBoardMarker(QImage& image, int graphScale, int kind, TColor color, Real x, Real y);

// The mark of a hole of another drill size, not in the next job: the 5 x 5
// outline of a box in gray, nothing inside, dim on the olive board beside the
// yellow crosses of the job's holes.
void drawOtherSizeMarker(QImage& image, int graphScale, Real x, Real y);

// Drills 1..count of the 1-based tables, each with the marker its flags call
// for: excluded a black cross in a box, drilled a lime one, of another drill
// size a gray outline, the origin a white cross in a box, the second
// reference point a white box, any other a yellow cross.
void drawDrills(QImage& image, int graphScale, const TDrillPoint* points, const std::int32_t* flags,
                int count);

}  // namespace qv
