// What a new board does to the shared state, without the window: what its
// start clears, and what the loaded board replaces, whatever the board
// before left behind. (The window's list, log, panels and picture are
// tested in tests/core/drill_file_test.cpp.)
#include <gtest/gtest.h>

#include "board/loaded_board.h"

using namespace qv;

namespace {

// A board of `holes` as a reader gives it.
LoadedBoard boardOf(const QString& name, std::initializer_list<TDrillPoint> holes) {
    LoadedBoard board = LoadedBoard::named(name);
    for (const TDrillPoint& p : holes) board.add(p, 0.8L);
    board.logCount();
    return board;
}

// The state a big board leaves: every hole flagged, the next drill past the
// last, a hole under the mouse, a size chosen.
State afterABigBoard() {
    State s;
    clearBoardState(s);
    takeBoard(s, boardOf("/boards/big.drl", {{150, 1}, {0, 0}, {3, 3}, {4, 4}}));
    for (int k = 1; k <= 4; ++k) s.DrillFlags[k] = dfDrilled | dfIgnored | dfDouble | dfRefPoint;
    s.NextDrill = 5;
    s.HoverDrill = 2;
    s.JobDrillSize = 0.8L;
    return s;
}

}  // namespace

TEST(BoardState, ANewBoardStartsFromAnEmptyTable) {
    State s = afterABigBoard();
    ASSERT_EQ(s.GraphScale, 8);
    clearBoardState(s);
    EXPECT_EQ(s.DrillCount, 0);
    EXPECT_EQ(s.NextDrill, 1);
    EXPECT_EQ(s.HoverDrill, 0);
    EXPECT_EQ(s.GraphScale, 12);
    EXPECT_EQ(s.JobDrillSize, 0);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.DrillSizes[k], 0) << k;
    EXPECT_EQ(s.DrillFileName, "/boards/big.drl");  // a file that fails to open keeps the name
}

TEST(BoardState, ASecondSmallerBoardReplacesEverything) {
    State s = afterABigBoard();
    clearBoardState(s);
    takeBoard(s, boardOf("/boards/small.drl", {{1, 1}, {0, 0}}));
    EXPECT_EQ(s.DrillFileName, "/boards/small.drl");
    EXPECT_EQ(s.DrillCount, 2);
    EXPECT_EQ(s.DrillPoints[1].X, 1);
    EXPECT_EQ(s.DrillPoints[2].X, 0);
    EXPECT_EQ(s.DrillFlags[1], 0);
    EXPECT_EQ(s.DrillFlags[2], dfOrigin);
    EXPECT_EQ(s.DrillFlags[3], 0);  // nothing of the big board beyond the small one
    EXPECT_EQ(s.DrillSizes[1], 0.8L);
    EXPECT_EQ(s.DrillSizes[3], 0);
    EXPECT_EQ(s.NextDrill, 1);
    EXPECT_EQ(s.HoverDrill, 0);
    EXPECT_EQ(s.GraphScale, 12);
}
