#pragma once
// The choice of reading: when a drill file does not say how its numbers are
// written, every reading still open (units, zeros left out, digits) is walked
// and weighed by the board it gives (board size, hole sizes, the spacing of
// neighbouring holes, how the numbers are written), and the most plausible is
// taken, or none when two different boards come out nearly equal. A format the
// file declares is weighed too, to warn when it gives no plausible board.
//
// Offers: Reading, openReadings(), chooseReading(), weigh() and describe().
// The weights themselves are in judgement.h. Internal to the drill reader.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "prep/excellon.h"
#include "prep/excellon_statements.h"
#include "prep/hole_walker.h"

namespace qv::prep::excellon {

struct Reading {
    NumberFormat format;
    bool isDefault;  // the usual digits for its units, preferred among equals
};

// Every reading still open, in the order of preference among equals.
std::vector<Reading> openReadings(const Scan& s, const NumberFormat& known);

// Weighs every open reading by the board it gives and takes the most
// plausible. Empty, with the reading's error set, when none is plausible or
// two different boards come out nearly equal.
std::optional<std::size_t> chooseReading(const Scan& s, const std::vector<Reading>& readings,
                                         const NumberFormat& known, DrillReading& r);

// The score of the board that walk `w` gives in format `f`. isDefault: the
// usual digits for the units; zeroStats: count the zeros the reading says
// are left out (not for a format the file declares).
Candidate weigh(const Scan& s, const NumberFormat& f, const Walk& w, bool isDefault,
                bool zeroStats = true);

// "inch, 2:4, leading zeros left out: board 50.0 x 40.0 mm, holes 0.80 to 1.00 mm".
std::string describe(const Candidate& c);

}  // namespace qv::prep::excellon
