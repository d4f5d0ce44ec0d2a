// The alignment correction.
#include "core/alignment.h"
#include "ui/unit2.h"

namespace qv {

Real TForm1::CalcAngleError() {
    return calcAngleError(*this);
}
Real TForm1::CalcSizeError() {
    return calcSizeError(*this);
}
TDrillPoint TForm1::CorrectDrillPoint(TDrillPoint p) {
    return correctDrillPoint(*this, p);
}

}  // namespace qv
