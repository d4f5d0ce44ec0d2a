// RUN, PAUSE and STOP.
#include "ui/unit2.h"

namespace qv {

void TForm1::btRunJobClick() {}
void TForm1::btPAUSEClick() {}
void TForm1::btSTOPClick() {}

}  // namespace qv
