#pragma once
// The drill file the controller reads: a few comment lines, then one
// "X12.345Y6.789" line per hole in mm with three decimals, in the order the
// holes are to be drilled. It stays a valid Excellon file (header, tool table,
// tool changes), so other programs read it too.

#include <string>

#include "prep/excellon.h"
#include "prep/plan.h"

namespace qv::prep {

// The file's text, lines ending in CR LF. `sourceName` is the file the holes came from.
std::string drillFileText(const Job& job, const DrillReading& reading, const Plan& plan,
                          const std::string& sourceName);

// "board-T1-0.80mm.drl" for `base` "board": the first tool of the job and its size.
std::string perToolFileName(const std::string& base, const Job& job);

// A hole line exactly as written: "X12.345Y-6.789".
std::string holeLine(const Hole& h);

// "T1 0.800 mm", "T3 (size unknown)".
std::string toolLabel(const Tool& t);

}  // namespace qv::prep
