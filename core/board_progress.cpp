/*
 * Sorts holes 1..count by their flags into drilled, set aside and still to drill. The hole number
 * is the table index, so the table must reach index `count`.
 */
#include "core/board_progress.h"

namespace qv {

std::set<int> holesSetAside(const DrillFlagTable& flags, int count) {
    std::set<int> set;
    for (int k = 1; k <= count; ++k)
        if ((flags[std::size_t(k)] & (dfIgnored | dfDouble)) &&
            !(flags[std::size_t(k)] & dfDrilled))
            set.insert(k);
    return set;
}

int drilledCount(const DrillFlagTable& flags, int count) {
    int drilled = 0;
    for (int k = 1; k <= count; ++k)
        if (flags[std::size_t(k)] & dfDrilled) ++drilled;
    return drilled;
}

JobEnd jobEndOf(const DrillFlagTable& flags, int count, int notConfirmed, qint64 seconds) {
    JobEnd end;
    end.notConfirmed = notConfirmed;
    end.seconds = seconds;
    const std::set<int> aside = holesSetAside(flags, count);
    end.drilled = drilledCount(flags, count);
    end.ignored = int(aside.size());
    // A drilled hole is never in `aside`, even if also ignored, so nothing is subtracted twice: 10
    // holes, 6 drilled, 1 aside leave 3.
    end.stillToDrill = count - end.drilled - end.ignored;
    return end;
}

}  // namespace qv
