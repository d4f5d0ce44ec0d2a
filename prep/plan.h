#pragma once
// From the holes of a drill file to the jobs the controller drills: duplicate
// holes dropped, mirrored for the bottom side, the origin moved, split by drill
// size, ordered for a short travel, and checked against the machine's travel.

#include <optional>
#include <string>
#include <vector>

#include "prep/excellon.h"
#include "prep/geometry.h"

namespace qv::prep {

// The controller's drill table holds this many holes.
inline constexpr std::size_t kControllerMaxHoles = 1500;

enum class Mirror { None, X, Y };

struct PlanOptions {
    Mirror mirror = Mirror::None;
    // Move the origin to the lower-left corner of the holes' extent: every
    // hole then lies at X >= 0, Y >= 0, but the corner itself may be no hole.
    bool originLowerLeft = false;
    // With originLowerLeft: the origin on the hole nearest that corner
    // instead, a hole the drill can be touched down on; holes left of or
    // below it then lie at negative X or Y.
    bool originOnHole = false;
    bool shortest = false;
    bool perTool = false;
    double travelWidth = 160;  // mm of the machine's travel
    double travelHeight = 100;
};

// One file for the controller: every hole drilled with one bit.
struct Job {
    std::vector<int> tools;  // tool numbers drilled in this job
    double diameter = -1;    // mm; negative when unknown or when the job mixes sizes
    std::vector<Hole> holes;
    double travelBefore = 0;  // mm from the origin through the holes, in the file's order
    double travelAfter = 0;   // the same in the order written
};

struct Plan {
    std::vector<Job> jobs;
    Extent extent;                  // of every hole, as written
    std::vector<std::string> done;  // what was changed, in words
    std::vector<std::string> warnings;
    int duplicatesDropped = 0;
};

Plan makePlan(const DrillReading& reading, const PlanOptions& options);

// The position a hole is written at: mm rounded to the thousandth.
long long thousandths(double mm);

}  // namespace qv::prep
