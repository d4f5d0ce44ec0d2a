#pragma once
// Where a board lies, decided at load: a CAD program's origin is rarely the
// operator's. KiCad's default writes negative Y, P-CAD Y 201 to 216 mm: the
// machine never reaches such holes and the board view shows none of them.
// The operator is then offered where to put the origin: on the hole nearest
// the lower-left corner (the default: a hole to touch the tip down on), on
// the lower-left corner of the holes, or as in the file; and beside it, to
// mirror the board in X for drilling from the bottom side.
//
// He is asked when a hole lies outside the machine's travel (or off the
// board picture), no hole lies on the origin, and another origin helps: it
// brings every hole within the travel, or, for a board with holes left of or
// below the origin (where the machine never goes), it leaves fewer holes off.
// A file with a hole on X0 Y0 set its origin on purpose; a board within the
// travel loads as it always did, wherever its first hole lies (the origin is
// then the board's corner, as for the program's own files); a board larger
// than the travel, all on the positive side, or one far-off hole is not
// helped by another origin.

// The machine's travel: the CNC-1610's, 160 x 100 mm from the origin, as the
// drill-file tool checks it (prep/plan.h). The board picture: the board view,
// 508 x 355 pixels (form/unit2.cpp), at the smaller scale it takes for any
// board beyond the small one (core/drill_line.h, beyondSmallBoard): it shows
// X -1.27 to 160.0 and Y -1.27 to 111.4 mm, a little more than the travel.

#include <optional>

#include "board/loaded_board.h"
#include "core/board_placement.h"
#include "ui/platform.h"

namespace qv {

inline constexpr int BoardPictureWidth = 508;
inline constexpr int BoardPictureHeight = 355;
inline constexpr int BoardPictureScale = 8;

// True when the hole at `p` lies outside the machine's travel or off the
// board picture.
bool holeOffBoard(const TDrillPoint& p);

// Whether the operator is to be asked where `board` lies (see above).
bool boardToPlace(const LoadedBoard& board);

// Asks the operator where `board` lies; nothing when he cancels.
std::optional<BoardPlacement> askPlacement(const LoadedBoard& board, Dialogs& dialogs);

// Every hole of `board` placed by `p` (the file's holes `fileHoles`, hole k
// at fileHoles[k - 1]), its flags and scale as for a board read that way, and
// the placement named in its log (placementLogLines) after the count lines.
void placeBoard(LoadedBoard& board, const std::vector<TDrillPoint>& fileHoles,
                const BoardPlacement& p);

// The holes 1..count of `board`, as a list.
std::vector<TDrillPoint> holesOf(const LoadedBoard& board);

}  // namespace qv
