/*
 * Works out the shift, and optional mirror, that puts a drill file's origin on a chosen hole or on
 * the lower-left corner of the holes, and writes that choice as text for the job record and the
 * log. The mirror comes first throughout: corner, distances and shift are measured on X already
 * negated, the order BoardPlacement::apply uses. Reading a record back reruns placementOf on the
 * holes and accepts the line only if it writes out identically, so placementRecordText and
 * placementFromRecordText must change together.
 */
#include "core/board_placement.h"

#include <QStringList>
#include <algorithm>

#include "core/text.h"

namespace qv {

namespace {

TDrillPoint seen(const TDrillPoint& p, bool mirrored) {
    return {mirrored ? -p.X : p.X, p.Y};
}

struct Corner {
    Real x = 0;
    Real y = 0;
};

// Smallest X and smallest Y taken separately, so the corner need not be a hole: (10, 5) and (30,
// 2) give (10, 2), or (-30, 2) when mirrored. Reads holes.front(), so callers must rule out an
// empty list first.
Corner lowerLeft(const std::vector<TDrillPoint>& holes, bool mirrored) {
    Corner c{seen(holes.front(), mirrored).X, holes.front().Y};
    for (const TDrillPoint& h : holes) {
        c.x = std::min(c.x, seen(h, mirrored).X);
        c.y = std::min(c.y, h.Y);
    }
    return c;
}

// 0 - v rather than -v: a hole at 0 gives a shift of +0, never -0.
Real towardZero(Real v) {
    return Real(0) - v;
}

}  // namespace

int holeNearestLowerLeft(const std::vector<TDrillPoint>& holes, bool mirrored) {
    if (holes.empty()) return 0;
    const Corner c = lowerLeft(holes, mirrored);
    int best = 0;
    Real bestDistance = 0;
    for (std::size_t i = 0; i < holes.size(); ++i) {
        const TDrillPoint p = seen(holes[i], mirrored);
        const Real d = (p.X - c.x) * (p.X - c.x) + (p.Y - c.y) * (p.Y - c.y);
        // `best` is 0 until the first hole is taken, which is why `bestDistance` can start at 0.
        // The strict comparison keeps the lower number on a tie, and squared distances order the
        // holes as real ones would.
        if (best == 0 || d < bestDistance) {
            best = int(i) + 1;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<BoardPlacement> placementOf(const std::vector<TDrillPoint>& holes,
                                          BoardPlacement::Origin origin, bool mirrored, int hole) {
    if (holes.empty()) return std::nullopt;
    BoardPlacement p;
    p.origin = origin;
    p.mirrored = mirrored;
    if (origin == BoardPlacement::OnHole) {
        if (hole < 1 || hole > int(holes.size())) return std::nullopt;
        p.hole = hole;
        // The shift is the negated seen position: mirrored, a hole at (30, 2) is seen at (-30, 2)
        // and gets dx 30, dy -2, which lands it on X0 Y0.
        const TDrillPoint h = seen(holes[std::size_t(hole - 1)], mirrored);
        p.dx = towardZero(h.X);
        p.dy = towardZero(h.Y);
    } else if (origin == BoardPlacement::OnCorner) {
        const Corner c = lowerLeft(holes, mirrored);
        p.dx = towardZero(c.x);
        p.dy = towardZero(c.y);
    }
    return p;
}

QString signedMm(Real value) {
    QString text = formatFixed(value, 3);
    // Without its sign and point the text must be all zeros: "-0.000" has 6 characters and 4
    // zeros, so its sign goes and "+0.000" results, while "-0.001" has only 3 and stays.
    if (text.startsWith('-') && text.mid(1).remove('.').count('0') == text.size() - 2)
        text.remove(0, 1);  // "-0.000": a shift too small to show is none
    return text.startsWith('-') ? text : QStringLiteral("+") + text;
}

QString placementRecordText(const BoardPlacement& p) {
    QString text = QStringLiteral("origin");
    if (p.mirrored) text += QStringLiteral(" mirrored");
    switch (p.origin) {
        case BoardPlacement::OnHole: text += " hole " + QString::number(p.hole); break;
        case BoardPlacement::OnCorner: text += QStringLiteral(" corner"); break;
        case BoardPlacement::AsInFile: text += QStringLiteral(" file"); break;
    }
    return text + " X" + signedMm(p.dx) + " Y" + signedMm(p.dy);
}

std::optional<BoardPlacement> placementFromRecordText(const QString& text,
                                                      const std::vector<TDrillPoint>& holes) {
    QStringList words = text.split(' ');
    // The shortest record, "origin corner X... Y...", has four words; this also keeps words[0]
    // valid after the one or two removals below.
    if (words.size() < 4 || words[0] != QStringLiteral("origin")) return std::nullopt;
    words.removeFirst();
    const bool mirrored = words[0] == QStringLiteral("mirrored");
    if (mirrored) words.removeFirst();
    std::optional<BoardPlacement> p;
    if (words.size() == 4 && words[0] == QStringLiteral("hole")) {
        // Digits, no leading zero: as the record writes hole numbers (of the
        // whole file, for a record of one size: more than the table holds).
        const QString& n = words[1];
        // At most seven digits keeps toInt within range; whether the board has such a hole is left
        // to placementOf.
        const bool digits = !n.isEmpty() && n.size() <= 7 && n[0] != '0' &&
                            std::all_of(n.begin(), n.end(), [](QChar c) { return c.isDigit(); });
        if (!digits) return std::nullopt;
        p = placementOf(holes, BoardPlacement::OnHole, mirrored, n.toInt());
    } else if (words.size() == 3 && words[0] == QStringLiteral("corner")) {
        p = placementOf(holes, BoardPlacement::OnCorner, mirrored);
    } else if (words.size() == 3 && words[0] == QStringLiteral("file")) {
        p = placementOf(holes, BoardPlacement::AsInFile, mirrored);
    }
    // The numbers are written for the person reading; they must be those the
    // choice gives on this very file.
    if (!p || placementRecordText(*p) != text) return std::nullopt;
    // Carries the shift recomputed from the holes at full precision, not the record's numbers,
    // which are rounded to three decimals.
    return p;
}

QStringList placementLogLines(const BoardPlacement& p) {
    QStringList lines;
    if (p.mirrored) lines << QStringLiteral("Board mirrored in X: drilled from the bottom side");
    const QString shift = ": X " + signedMm(p.dx) + " Y " + signedMm(p.dy);
    switch (p.origin) {
        case BoardPlacement::OnHole:
            lines << "Origin moved to hole " + QString::number(p.hole) + shift;
            break;
        case BoardPlacement::OnCorner:
            lines << "Origin moved to the lower-left corner of the holes" + shift;
            break;
        case BoardPlacement::AsInFile: lines << QStringLiteral("Origin as in the file"); break;
    }
    return lines;
}

}  // namespace qv
