#include "prep/geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace qv::prep {

namespace {

// The k nearest other points of every point, closest first, found by a sweep
// over the points sorted by X.
std::vector<std::vector<std::size_t>> nearestNeighbours(const std::vector<Point>& p,
                                                        std::size_t k) {
    const std::size_t n = p.size();
    std::vector<std::size_t> byX(n);
    std::iota(byX.begin(), byX.end(), 0);
    std::sort(byX.begin(), byX.end(),
              [&](std::size_t a, std::size_t b) { return p[a].x < p[b].x; });
    std::vector<std::size_t> rank(n);
    for (std::size_t r = 0; r < n; ++r) rank[byX[r]] = r;
    std::vector<std::vector<std::size_t>> out(n);
    using Entry = std::pair<double, std::size_t>;  // squared distance, point
    for (std::size_t i = 0; i < n; ++i) {
        std::priority_queue<Entry> best;  // the worst of the best on top
        auto consider = [&](std::size_t j) {
            const double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
            const double d = dx * dx + dy * dy;
            if (best.size() < k) {
                best.push({d, j});
            } else if (d < best.top().first) {
                best.pop();
                best.push({d, j});
            }
        };
        auto far = [&](std::size_t j) {
            const double dx = p[j].x - p[i].x;
            return best.size() == k && dx * dx > best.top().first;
        };
        for (std::size_t r = rank[i] + 1; r < n && !far(byX[r]); ++r) consider(byX[r]);
        for (std::size_t r = rank[i]; r-- > 0 && !far(byX[r]);) consider(byX[r]);
        out[i].resize(best.size());
        for (std::size_t m = best.size(); m-- > 0; best.pop()) out[i][m] = best.top().second;
    }
    return out;
}

}  // namespace

Extent extentOf(const std::vector<Hole>& holes) {
    Extent e;
    for (const Hole& h : holes) {
        if (e.empty) {
            e = {false, h.x, h.y, h.x, h.y};
            continue;
        }
        e.minX = std::min(e.minX, h.x);
        e.maxX = std::max(e.maxX, h.x);
        e.minY = std::min(e.minY, h.y);
        e.maxY = std::max(e.maxY, h.y);
    }
    return e;
}

std::vector<std::pair<std::size_t, double>> sampledNeighbourDistances(
    const std::vector<Hole>& holes) {
    std::vector<std::size_t> byX(holes.size());
    std::iota(byX.begin(), byX.end(), 0);
    std::sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) {
        return holes[a].x < holes[b].x || (holes[a].x == holes[b].x && holes[a].y < holes[b].y);
    });
    std::vector<std::pair<std::size_t, double>> out;
    const std::size_t n = byX.size();
    const std::size_t step = std::max<std::size_t>(1, n / 300);
    auto at = [&](std::size_t r) { return Point{holes[byX[r]].x, holes[byX[r]].y}; };
    for (std::size_t i = 0; i < n; i += step) {
        const Point p = at(i);
        double best = INFINITY;
        for (std::size_t j = i + 1; j < n && at(j).x - p.x < best; ++j) {
            const double d = distance(p, at(j));
            if (d > 0) best = std::min(best, d);
        }
        for (std::size_t j = i; j-- > 0 && p.x - at(j).x < best;) {
            const double d = distance(p, at(j));
            if (d > 0) best = std::min(best, d);
        }
        if (std::isfinite(best)) out.push_back({byX[i], best});
    }
    return out;
}

double medianNeighbourDistance(const std::vector<Hole>& holes) {
    std::vector<double> d;
    for (const auto& [i, dist] : sampledNeighbourDistances(holes)) d.push_back(dist);
    if (d.empty()) return 0;
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    return d[d.size() / 2];
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double pathLength(const std::vector<Point>& points, const std::vector<std::size_t>& order,
                  Point start) {
    double sum = 0;
    Point at = start;
    for (std::size_t i : order) {
        sum += distance(at, points[i]);
        at = points[i];
    }
    return sum;
}

namespace {

// The points in square cells, each cell's points in a list, so that the
// points near a place are found without looking at all the others. About two
// points to a cell; a board of one row or one spot still gets a few cells.
class Grid {
  public:
    explicit Grid(const std::vector<Point>& points) : p_(points) {
        const std::size_t n = points.size();
        minX_ = maxX_ = n ? points[0].x : 0;
        minY_ = maxY_ = n ? points[0].y : 0;
        for (const Point& q : points) {
            minX_ = std::min(minX_, q.x);
            maxX_ = std::max(maxX_, q.x);
            minY_ = std::min(minY_, q.y);
            maxY_ = std::max(maxY_, q.y);
        }
        const double w = maxX_ - minX_, h = maxY_ - minY_;
        const double cells = std::max<double>(1, double(n) / 2);
        cell_ = std::max(std::sqrt(w * h / cells), std::max(w, h) / cells);
        if (!(cell_ > 0) || !std::isfinite(cell_)) cell_ = 1;
        nx_ = std::min<std::size_t>(std::size_t(w / cell_) + 1, n + 1);
        ny_ = std::min<std::size_t>(std::size_t(h / cell_) + 1, n + 1);
        lists_.resize(nx_ * ny_);
        for (std::size_t i = 0; i < n; ++i) lists_[cellOf(points[i])].push_back(i);
    }

    // The nearest point not yet taken, and takes it; of points as near, the
    // one listed first. Rings of cells around `at` are searched outwards
    // until no point of the next ring can be nearer than the best found.
    std::size_t takeNearest(Point at) {
        const long cx = clampedColumn(at.x), cy = clampedRow(at.y);
        std::size_t best = p_.size();
        double bestD = INFINITY;
        const long most = long(std::max(nx_, ny_));
        for (long r = 0; r <= most; ++r) {
            if (best < p_.size()) {
                // A point r cells away lies at least r - 1 cells' width away
                // (a hair less, for the rounding of which cell a point is in).
                const double reach = double(r - 1) * cell_ * (1 - 1e-9);
                if (r > 1 && reach * reach > bestD) break;
            }
            for (long y = cy - r; y <= cy + r; ++y) {
                if (y < 0 || y >= long(ny_)) continue;
                const bool edge = y == cy - r || y == cy + r;
                for (long x = cx - r; x <= cx + r; x += edge || r == 0 ? 1 : 2 * r) {
                    if (x < 0 || x >= long(nx_)) continue;
                    for (std::size_t j : lists_[std::size_t(y) * nx_ + std::size_t(x)]) {
                        const double dx = p_[j].x - at.x, dy = p_[j].y - at.y;
                        const double d = dx * dx + dy * dy;
                        if (d < bestD || (d == bestD && j < best)) {
                            bestD = d;
                            best = j;
                        }
                    }
                }
            }
        }
        std::vector<std::size_t>& list = lists_[cellOf(p_[best])];
        list.erase(std::find(list.begin(), list.end(), best));
        return best;
    }

  private:
    long clampedColumn(double x) const {
        const double c = std::floor((x - minX_) / cell_);
        return c < 0 ? 0 : c >= double(nx_) ? long(nx_) - 1 : long(c);
    }
    long clampedRow(double y) const {
        const double c = std::floor((y - minY_) / cell_);
        return c < 0 ? 0 : c >= double(ny_) ? long(ny_) - 1 : long(c);
    }
    std::size_t cellOf(Point q) const {
        return std::size_t(clampedRow(q.y)) * nx_ + std::size_t(clampedColumn(q.x));
    }

    const std::vector<Point>& p_;
    double minX_, maxX_, minY_, maxY_, cell_;
    std::size_t nx_, ny_;
    std::vector<std::vector<std::size_t>> lists_;
};

}  // namespace

std::vector<std::size_t> nearestNeighbourOrder(const std::vector<Point>& points, Point start) {
    const std::size_t n = points.size();
    std::vector<std::size_t> order;
    order.reserve(n);
    Grid grid(points);
    Point at = start;
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t next = grid.takeNearest(at);
        order.push_back(next);
        at = points[next];
    }
    return order;
}

void improveByTwoOpt(const std::vector<Point>& points, std::vector<std::size_t>& order,
                     Point start) {
    const std::size_t n = order.size();
    if (n < 3) return;
    // Node n is the start, fixed at position 0 of the tour; tour[1..n] are the points.
    std::vector<Point> p(points);
    p.push_back(start);
    std::vector<std::size_t> tour(n + 1), pos(n + 1);
    tour[0] = n;
    for (std::size_t i = 0; i < n; ++i) tour[i + 1] = order[i];
    for (std::size_t i = 0; i <= n; ++i) pos[tour[i]] = i;
    const auto near = nearestNeighbours(p, std::min<std::size_t>(10, n));
    auto d = [&](std::size_t a, std::size_t b) { return distance(p[a], p[b]); };
    auto reverse = [&](std::size_t from, std::size_t to) {  // tour positions, inclusive
        for (; from < to; ++from, --to) {
            std::swap(tour[from], tour[to]);
            pos[tour[from]] = from;
            pos[tour[to]] = to;
        }
    };
    const double eps = 1e-9;
    // A move that shortens the path gives one of its two new edges to a point
    // nearer than the edge it replaces; trying each point's near partners on
    // the side of its successor and of its predecessor finds every such move.
    auto trySuccessor = [&](std::size_t i) {
        const std::size_t a = tour[i], b = tour[i + 1];
        const double ab = d(a, b);
        for (std::size_t c : near[a]) {
            const double ac = d(a, c);
            if (ac >= ab) return false;
            const std::size_t j = pos[c];
            if (j > i + 1) {
                // a-b ... c-e  becomes  a-c ... b-e (b..c driven backwards)
                const bool hasE = j < n;
                const double gain = ab - ac + (hasE ? d(c, tour[j + 1]) - d(b, tour[j + 1]) : 0);
                if (gain > eps) {
                    reverse(i + 1, j);
                    return true;
                }
            } else if (j < i) {
                // c-f ... a-b  becomes  c-a ... f-b
                const std::size_t f = tour[j + 1];
                if (ab + d(c, f) - ac - d(f, b) > eps) {
                    reverse(j + 1, i);
                    return true;
                }
            }
        }
        return false;
    };
    auto tryPredecessor = [&](std::size_t i) {
        const std::size_t a = tour[i], pa = tour[i - 1];
        const double paa = d(pa, a);
        for (std::size_t c : near[a]) {
            const double ac = d(a, c);
            if (ac >= paa) return false;
            const std::size_t j = pos[c];
            if (j == 0 || j + 1 == i || j == i + 1) continue;  // no predecessor, or no change
            // pa-a ... pc-c  becomes  pa-pc ... a-c  (or the mirror of it)
            const std::size_t pc = tour[j - 1];
            if (paa + d(pc, c) - ac - d(pa, pc) > eps) {
                if (j > i)
                    reverse(i, j - 1);
                else
                    reverse(j, i - 1);
                return true;
            }
        }
        return false;
    };
    for (bool improved = true; improved;) {
        improved = false;
        for (std::size_t i = 0; i <= n; ++i) {
            if (i < n && trySuccessor(i)) improved = true;
            if (i >= 1 && tryPredecessor(i)) improved = true;
        }
    }
    for (std::size_t i = 0; i < n; ++i) order[i] = tour[i + 1];
}

std::vector<std::size_t> shortOrder(const std::vector<Point>& points, Point start) {
    std::vector<std::size_t> order = nearestNeighbourOrder(points, start);
    improveByTwoOpt(points, order, start);
    return order;
}

}  // namespace qv::prep
