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

// One reading of the numbers the library weighed, as the operator is
// offered it when the file does not say how its numbers are written.
struct ReadingOffer {
    prep::NumberFormat format;
    QString name;  // "inch, 2:4, leading zeros left out"
    // The name and the board it gives: "...: board 90.9 x 35.7 mm, holes
    // 0.50 to 2.00 mm" ("no hole sizes" when the file gives none).
    QString text;
    bool taken = false;  // the reading the library read the holes by
};

// Whether the operator chooses the reading: it was guessed, or no reading
// fits well enough to take unasked. A file with nothing to read is refused
// with its reason instead.
bool readingToChoose(const prep::DrillLoad& load);

// The readings weighed, likeliest first; of several that give the same
// board and text, the likeliest.
std::vector<ReadingOffer> readingOffers(const prep::DrillLoad& load);

// The box's text above the readings: why the operator is asked.
QString readingChoiceText(const prep::DrillLoad& load, const QString& shownName);

}  // namespace qv
