// The guided drilling job.
#include "ui/unit2.h"

namespace qv {

void TForm1::CNC_RunJob() {}

}  // namespace qv
