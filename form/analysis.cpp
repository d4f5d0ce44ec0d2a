// Analysis of the drill plan at the start of a job.
#include "core/plan_analysis.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::FindDoubleDrills() {
    const std::int32_t pairs = findDoubleDrills(*this);
    if (pairs > 0) AddLog(QStringLiteral("Number of Double-Drills: ") + QString::number(pairs));
}

bool TForm1::FindRef2Point() {
    return findRef2Point(*this);
}

}  // namespace qv
