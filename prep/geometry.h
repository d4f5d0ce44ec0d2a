#pragma once
// Plane geometry of a drill plan: the extent of the holes, how far apart
// neighbouring holes lie, the travel of the drill from hole to hole and a
// short order to visit them in.

#include <cstddef>
#include <vector>

#include "prep/excellon.h"

namespace qv::prep {

struct Point {
    double x = 0;
    double y = 0;
};

struct Extent {
    bool empty = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    double width() const { return empty ? 0 : maxX - minX; }
    double height() const { return empty ? 0 : maxY - minY; }
};

Extent extentOf(const std::vector<Hole>& holes);

// The median distance from a hole to its nearest other hole (holes at the same
// place do not count), over an even sample of at most a few hundred holes;
// 0 when no two holes lie apart.
double medianNeighbourDistance(const std::vector<Hole>& holes);

// For an even sample of at most a few hundred holes: the hole's index and the
// distance to its nearest other hole (holes at the same place do not count).
std::vector<std::pair<std::size_t, double>> sampledNeighbourDistances(
    const std::vector<Hole>& holes);

double distance(Point a, Point b);

// Length of the path from `start` through the points in the given order.
double pathLength(const std::vector<Point>& points, const std::vector<std::size_t>& order,
                  Point start);

// Always the nearest point not yet visited, from `start`.
std::vector<std::size_t> nearestNeighbourOrder(const std::vector<Point>& points, Point start);

// Shortens an open path from `start` through every point by 2-opt moves (a
// stretch of the path driven backwards) until none shortens it further. Only
// the closest neighbours of each point are tried as new partners, which keeps
// a board of thousands of holes at a fraction of a second.
void improveByTwoOpt(const std::vector<Point>& points, std::vector<std::size_t>& order,
                     Point start);

// Nearest neighbour improved by 2-opt.
std::vector<std::size_t> shortOrder(const std::vector<Point>& points, Point start);

}  // namespace qv::prep
