/*
 * Builds a board hole by hole and hands it to the shared state. addHole settles a hole's number,
 * flag and its effect on the scale, and LoadedBoard::add puts the size beside it. takeBoard copies
 * whole tables, so nothing of the former board's holes remains.
 */
#include "board/loaded_board.h"

#include "core/drill_line.h"
#include "core/text.h"

namespace qv {

LoadedBoard LoadedBoard::named(const QString& fileName) {
    LoadedBoard board;
    board.fileName = fileName;
    board.shownName = shownFileName(fileName);
    board.log << QStringLiteral("File: ") + board.shownName;
    return board;
}

bool LoadedBoard::add(const TDrillPoint& p, Real size) {
    if (!addHole(p, points, flags, count, graphScale)) return false;
    // addHole has already raised count, so it is now the new hole's own number.
    sizes[std::size_t(count)] = size;
    return true;
}

void LoadedBoard::logCount() {
    log << QString::number(count) + QStringLiteral(" Drills found");
    log << QStringLiteral("PCB-Graphics: ") + QString::number(graphScale * 10) +
               QStringLiteral("dpi");
}

void clearBoardState(State& s) {
    s.DrillCount = 0;
    s.NextDrill = 1;
    s.HoverDrill = 0;
    s.GraphScale = 12;
    s.DrillSizes.fill(0);
    s.JobDrillSize = 0;
}

// HoverDrill and JobDrillSize are not set here; clearBoardState is what resets them.
void takeBoard(State& s, const LoadedBoard& board) {
    s.DrillFileName = board.fileName;
    s.DrillCount = board.count;
    s.DrillPoints = board.points;
    s.DrillSizes = board.sizes;
    s.DrillFlags = board.flags;
    s.GraphScale = board.graphScale;
    s.NextDrill = 1;
}

bool addHole(const TDrillPoint& p, DrillTable& points, DrillFlagTable& flags, int& count,
             int& graphScale) {
    if (count >= MaxDrills) return false;
    const std::size_t k = std::size_t(++count);
    points[k] = p;
    flags[k] = p.X == 0 && p.Y == 0 ? dfOrigin : 0;
    // One far hole sets the scale for the whole board; nearer holes after it do not raise it
    // again.
    if (beyondSmallBoard(p)) graphScale = 8;
    return true;
}

}  // namespace qv
