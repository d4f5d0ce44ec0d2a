// The alignment correction.
#include "ui/unit2.h"

namespace qv {

Real TForm1::CalcAngleError() { return 0; }
Real TForm1::CalcSizeError() { return 1; }
TDrillPoint TForm1::CorrectDrillPoint(TDrillPoint p) { return p; }

}  // namespace qv
