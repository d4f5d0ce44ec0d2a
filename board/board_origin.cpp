/*
 * Decides whether a loaded board needs another origin, offers the operator the choices, and moves
 * the holes to the one taken. The loader calls boardToPlace first, askPlacement only when that
 * says yes, and placeBoard last; a placement kept in a job record goes to placeBoard unasked. Both
 * the decision and the question use the whole file's holes where the board carries them, while
 * placeBoard moves the holes it is handed. Trial placements work on copies, so the board itself
 * changes only in placeBoard.
 */
#include "board/board_origin.h"

#include <algorithm>

#include "core/drill_line.h"
#include "core/text.h"
#include "prep/plan.h"
#include "ui/board_geometry.h"

namespace qv {

namespace {

// Starts with a space because it is appended straight to a hole number: "Hole 12 of the whole
// file".
const QString kOfTheWholeFile = QStringLiteral(" of the whole file");

struct Extent {
    Real minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Needs at least one hole, since the extent starts from the first. Starting from zeros would
// stretch a board at X 20 to 50 down to X 0.
Extent extentOf(const std::vector<TDrillPoint>& holes) {
    Extent e{holes.front().X, holes.front().X, holes.front().Y, holes.front().Y};
    for (const TDrillPoint& h : holes) {
        e.minX = std::min(e.minX, h.X);
        e.maxX = std::max(e.maxX, h.X);
        e.minY = std::min(e.minY, h.Y);
        e.maxY = std::max(e.maxY, h.Y);
    }
    return e;
}

int holesOff(const std::vector<TDrillPoint>& holes) {
    return int(std::count_if(holes.begin(), holes.end(), holeOffBoard));
}

// Keeps the order, so a hole has the same number before and after.
std::vector<TDrillPoint> placed(const std::vector<TDrillPoint>& holes, const BoardPlacement& p) {
    std::vector<TDrillPoint> out;
    out.reserve(holes.size());
    for (const TDrillPoint& h : holes) out.push_back(p.apply(h));
    return out;
}

QString mm(Real v) {
    return formatFixed(v, 2);
}

// "X 0.00 to 50.80, Y 0.00 to 30.48 mm", and the holes it leaves off the
// board: ", 3 holes outside the travel or off the picture".
QString rangeText(const std::vector<TDrillPoint>& holes) {
    const Extent e = extentOf(holes);
    return "X " + mm(e.minX) + " to " + mm(e.maxX) + ", Y " + mm(e.minY) + " to " + mm(e.maxY) +
           " mm";
}

QString boardText(const std::vector<TDrillPoint>& holes) {
    QString text = rangeText(holes);
    const int off = holesOff(holes);
    if (off == 1) text += QStringLiteral(", 1 hole outside the travel or off the picture");
    if (off > 1)
        text += ", " + QString::number(off) + " holes outside the travel or off the picture";
    return text;
}

// Text and placement stay together, so the option picked leads straight to the placement its text
// described.
struct Offer {
    BoardPlacement placement;
    QString text;
};

// The three choices, mirrored or not, each with the board it gives.
std::vector<Offer> offers(const std::vector<TDrillPoint>& holes, bool mirrored,
                          const QString& ofFile) {
    // Found anew for the mirrored board, because mirroring in X swaps left and right and another
    // hole may then be nearest.
    const int nearest = holeNearestLowerLeft(holes, mirrored);
    const BoardPlacement onHole =
        *placementOf(holes, BoardPlacement::OnHole, mirrored, nearest);
    const BoardPlacement onCorner = *placementOf(holes, BoardPlacement::OnCorner, mirrored);
    const BoardPlacement asInFile = *placementOf(holes, BoardPlacement::AsInFile, mirrored);
    // askPlacement picks by position in this list, so the order must be the same for both values
    // of `mirrored`.
    return {
        {onHole, "Hole " + QString::number(nearest) + ofFile +
                     ", nearest the lower-left corner: " + boardText(placed(holes, onHole))},
        {onCorner, "The lower-left corner of the holes: " + boardText(placed(holes, onCorner))},
        {asInFile, "As in the file: " + boardText(placed(holes, asInFile))},
    };
}

QString questionText(const LoadedBoard& board, const std::vector<TDrillPoint>& holes) {
    const Extent e = extentOf(holes);
    QString why;
    const int off = holesOff(holes);
    if (off > 0)
        why = (off == 1 ? QStringLiteral("1 hole lies") : QString::number(off) + " holes lie") +
              QStringLiteral(" outside the machine's travel (%1 x %2 mm) or off the board picture.")
                  .arg(int(prep::PlanOptions{}.travelWidth))
                  .arg(int(prep::PlanOptions{}.travelHeight));
    else
        why = QStringLiteral("No hole lies on the origin (X0 Y0).");
    return board.shownName + ": " + QString::number(holes.size()) + " holes, " +
           mm(e.maxX - e.minX) + " x " + mm(e.maxY - e.minY) + " mm, at " + rangeText(holes) +
           " in the file.\n" + why + "\n\nWhere is the origin to be?";
}

}  // namespace

bool holeOffBoard(const TDrillPoint& p) {
    const prep::PlanOptions travel;
    // The far edge of the travel still counts as on the board. The picture's far edge doesn't, as
    // its pixels end at width - 1 and height - 1.
    if (p.X < 0 || p.Y < 0 || p.X > Real(travel.travelWidth) || p.Y > Real(travel.travelHeight))
        return true;
    const std::optional<QPoint> px = boardToPixel(p.X, p.Y, BoardPictureScale, BoardPictureHeight);
    return !px || px->x() < 0 || px->x() >= BoardPictureWidth || px->y() < 0 ||
           px->y() >= BoardPictureHeight;
}

std::vector<TDrillPoint> holesOf(const LoadedBoard& board) {
    // Holes are numbered from 1 in the board's table, so entry 0 is skipped; in the vector hole k
    // is at k - 1.
    return {board.points.begin() + 1, board.points.begin() + 1 + board.count};
}

static std::vector<TDrillPoint> placingHoles(const LoadedBoard& board) {
    return board.allHoles.empty() ? holesOf(board) : board.allHoles;
}

bool boardToPlace(const LoadedBoard& board) {
    if (board.count <= 0) return false;
    const std::vector<TDrillPoint> holes = placingHoles(board);
    // A hole on X0 Y0 is the file's own origin, chosen on purpose: the
    // operator touches down on it, as he always did.
    if (std::any_of(holes.begin(), holes.end(),
                    [](const TDrillPoint& p) { return p.X == 0 && p.Y == 0; }))
        return false;
    const int off = holesOff(holes);
    if (off == 0) return false;
    // Another origin: the least holes it leaves off.
    int leastOff = off;
    for (const BoardPlacement::Origin o : {BoardPlacement::OnHole, BoardPlacement::OnCorner}) {
        const BoardPlacement p = *placementOf(holes, o, false, holeNearestLowerLeft(holes, false));
        leastOff = std::min(leastOff, holesOff(placed(holes, p)));
    }
    // Every hole on the board with another origin; or holes left of or
    // below the origin, where the machine never goes, and fewer of them off.
    const bool negative = std::any_of(holes.begin(), holes.end(),
                                      [](const TDrillPoint& p) { return p.X < 0 || p.Y < 0; });
    // With 4 of 10 holes off and 2 at best, the operator is asked only if some hole has a negative
    // coordinate. With 0 at best he is asked in either case.
    return leastOff == 0 || (negative && leastOff < off);
}

std::optional<BoardPlacement> askPlacement(const LoadedBoard& board, Dialogs& dialogs) {
    const std::vector<TDrillPoint> holes = placingHoles(board);
    const QString ofFile = board.allHoles.empty() ? QString() : kOfTheWholeFile;
    const std::vector<Offer> plain = offers(holes, false, ofFile);
    const std::vector<Offer> mirrored = offers(holes, true, ofFile);
    Dialogs::CheckedChoice c;
    c.text = questionText(board, holes);
    for (const Offer& o : plain) c.options << o.text;
    for (const Offer& o : mirrored) c.optionsChecked << o.text;
    c.check = QStringLiteral("Mirror the board in X: drilling from the bottom side");
    c.preferred = 0;
    c.cancel = QStringLiteral("Cancel");
    const Dialogs::Chosen chosen = dialogs.chooseWithCheck(c);
    // An answer outside the list counts as cancel, and the loader then shows nothing.
    if (chosen.option < 0 || chosen.option >= int(plain.size())) return std::nullopt;
    return (chosen.checked ? mirrored : plain)[std::size_t(chosen.option)].placement;
}

// `fileHoles` must be a copy, not a view of the board's table, which is refilled here while they
// are read. The flags are cleared too, so marks from a job record have to be set afterwards, as
// the loader's resume does.
void placeBoard(LoadedBoard& board, const std::vector<TDrillPoint>& fileHoles,
                const BoardPlacement& p) {
    const int count = std::min(board.count, int(fileHoles.size()));
    board.count = 0;
    // The scale starts again from 12, logged as 120dpi, and is worked out for the placed holes;
    // the scale found for the file's own coordinates may not suit them.
    board.graphScale = 12;
    board.flags.fill(0);
    // Added in file order, so hole k stays hole k: the job record lists drilled and ignored holes
    // by these numbers.
    for (int k = 1; k <= count; ++k)
        addHole(p.apply(fileHoles[std::size_t(k - 1)]), board.points, board.flags, board.count,
                board.graphScale);
    // The scale line follows the board as placed.
    for (QString& line : board.log)
        if (line.startsWith(QStringLiteral("PCB-Graphics: ")))
            line = QStringLiteral("PCB-Graphics: ") + QString::number(board.graphScale * 10) +
                   QStringLiteral("dpi");
    QStringList lines = placementLogLines(p);
    // A board of one size is placed by the whole file's holes: the hole is
    // numbered as in the file, not in the window's list.
    if (!board.allHoles.empty() && p.origin == BoardPlacement::OnHole)
        lines.last().replace(QStringLiteral(": X "), kOfTheWholeFile + QStringLiteral(": X "));
    board.log << lines;
}

}  // namespace qv
