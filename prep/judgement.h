#pragma once
// How the reader weighs the possible readings of a drill file that does not
// say how its numbers are written: what it tries, what it finds implausible
// and by how much, and when it refuses to choose. All of it in one table, so
// the judgement can be read, explained (--explain) and tested in one place.
//
// A reading's score is a sum of terms, lower is likelier. Most terms measure
// how far, in powers of ten, a size lies outside the range a board's sizes
// lie in: a size ten times too large costs its weight once, a hundred times
// too large twice.

#include <array>
#include <cstddef>

#include "prep/excellon.h"

namespace qv::prep {

// Sizes inside [low, high] cost nothing.
struct Range {
    double low = 0;
    double high = 0;
};

struct ReadingWeights {
    // The sizes of the drills in the tool table, in mm. Each tool is measured
    // on its own and the average taken, so one odd tool does not outvote the
    // rest. Drill sizes are the surest sign of the units and digits: a board
    // is drilled with a few tenths of a mm up to a few mm.
    Range holeSize;
    double holeSizeWeight;

    // The larger side of the holes' extent, in mm, weighed from two holes on.
    Range boardSize;
    double boardSizeWeight;
    std::size_t boardSizeFromHoles;

    // The hole farthest from the origin, in mm: CAD programs place boards
    // near their origin, though some (KiCad) at an offset of a few hundred mm.
    double farthest;
    double farthestWeight;

    // The median distance from a hole to its nearest neighbour, in mm,
    // weighed from this many holes on: pins sit a pitch apart.
    Range spacing;
    double spacingWeight;
    std::size_t spacingFromHoles;

    // The median of that distance divided by the hole's own width, weighed
    // when this many holes have a sized tool. The width of a hole does not
    // change with the digits, its distance does, so this tells the digits
    // apart where sizes alone would not.
    Range spacingPerWidth;
    double spacingPerWidthWeight;
    std::size_t spacingPerWidthFromHoles;

    // What a size of zero costs in place of its distance from the range
    // (the holes all on one spot): no reading makes that a board.
    double sizeOfNothing;

    // The share of the whole numbers that start with a zero, for a reading
    // that leaves leading zeros out (or end with one, for trailing zeros):
    // such a file never writes them, so each one speaks against the reading.
    double zerosWeight;

    // Added to every digit format but the usual one for its units, so that
    // among readings that fit equally well the usual one is taken.
    double unusualDigits;

    // A score above this is no board: the file is refused (or, when it
    // declares its format, warned of).
    double implausible;

    // The winner must beat the best reading that gives other holes by this
    // much; closer than that, the file is refused rather than guessed.
    double margin;

    // Fewer holes than this say little about a board: where a guess between
    // them rests on where they lie alone (the drill sizes and the zeros do
    // not tell the readings apart by the margin), the operator is asked.
    std::size_t fewHoles;

    // The digit formats tried when the file does not give them, the usual
    // one for its units first. A reading is labelled by the digits its
    // numbers really use (reading_choice.cpp), so two formats that read every
    // number alike are weighed once.
    std::array<Digits, 5> inchDigits;
    std::array<Digits, 7> mmDigits;
};

inline constexpr ReadingWeights kWeights{
    // 0.15 mm is below the finest drill a hobby machine holds, 7 mm above the
    // largest mounting hole it drills; 3 per tenfold because a drill size
    // ten times off is the plainest sign of a wrong reading.
    .holeSize = {0.15, 7.0},
    .holeSizeWeight = 3,
    // From a small breakout (8 mm) to a large board (400 mm).
    .boardSize = {8, 400},
    .boardSizeWeight = 2,
    .boardSizeFromHoles = 2,
    // One and a half metres: beyond any CAD program's sheet, weighed lightly
    // because boards placed far out on a large sheet do happen.
    .farthest = 1500,
    .farthestWeight = 1,
    // 0.6 mm (fine-pitch vias) to 12 mm (a sparse board), from six holes
    // on: fewer say little about a pitch.
    .spacing = {0.6, 12},
    .spacingWeight = 2,
    .spacingFromHoles = 6,
    // A neighbour 1.2 to 8 hole widths away: closer and the holes would
    // merge, farther and they are no row of pins.
    .spacingPerWidth = {1.2, 8},
    .spacingPerWidthWeight = 2,
    .spacingPerWidthFromHoles = 6,
    // As much as a size a thousand times off.
    .sizeOfNothing = 3,
    // Every number written with a zero the reading says is left out costs
    // as much as a board ten times too large.
    .zerosWeight = 2,
    // Small enough never to outweigh a real difference in fit.
    .unusualDigits = 0.02,
    // Drills half a tenfold (about three times) beyond their range, or a
    // board 5.6 times beyond its own: no reading a user would want.
    .implausible = 1.5,
    // A board a tenth of a tenfold (26 %) nearer its range: closer than
    // that, the holes do not tell the readings apart.
    .margin = 0.2,
    // As many as the spacing of neighbours is weighed from: below, the
    // extent of a few holes alone decides, and two holes of a board ten
    // times smaller lie as plausibly as two of the real one.
    .fewHoles = 6,
    // 2:4 is what nearly every inch file uses, 3:3 nearly every mm file.
    // 3:5 for both: PADS writes inch with three integer digits and five
    // decimals, Pulsonix mm with five decimals.
    .inchDigits = {{{2, 4}, {2, 5}, {2, 3}, {2, 6}, {3, 5}}},
    .mmDigits = {{{3, 3}, {4, 4}, {3, 2}, {4, 3}, {3, 4}, {4, 2}, {3, 5}}},
};

}  // namespace qv::prep
