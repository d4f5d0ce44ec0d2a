#pragma once
// Drill sizes for a file the plain reader reads (KiCad's default output:
// decimal millimetres, `T1C0.800` in the header, `T1` before its holes).
// The plain reader passes the tool lines over; the drill-file library reads
// the same file with its tools, and its sizes are taken only where it finds
// the very holes the plain reader found, hole for hole: a size put on the
// wrong hole would send the wrong bit into the board.

#include <QByteArray>
#include <QString>

#include "board/loaded_board.h"

namespace qv {

// Gives holes 1..count of `board`, read by the plain reader from `bytes`,
// the sizes the library reads for them. Nothing changes when the file gives
// no sizes. Where the library's holes differ from the board's in number or
// in any place, no size is given, and the reason, for the log, is returned
// ("No drill sizes: ..."); otherwise an empty text.
QString addLibrarySizes(const QString& fileName, const QByteArray& bytes, LoadedBoard& board);

}  // namespace qv
