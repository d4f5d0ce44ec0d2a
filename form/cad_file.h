#pragma once
// A drill file read by the drill-file library (prep/load.h) turned into what
// the window shows and drills: the drill table with sizes and flags, and the
// few log lines that say how the file was read. Free of the window, so that
// the conversion is tested on its own; TForm1::LoadCadFile asks the operator
// and stores the result.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/drill_sizes.h"
#include "core/state.h"
#include "prep/load.h"

namespace qv {

// What went into the table.
struct CadTable {
    int count = 0;        // holes 1..count
    int graphScale = 12;  // 8 when a hole lies beyond the small board
};

// The holes of `load` in the file's order (in mm, as the library gives them,
// inches already converted), at most MaxDrills: points, diameters (0 where
// the file gives none) and flags (dfOrigin at X 0 Y 0, nothing else). With
// `onlySize`, only the holes of that diameter (NoDrillSizeGiven: those
// without one).
CadTable fillDrillTable(const prep::DrillLoad& load, std::optional<Real> onlySize,
                        DrillTable& points, DrillSizeTable& sizes, DrillFlagTable& flags);

// The drill sizes of all the holes of `load`, smallest first, no size last.
std::vector<DrillSizeGroup> cadSizeGroups(const prep::DrillLoad& load);

// The library's summary for the log, without its first line (the file's
// name, which the log already shows): "Units: inch, from header line 5:
// INCH,TZ", "T1: 0.61 mm 23 holes", "! 3 holes lie outside the travel".
QStringList cadLogLines(const prep::DrillLoad& load);

// The question before a guessed format is used: why, the reading and the
// board it gives, the runner-up.
QString cadQuestionText(const prep::DrillLoad& load);

}  // namespace qv
