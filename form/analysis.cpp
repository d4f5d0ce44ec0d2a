// Analysis of the drill plan at the start of a job.
#include "core/plan_analysis.h"
#include "ui/unit2.h"

namespace qv {

void TForm1::FindDoubleDrills() {
    const std::int32_t pairs = markDoubleDrills(DrillPoints, DrillCount, DrillFlags);
    if (pairs > 0) AddLog(QStringLiteral("Number of Double-Drills: ") + QString::number(pairs));
}

// The farthest drill becomes the nominal second reference point even when it
// is too close to the origin to measure by; only a usable one is marked.
bool TForm1::FindRef2Point() {
    const Ref2Choice choice = chooseRef2Point(DrillPoints, DrillCount);
    if (choice.drill == 0) return false;
    RefPointX = DrillPoints[choice.drill].X;
    RefPointY = DrillPoints[choice.drill].Y;
    if (!choice.farEnough) return false;
    DrillFlags[choice.drill] |= dfRefPoint;
    return true;
}

}  // namespace qv
