#pragma once
// A board as a drill file gives it, whichever reader read it: the drill
// table the window draws, lists and drills, and the log lines that say how
// the file was read.

#include <QString>
#include <QStringList>
#include <vector>

#include "core/state.h"

namespace qv {

struct LoadedBoard {
    QString fileName;   // as given: the window's DrillFileName
    QString shownName;  // its last part, upper-cased: "BOARD.DRL"
    int count = 0;      // holes 1..count
    DrillTable points{};
    DrillSizeTable sizes{};  // mm; 0 where the file gives none
    DrillFlagTable flags{};  // dfOrigin at X 0 Y 0, nothing else
    int graphScale = 12;     // 8 when a hole lies beyond the small board
    // "File: BOARD.DRL", how the file was read, "3 Drills found",
    // "PCB-Graphics: 120dpi", then what the read fell short of or what the
    // board's job record says.
    QStringList log;
    // Why the read fell short ("Only the first 1500 holes were loaded."): the
    // holes read are shown, the operator is told, and no record is kept for
    // a board only partly read.
    QString problem;
    // The drill size ("0.80") when only the holes of one size were loaded:
    // a board of its own to the job record.
    QString recordSize;
    // With recordSize: the holes of the whole file, in its order. The board
    // is placed by them (board/board_origin.h), so that every size of the
    // file lies the same way under the drill.
    std::vector<TDrillPoint> allHoles;

    // The board of `fileName` before its holes: named, and its first log line.
    static LoadedBoard named(const QString& fileName);
    // Hole count+1 at `p` of diameter `size` (0: none given). False, and
    // nothing added, when the table is full.
    bool add(const TDrillPoint& p, Real size = 0);
    // The count and scale lines, once the holes are in.
    void logCount();
};

// What a new board clears of the shared state, before its file is even
// opened (a file that fails to open leaves the window empty): no holes, no
// sizes and no size chosen, the next drill the first of the emptied table
// (1 <= NextDrill <= DrillCount + 1), no hole under the mouse, the small
// board's scale.
void clearBoardState(State& s);

// The loaded board into the shared state: its file, holes, sizes, flags and
// scale, whatever the board before left there; the next drill its first.
void takeBoard(State& s, const LoadedBoard& board);

// Puts hole count+1 at `p` into a drill table: dfOrigin at X 0 Y 0, no other
// flag, and the scale of the board view it calls for. False, and nothing
// changed, when the table is full: it is never written past its end.
bool addHole(const TDrillPoint& p, DrillTable& points, DrillFlagTable& flags, int& count,
             int& graphScale);

}  // namespace qv
