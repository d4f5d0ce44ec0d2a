/*
 * Gives a board that already has its holes their drill diameters, by reading the same bytes again
 * with the drill-file library and pairing the holes by their order. Count and places must agree
 * before the first size is written, so a mismatch leaves the board's sizes untouched. The text
 * returned is the reason for a mismatch, and empty otherwise.
 */
#include "board/plain_sizes.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "prep/load.h"
#include "prep/source.h"

namespace qv {

namespace {

// Both read the same decimal text: what differs beyond the last digit a
// file writes is a different hole.
constexpr Real kSamePlace = 0.0005L;

QString place(Real x, Real y) {
    return QStringLiteral("X ") + formatFixed(x, 3) + QStringLiteral(" Y ") + formatFixed(y, 3);
}

}  // namespace

QString addLibrarySizes(const QString& fileName, const QByteArray& bytes, LoadedBoard& board) {
    if (board.count <= 0) return {};
    prep::LoadOptions options;
    options.read.sideParams = prep::sideParamsBeside(QFile::encodeName(fileName).toStdString());
    // As the window's own library reading (board/cad_reading.cpp): decimal
    // numbers are inch only where the file says so.
    options.read.decimalMeansMm = true;
    const prep::DrillLoad load =
        prep::loadDrillText(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                            shownFileName(fileName).toStdString(), options);
    const bool sized = std::any_of(load.holes.begin(), load.holes.end(),
                                   [](const prep::LoadedHole& h) { return h.diameter > 0; });
    // A refused file and one without a single diameter end quietly, with the same empty text as
    // success.
    if (load.verdict == prep::LoadVerdict::Refused || !sized) return {};
    const QString none = QStringLiteral("No drill sizes: ");
    // Equal counts also keep the index k - 1 within load.holes in both loops below.
    if (load.holes.size() != std::size_t(board.count))
        return none + QStringLiteral("the tool table's reading gives %1 holes, not %2")
                          .arg(load.holes.size())
                          .arg(board.count);
    for (int k = 1; k <= board.count; ++k) {
        const prep::LoadedHole& h = load.holes[std::size_t(k - 1)];
        const TDrillPoint& p = board.points[std::size_t(k)];
        // Each axis is compared by itself: 12.7004 against 12.7 passes, 12.701 does not.
        if (std::fabs(Real(h.x) - p.X) > kSamePlace || std::fabs(Real(h.y) - p.Y) > kSamePlace)
            return none + QStringLiteral("the tool table's reading puts hole %1 at ").arg(k) +
                   place(Real(h.x), Real(h.y)) + QStringLiteral(", not at ") + place(p.X, p.Y);
    }
    for (int k = 1; k <= board.count; ++k) {
        const double d = load.holes[std::size_t(k - 1)].diameter;
        // One sized hole is enough to get here, so others may lack a diameter: they get 0, the
        // table's mark for none given.
        board.sizes[std::size_t(k)] = d > 0 ? Real(d) : Real(0);
    }
    return {};
}

}  // namespace qv
