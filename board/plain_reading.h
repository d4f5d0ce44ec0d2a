#pragma once
// The plain reader: every line that begins with a capital X is one hole, its
// X and Y in decimal millimetres (core/drill_line.h); a line with
// coordinates that is not such a line is read as the drill-file library
// reads it (an axis left out keeps its last value, a line it cannot read
// makes no hole) and named in the log; every other line is passed over.
// Right for the files this program has always read; the board loader
// (board/board_loader.h) gives it only those.

#include <QByteArray>

#include "board/loaded_board.h"

namespace qv {

// The holes of `bytes` into `board`, in file order; into its log, each odd
// line and what was made of it ("Line 2 "X12.5 Y3.2" read as X 12.500 Y
// 3.200", "Line 5 "X1.2.3Y4.0" not read: no hole made"), then the count and
// scale lines. A line too long to be a hole is passed over whole. The
// read ends where the table does: false when a further hole line found it
// full (those after are not read).
bool readPlainHoles(const QByteArray& bytes, LoadedBoard& board);

}  // namespace qv
