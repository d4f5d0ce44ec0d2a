// Analysis of the drill plan at the start of a job.
#include "ui/unit2.h"

namespace qv {

void TForm1::FindDoubleDrills() {}
bool TForm1::FindRef2Point() { return false; }

}  // namespace qv
