// Status polling and moves.
#include "ui/unit2.h"

namespace qv {

void TForm1::GetMachinePos() {}
bool TForm1::CNC_WaitFinished() { return true; }
bool TForm1::CNC_MoveTo(Real, Real) { return false; }

}  // namespace qv
