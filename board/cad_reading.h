#pragma once
// A drill file of another CAD program (inch, zeros left out, a stated number
// format) read by the drill-file library (prep/load.h): the reading confirmed
// by the operator where it was guessed, one drill size offered where the
// file holds more holes than the table, and the holes put into the board
// with their sizes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "board/loaded_board.h"
#include "core/drill_sizes.h"
#include "prep/load.h"
#include "ui/platform.h"

namespace qv {

// The whole of a drill file's `bytes` read by the library, asking the
// operator through `dialogs` where he must decide. Nothing when nothing is
// to be loaded: the library refused the file (he is shown why), or he did
// not confirm the guessed reading, or chose no drill size; `cancelled`
// (when given) tells the last two from the first.
std::optional<LoadedBoard> readWithLibrary(const QString& fileName, const QByteArray& bytes,
                                           Dialogs& dialogs, bool* cancelled = nullptr);

// The holes of `load` in the file's order (in mm, as the library gives them,
// inches already converted), at most MaxDrills, into `board`: points,
// diameters (0 where the file gives none) and flags (dfOrigin at X 0 Y 0,
// nothing else). With `onlySize`, only the holes of that diameter
// (NoDrillSizeGiven: those without one).
void fillDrillTable(const prep::DrillLoad& load, std::optional<Real> onlySize, LoadedBoard& board);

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
