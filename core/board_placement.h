#pragma once
// Where a board lies under the drill: the shift (and the mirror) the holes of
// a drill file are given at load, so that the origin (X0 Y0) the operator
// touches the tip down on is a hole, or the lower-left corner of the holes,
// and the board lies within the machine's travel. CAD programs write their
// own origins: KiCad's default puts the board at negative Y, P-CAD at Y 200,
// Eagle a board's first hole at X24 Y27.
//
// The placement is named by how it was chosen (a hole, the holes' corner, the
// file's own origin, and the mirror), not by its numbers: the same choice on
// the same file gives the very same shift, bit for bit, so that a board
// continued from its job record lies exactly where its first holes were
// drilled (core/job_record.h keeps the choice).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/types.h"

namespace qv {

struct BoardPlacement {
    enum Origin {
        AsInFile,  // the file's own origin
        OnHole,    // the origin on hole `hole`
        OnCorner,  // the origin on the lower-left corner of the holes' extent
    };
    Origin origin = AsInFile;
    int hole = 0;           // OnHole: the hole (1-based) put on X0 Y0
    bool mirrored = false;  // X mirrored (X := -X) first: drilled from the bottom side
    Real dx = 0;            // then shifted by dx, dy
    Real dy = 0;

    // True when a hole lies elsewhere than in the file.
    bool moves() const { return mirrored || dx != 0 || dy != 0; }
    // Where a hole of the file lies on the machine.
    TDrillPoint apply(const TDrillPoint& p) const {
        return {(mirrored ? -p.X : p.X) + dx, p.Y + dy};
    }
};

// The placement `origin` (with `hole` for OnHole; 1..holes.size()) of the
// file's holes `holes` (hole k at holes[k - 1]), mirrored or not: its shift
// worked out. Nothing when `hole` is no hole of the board or the board has
// none.
std::optional<BoardPlacement> placementOf(const std::vector<TDrillPoint>& holes,
                                          BoardPlacement::Origin origin, bool mirrored,
                                          int hole = 0);

// The hole (1-based) nearest the lower-left corner of the holes' extent,
// mirrored or not: the hole the operator touches the tip down on. On equal
// distance the lower number. 0 without holes.
int holeNearestLowerLeft(const std::vector<TDrillPoint>& holes, bool mirrored);

// A shift as the log and the record write it: "-132.080", "+78.740", "+0.000".
QString signedMm(Real value);

// The placement as the job record keeps it: "origin hole 17 X-132.080
// Y+78.740", "origin corner X-24.000 Y-27.000", "origin file X+0.000 Y+0.000",
// each with " mirrored" after "origin" when the board is mirrored.
QString placementRecordText(const BoardPlacement& p);

// The placement a record line names, worked out again on the file's holes:
// nothing when the line is no such line, names no hole of the board, or its
// numbers are not those the choice gives on this file.
std::optional<BoardPlacement> placementFromRecordText(const QString& text,
                                                      const std::vector<TDrillPoint>& holes);

// The log's lines for a placement, one or two: "Board mirrored in X: drilled
// from the bottom side", then "Origin moved to hole 17: X -132.080 Y +78.740",
// "Origin moved to the lower-left corner of the holes: X -24.000 Y -27.000" or
// "Origin as in the file".
QStringList placementLogLines(const BoardPlacement& p);

}  // namespace qv
