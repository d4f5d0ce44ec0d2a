#include "ui/board_geometry.h"

#include <QPainter>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

// Rounding noise in a pixel position: the position comes from a decimal
// coordinate, which binary floating point holds only approximately, scaled by
// 2.54, which it cannot hold either. The error of the few operations is a
// handful of units in the last of 64 bits; this allows thousands of them, and
// is still far below the distance from a half of any position that is not
// one (a coordinate with up to a dozen digits lies at least 1e-12 of a pixel
// away from a half).
constexpr Real kNoise = Real(1) / Real(std::uint64_t(1) << 52);

std::optional<int> nearestInt(Real v) {
    // The range check keeps the conversion defined.
    if (!(v > Real(std::numeric_limits<int>::min()) - 1 &&
          v < Real(std::numeric_limits<int>::max()) + 1))
        return std::nullopt;
    // An exact half goes to the even integer. A coordinate such as X0.3175 at
    // scale 12 lies exactly half-way (5.5 px), but its computed position may
    // be a few units in the last place to either side; taken as what it
    // stands for, it goes to the even pixel, 6, and not by the noise to 5.
    // std::rint rounds to nearest, an exact half to even, and is cheap; the
    // nearness test below runs for every hole on every mouse move.
    Real r = std::rint(v);
    const Real d = v - r;  // within [-0.5, 0.5]
    if (std::fabs(std::fabs(d) - Real(0.5)) <= kNoise * (std::fabs(v) + 512)) {
        const Real below = d > 0 ? r : r - 1;  // v lies half-way above `below`
        r = std::llrint(below) % 2 == 0 ? below : below + 1;
    }
    if (!(r >= Real(std::numeric_limits<int>::min()) && r <= Real(std::numeric_limits<int>::max())))
        return std::nullopt;
    // r is whole already: lrint converts it without the switch of the x87
    // rounding mode that a cast costs, which dominated the scan of all holes.
    return int(std::lrint(r));
}

constexpr qint64 kFarAway = qint64(1) << 30;

const char* const kBox[5] = {"CCCCC", "C...C", "C.Y.C", "C...C", "CCCCC"};
const char* const kCross[5] = {"K.C.K", "..C..", "CCKCC", "..C..", "K.C.K"};
const char* const kCrossBox[5] = {"KCCCK", "C.C.C", "CCKCC", "C.C.C", "KCCCK"};
const char* const kOutline[5] = {"CCCCC", "C...C", "C...C", "C...C", "CCCCC"};

// Draws a 5 x 5 pattern (see markerPattern) centred on (px, py), leaving out
// pixels outside the image.
void drawPattern(QImage& image, const char* const* pattern, TColor color, int px, int py) {
    const QRgb c = 0xFF000000u | toRgb(color);
    const QRgb black = 0xFF000000u | toRgb(clBlack);
    const QRgb yellow = 0xFF000000u | toRgb(clYellow);
    for (int dy = -2; dy <= 2; ++dy) {
        const qint64 y = qint64(py) + dy;
        if (y < 0 || y >= image.height()) continue;
        for (int dx = -2; dx <= 2; ++dx) {
            const qint64 x = qint64(px) + dx;
            if (x < 0 || x >= image.width()) continue;
            switch (pattern[dy + 2][dx + 2]) {
                case 'C':
                    image.setPixel(int(x), int(y), c);
                    break;
                case 'K':
                    image.setPixel(int(x), int(y), black);
                    break;
                case 'Y':
                    image.setPixel(int(x), int(y), yellow);
                    break;
                default:
                    break;
            }
        }
    }
}

}  // namespace

std::optional<QPoint> boardToPixel(Real x, Real y, int graphScale, int height) {
    // One precision throughout: 2.54 as a long double, not a double widened.
    // The mixed quotient put X0.3175 at pixel 5 instead of 6.
    const std::optional<int> px = nearestInt(x * graphScale / 2.54L + BoardMargin);
    const std::optional<int> py = nearestInt(Real(height - BoardMargin) - y * graphScale / 2.54L);
    if (!px || !py) return std::nullopt;
    return QPoint(*px, *py);
}

const char* const* markerPattern(int kind) {
    switch (kind) {
        case 0:
            return kBox;
        case 1:
            return kCross;
        case 2:
            return kCrossBox;
        default:
            return nullptr;
    }
}

void drawMarker(QImage& image, int kind, TColor color, int px, int py) {
    if (const char* const* pattern = markerPattern(kind)) drawPattern(image, pattern, color, px, py);
}

void drawOutlineMarker(QImage& image, TColor color, int px, int py) {
    drawPattern(image, kOutline, color, px, py);
}

void drawHoverRing(QImage& image, int px, int py, int graphScale) {
    const int h = hoverRadius(graphScale);
    // A ring wholly off the picture leaves it alone (and keeps the rectangle
    // arithmetic inside int).
    if (qint64(px) + h < 0 || qint64(px) - h >= image.width() || qint64(py) + h < 0 ||
        qint64(py) - h >= image.height())
        return;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    p.setPen(QPen(plainQColor(clGreen), 1));
    p.setBrush(Qt::NoBrush);
    // With a 1-pixel pen the outline of a w x w rectangle covers w + 1 pixels,
    // so this ring spans px - h .. px + h.
    p.drawEllipse(QRect(px - h, py - h, 2 * h, 2 * h));
}

NearestDrill nearestDrill(const TDrillPoint* points, int count, int x, int y, int graphScale,
                          int height) {
    NearestDrill best;
    for (int i = 1; i <= count; ++i) {
        const std::optional<QPoint> p = boardToPixel(points[i].X, points[i].Y, graphScale, height);
        if (!p) continue;
        const qint64 dx = qint64(x) - p->x();
        const qint64 dy = qint64(y) - p->y();
        // A hole this far away can never be under the mouse; leaving it out
        // keeps the sum of squares inside 64 bits.
        if (std::llabs(dx) > kFarAway || std::llabs(dy) > kFarAway) continue;
        const qint64 sq = dx * dx + dy * dy;
        const qint64 d = qint64(std::rint(std::sqrt(static_cast<long double>(sq))));
        if (best.drill == 0 || d < best.distance) {
            best.drill = i;
            best.distance = d;
        }
    }
    return best;
}

int hoverDrillAt(const TDrillPoint* points, int count, int x, int y, int graphScale, int height,
                 int current) {
    const NearestDrill near = nearestDrill(points, count, x, y, graphScale, height);
    if (near.drill == 0 || near.distance >= hoverRadius(graphScale)) return current;
    return near.drill;
}

}  // namespace qv
