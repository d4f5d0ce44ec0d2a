#pragma once
// The colours the window gives what the job engine reports.

#include "core/types.h"
#include "job/job_display.h"
#include "ui/colors.h"

namespace qv {

// The size-warning lamp beside the alignment read-out: green while the
// board's size error is within 0.1 %, through yellow and orange to red
// beyond 0.4 %.
struct LampColors {
    TColor fill;
    TColor outline;
};
LampColors sizeWarningColors(Real sizeError);

// The RUN lamp: dark green ready, lime while a job runs, yellow while an
// operation waits for the machine.
TColor runLampColor(RunLamp lamp);

}  // namespace qv
