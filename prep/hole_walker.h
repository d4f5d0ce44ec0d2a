#pragma once
// The hole walker: the second pass over a drill file's operations, in one
// number format, as the machine would run them: tools chosen and defined,
// absolute and incremental positions, offsets, repeats, G85 slots and routed
// paths, units switched mid-file. Positions come out in mm.
//
// Offers: Walk (the holes, slots and tools of one reading, with its warnings)
// and walk(). Internal to the drill reader.

#include <string>
#include <vector>

#include "prep/excellon.h"
#include "prep/excellon_statements.h"

namespace qv::prep::excellon {

struct Walk {
    bool tooMany = false;
    std::vector<Hole> holes;
    std::vector<Slot> slotList;
    std::vector<Tool> tools;
    std::vector<std::string> warnings;
};

// The operations of `s` read in format `f`. Slots are drilled at their ends
// or skipped as `mode` says; `report` adds the warnings of the numbers that
// could not be read (the final reading; the readings weighed stay silent).
Walk walk(const Scan& s, const NumberFormat& f, SlotMode mode, bool report);

}  // namespace qv::prep::excellon
