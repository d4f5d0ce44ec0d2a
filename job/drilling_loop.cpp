// The drilling stage of a job.
#include "ui/unit2.h"

namespace qv {

void TForm1::CNC_DrillAll() {}
void TForm1::CNC_WaitToContinue() {}

}  // namespace qv
