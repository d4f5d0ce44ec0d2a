/*
 * Groups the holes of a board by drill diameter and works out which of them belong to the job of
 * one bit. drillSizeGroups is the base: the list of sizes left to drill and the choice shown to
 * the operator are both built from its groups. jobSizeOf turns a group into a job size and
 * inJobOfSize tests a hole against it, so the two must agree on the values 0 and NoDrillSizeGiven.
 * Nothing is kept between calls; the flag table passed in carries the state.
 */
#include "core/drill_sizes.h"

#include <algorithm>

#include "core/text.h"

namespace qv {

std::vector<DrillSizeGroup> drillSizeGroups(const std::vector<Real>& diameters) {
    std::vector<DrillSizeGroup> groups;
    for (const Real given : diameters) {
        // Negative sizes and NaN become 0 too, so the equality test below puts them all in one
        // group.
        const Real d = given > 0 ? given : Real(0);
        auto g = std::find_if(groups.begin(), groups.end(),
                              [d](const DrillSizeGroup& x) { return x.diameter == d; });
        if (g == groups.end()) {
            groups.push_back({d, 0});
            // push_back may move the groups in memory, so the iterator is taken anew.
            g = groups.end() - 1;
        }
        ++g->holes;
    }
    // Smallest first, as the bits are usually changed; no size last.
    std::sort(groups.begin(), groups.end(), [](const DrillSizeGroup& a, const DrillSizeGroup& b) {
        // A plain comparison would put 0 first; this turns 0, 1.0, 0.8 into 0.8, 1.0, 0.
        if ((a.diameter == 0) != (b.diameter == 0)) return b.diameter == 0;
        return a.diameter < b.diameter;
    });
    return groups;
}

std::vector<DrillSizeGroup> drillSizeGroups(const DrillSizeTable& sizes, int count) {
    count = std::clamp(count, 0, MaxDrills);
    // Holes are numbered from 1, so entry 0 of the table is skipped.
    return drillSizeGroups(std::vector<Real>(sizes.begin() + 1, sizes.begin() + 1 + count));
}

Real jobSizeOf(const DrillSizeGroup& group) {
    return group.diameter > 0 ? group.diameter : NoDrillSizeGiven;
}

bool inJobOfSize(Real holeSize, Real jobSize) {
    if (jobSize == 0) return true;
    if (jobSize == NoDrillSizeGiven) return !(holeSize > 0);
    // Exact equality works because a job size is a group's diameter, unrounded.
    return holeSize == jobSize;
}

void applyJobDrillSize(Real jobSize, const DrillSizeTable& sizes, DrillFlagTable& flags,
                       int count) {
    count = std::clamp(count, 0, MaxDrills);
    for (int i = 1; i <= count; ++i) {
        if (inJobOfSize(sizes[std::size_t(i)], jobSize))
            flags[std::size_t(i)] &= ~dfOtherSize;
        else
            flags[std::size_t(i)] |= dfOtherSize;
    }
}

int firstHoleToDrill(const DrillFlagTable& flags, int count) {
    count = std::clamp(count, 0, MaxDrills);
    for (int i = 1; i <= count; ++i)
        if (!(flags[std::size_t(i)] & (dfDrilled | dfIgnored | dfOtherSize))) return i;
    return count + 1;
}

std::vector<DrillSizeGroup> sizesToDrill(const DrillSizeTable& sizes, const DrillFlagTable& flags,
                                         int count) {
    count = std::clamp(count, 0, MaxDrills);
    std::vector<DrillSizeGroup> left;
    for (DrillSizeGroup group : drillSizeGroups(sizes, count)) {
        const Real job = jobSizeOf(group);
        group.holes = 0;
        for (int i = 1; i <= count; ++i) {
            const std::int32_t f = flags[std::size_t(i)];
            // dfOtherSize is not tested, so holes that wait for another bit still count.
            if (!(f & (dfDrilled | dfIgnored | dfDouble)) && inJobOfSize(sizes[std::size_t(i)], job))
                ++group.holes;
        }
        if (group.holes > 0) left.push_back(group);
    }
    return left;
}

QString drillSizeText(Real diameter) {
    if (!(diameter > 0)) return QStringLiteral("\u00D8?");
    return QStringLiteral("\u00D8") + formatFixed(diameter, 2);
}

namespace {

QString holesText(int holes) {
    return QString::number(holes) + (holes == 1 ? QStringLiteral(" hole") : QStringLiteral(" holes"));
}

}  // namespace

QString drillSizeChoiceText(const DrillSizeGroup& group) {
    const QString size = group.diameter > 0 ? drillSizeText(group.diameter) + QStringLiteral(" mm")
                                            : QStringLiteral("no size given");
    return size + QStringLiteral(": ") + holesText(group.holes);
}

QString allSizesChoiceText(int holes) {
    return QStringLiteral("all sizes: ") + holesText(holes);
}

// entries and sizes run in parallel. Holes of 0.8, 0.8, 1.0 and 0 give the sizes 0, 0.8, 1.0, -1,
// with "all sizes: 4 holes" first.
DrillSizeChoice drillSizeChoice(const DrillSizeTable& sizes, int count, Real jobSize) {
    const std::vector<DrillSizeGroup> groups = drillSizeGroups(sizes, count);
    DrillSizeChoice choice;
    choice.choosable = groups.size() > 1;
    if (choice.choosable) {
        choice.entries << allSizesChoiceText(count);
        choice.sizes.push_back(0);
    }
    for (const DrillSizeGroup& g : groups) {
        choice.entries << drillSizeChoiceText(g);
        // A lone group stands for the whole board, so its job size is 0.
        choice.sizes.push_back(choice.choosable ? jobSizeOf(g) : Real(0));
        choice.shown = choice.shown || g.diameter > 0;
    }
    const auto current = std::find(choice.sizes.begin(), choice.sizes.end(), jobSize);
    // A job size that no entry has leaves current at 0.
    if (current != choice.sizes.end()) choice.current = int(current - choice.sizes.begin());
    return choice;
}

}  // namespace qv
