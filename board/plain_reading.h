#pragma once
// The plain reader: every line that begins with a capital X is one hole, its
// X and Y in decimal millimetres (core/drill_line.h); every other line is
// passed over. Right for the files this program has always read; the board
// loader (board/board_loader.h) gives it only those.

#include <QByteArray>

#include "board/loaded_board.h"

namespace qv {

// The holes of `bytes` into `board`, in file order, and the count and scale
// lines into its log. A line too long to be a hole is passed over whole. The
// read ends where the table does: false when a further hole line found it
// full (those after are not read).
bool readPlainHoles(const QByteArray& bytes, LoadedBoard& board);

}  // namespace qv
