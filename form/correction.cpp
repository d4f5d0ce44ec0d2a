// The alignment correction. The measured second reference point is the work
// position the operator jogged to; with AutoCorrect off the holes are drilled
// where the file puts them.
#include "core/alignment.h"
#include "ui/unit2.h"

namespace qv {

Real TForm1::CalcAngleError() {
    if (!AutoCorrect) return 0;
    return boardRotation({RefPointX, RefPointY}, {PosX, PosY});
}

// Sets both scale factors too, to 1 when there is nothing to correct, so no
// factor from an earlier alignment survives.
Real TForm1::CalcSizeError() {
    const Real ratio = AutoCorrect ? boardScale({RefPointX, RefPointY}, {PosX, PosY}) : 1;
    ScaleX = ratio;
    ScaleY = ratio;
    return ratio;
}

TDrillPoint TForm1::CorrectDrillPoint(TDrillPoint p) {
    if (!AutoCorrect) return p;
    return correctedPosition(p, ScaleX, ScaleY, AngleError);
}

}  // namespace qv
