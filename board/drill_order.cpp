/*
 * Sorts the holes into one group per drill size, has the library arrange each group, and joins the
 * tours into one drilling sequence. What passes between the steps is hole numbers, counted from 1
 * as in the tables, which are only read. Each group is measured twice from X 0 Y 0, in file order
 * and in tour order, and the two sums are the figures travelLogText words for the log.
 */
#include "board/drill_order.h"

#include <cmath>

#include "core/drill_sizes.h"
#include "prep/geometry.h"

namespace qv {

namespace {

// The holes of each size in the file's order, smallest size first (those
// without a size last), as the size list shows them.
std::vector<std::vector<std::int32_t>> holesBySize(const DrillSizeTable& sizes, int count) {
    std::vector<std::vector<std::int32_t>> groups;
    for (const DrillSizeGroup& group : drillSizeGroups(sizes, count)) {
        const Real size = jobSizeOf(group);
        std::vector<std::int32_t> holes;
        for (std::int32_t i = 1; i <= count; ++i)
            if (inJobOfSize(sizes[std::size_t(i)], size)) holes.push_back(i);
        groups.push_back(std::move(holes));
    }
    return groups;
}

prep::Point pointOf(const DrillTable& points, std::int32_t i) {
    return {double(points[std::size_t(i)].X), double(points[std::size_t(i)].Y)};
}

// The way back after the last hole is not counted: holes at X 10 Y 0 and X 10 Y 5 give 10 + 5 = 15
// mm. No holes give 0.
double pathMm(const DrillTable& points, const std::vector<std::int32_t>& holes) {
    double mm = 0;
    prep::Point at{0, 0};
    for (const std::int32_t i : holes) {
        const prep::Point next = pointOf(points, i);
        mm += prep::distance(at, next);
        at = next;
    }
    return mm;
}

// The thousands of a whole number set apart by commas: 41724 -> "41,724".
QString grouped(qint64 n) {
    // The sign is taken off first, or -123456 would come out as "-,123,456".
    QString digits = QString::number(n < 0 ? -n : n);
    // From the right, so a comma put in does not shift the places still to come: 1234567 gets one
    // at 4, then at 1.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

DrillOrder shortestDrillOrder(const DrillTable& points, const DrillSizeTable& sizes, int count) {
    DrillOrder out;
    for (const auto& holes : holesBySize(sizes, count)) {
        std::vector<prep::Point> p;
        p.reserve(holes.size());
        for (const std::int32_t i : holes) p.push_back(pointOf(points, i));
        std::vector<std::int32_t> tour;
        tour.reserve(holes.size());
        // shortOrder gives indexes into p, which runs parallel to holes: for holes 2, 5, 9 the
        // order 2, 0, 1 becomes 9, 2, 5.
        for (const std::size_t k : prep::shortOrder(p, {0, 0})) tour.push_back(holes[k]);
        out.fileOrderMm += pathMm(points, holes);
        out.shortestMm += pathMm(points, tour);
        out.sequence.insert(out.sequence.end(), tour.begin(), tour.end());
    }
    return out;
}

QString travelLogText(double fileOrderMm, double shortestMm) {
    return QStringLiteral("Travel ") + grouped(std::llround(fileOrderMm)) +
           QStringLiteral(" mm in the file's order, ") + grouped(std::llround(shortestMm)) +
           QStringLiteral(" mm shortest");
}

}  // namespace qv
