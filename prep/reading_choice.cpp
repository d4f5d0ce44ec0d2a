#include "prep/reading_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "prep/geometry.h"
#include "prep/judgement.h"

namespace qv::prep::excellon {

namespace {

// Weighing a reading: a board is a few to a few hundred mm across, its holes
// a few tenths of a mm to a few mm wide, neighbouring holes a pin pitch apart.
// What each of those is worth is in kWeights (judgement.h).

constexpr const ReadingWeights& W = kWeights;

// How many tenfolds v lies outside r.
double outside(double v, Range r) {
    if (!(v > 0)) return W.sizeOfNothing;
    if (v < r.low) return std::log10(r.low / v);
    if (v > r.high) return std::log10(v / r.high);
    return 0;
}

}  // namespace

Candidate weigh(const Scan& s, const NumberFormat& f, const Walk& w, bool isDefault,
                bool zeroStats) {
    Candidate c;
    c.format = f;
    double penalty = 0;
    auto add = [&](ScoreTerm::Kind kind, double measured, double score) {
        penalty += score;
        c.terms.push_back({kind, measured, score});
    };
    double sum = 0;
    int sized = 0;
    for (const Tool& t : w.tools) {
        if (!(t.diameter > 0)) continue;
        sum += outside(t.diameter, W.holeSize);
        ++sized;
        c.smallestHole = c.smallestHole < 0 ? t.diameter : std::min(c.smallestHole, t.diameter);
        c.largestHole = std::max(c.largestHole, t.diameter);
    }
    if (sized > 0) add(ScoreTerm::HoleSize, sized, W.holeSizeWeight * sum / sized);
    const Extent e = extentOf(w.holes);
    c.width = e.width();
    c.height = e.height();
    double far = 0;
    for (const Hole& h : w.holes) far = std::max({far, std::fabs(h.x), std::fabs(h.y)});
    if (w.holes.size() >= W.boardSizeFromHoles) {
        const double size = std::max(c.width, c.height);
        add(ScoreTerm::BoardSize, size, W.boardSizeWeight * outside(size, W.boardSize));
    }
    if (!w.holes.empty())
        add(ScoreTerm::Farthest, far,
            W.farthestWeight * (far > W.farthest ? std::log10(far / W.farthest) : 0.0));
    if (w.holes.size() >= W.spacingFromHoles) {
        // Neighbouring holes lie a pin pitch apart, and a few hole widths:
        // the width of a hole does not change with the digits, its distance does.
        std::vector<double> dist, ratio;
        for (const auto& [i, d] : sampledNeighbourDistances(w.holes)) {
            dist.push_back(d);
            for (const Tool& t : w.tools)
                if (t.number == w.holes[i].tool && t.diameter > 0) ratio.push_back(d / t.diameter);
        }
        auto median = [](std::vector<double>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
            return v[v.size() / 2];
        };
        if (!dist.empty()) {
            const double m = median(dist);
            add(ScoreTerm::Spacing, m, W.spacingWeight * outside(m, W.spacing));
        }
        if (ratio.size() >= W.spacingPerWidthFromHoles) {
            const double m = median(ratio);
            add(ScoreTerm::SpacingPerWidth, m,
                W.spacingPerWidthWeight * outside(m, W.spacingPerWidth));
        }
    }
    if (zeroStats && !f.decimal && s.integerTexts > 0 && !s.allOneLength()) {
        // A number that starts with a zero cannot come from a file that leaves
        // leading zeros out, nor one ending in zero from one that drops trailing zeros.
        // Numbers all of one length are written full width: read with or
        // without the zeros left out they give the same holes (gEDA PCB
        // states INCH,TZ and writes X000665Y023500), so they speak against neither.
        const double n = s.integerTexts;
        if (f.zeros == Zeros::Leading)
            add(ScoreTerm::Zeros, s.leadingZeroTexts / n, W.zerosWeight * s.leadingZeroTexts / n);
        if (f.zeros == Zeros::Trailing)
            add(ScoreTerm::Zeros, s.trailingZeroTexts / n,
                W.zerosWeight * s.trailingZeroTexts / n);
    }
    if (!isDefault) add(ScoreTerm::UnusualDigits, 0, W.unusualDigits);
    c.penalty = penalty;
    return c;
}

namespace {

bool sameHoles(const Walk& a, const Walk& b) {
    if (a.holes.size() != b.holes.size() || a.tools.size() != b.tools.size()) return false;
    auto near = [](double p, double q) {
        return std::fabs(p - q) <= 1e-9 * std::max(1.0, std::fabs(p));
    };
    for (std::size_t i = 0; i < a.holes.size(); ++i)
        if (!near(a.holes[i].x, b.holes[i].x) || !near(a.holes[i].y, b.holes[i].y)) return false;
    for (std::size_t i = 0; i < a.tools.size(); ++i)
        if (!near(a.tools[i].diameter, b.tools[i].diameter)) return false;
    return true;
}

}  // namespace

std::string describe(const Candidate& c) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s: board %.1f x %.1f mm", formatName(c.format).c_str(),
                  c.width, c.height);
    std::string out = buf;
    if (c.smallestHole > 0) {
        std::snprintf(buf, sizeof buf, ", holes %.2f to %.2f mm", c.smallestHole, c.largestHole);
        out += buf;
    }
    return out;
}

namespace {

// The digits a guessed reading really uses. A number written without a point
// is placed by its decimals when leading zeros are left out (or none are) and
// by its integer digits when trailing zeros are: the other count only says
// how long the longest number may be, so it is taken from the numbers
// themselves. Numbers all of one length (every zero written) use exactly
// their length: eight digits with five decimals are 3:5, not 2:5.
Digits digitsUsed(const Scan& s, Zeros z, Digits d) {
    const int longest = int(s.longest);
    if (z == Zeros::None && s.allOneLength())
        return {std::max(longest - d.decimals, 0), d.decimals};
    if (z == Zeros::Trailing) return {d.integer, std::max(d.decimals, longest - d.integer)};
    return {std::max(d.integer, longest - d.decimals), d.decimals};
}

// Two readings that place every number alike.
bool readAlike(const NumberFormat& a, const NumberFormat& b) {
    if (a.units != b.units || a.zeros != b.zeros || a.decimal != b.decimal) return false;
    return a.zeros == Zeros::Trailing ? a.digits.integer == b.digits.integer
                                      : a.digits.decimals == b.digits.decimals;
}

}  // namespace

// Every reading still open, in the order of preference among equals; digits
// the file does not give are labelled as the numbers use them, and a
// reading that places every number as one before it is left out.
std::vector<Reading> openReadings(const Scan& s, const NumberFormat& known) {
    const std::vector<Units> unitsList = known.units != Units::Unknown
                                             ? std::vector<Units>{known.units}
                                             : std::vector<Units>{Units::Inch, Units::Mm};
    std::vector<Reading> readings;
    for (Units u : unitsList) {
        // Numbers all of one length keep every zero: which ones a shorter
        // number would drop cannot be told, and does not matter.
        std::vector<Zeros> zs =
            known.decimal || known.zeros != Zeros::Unknown ? std::vector<Zeros>{known.zeros}
            : s.allOneLength()                                 ? std::vector<Zeros>{Zeros::None}
                           : std::vector<Zeros>{Zeros::Leading, Zeros::Trailing};
        std::vector<Digits> ds;
        if (known.decimal || known.digits.known())
            ds = {known.digits};
        else if (u == Units::Inch)
            ds.assign(W.inchDigits.begin(), W.inchDigits.end());
        else
            ds.assign(W.mmDigits.begin(), W.mmDigits.end());
        const bool guessDigits = !known.decimal && !known.digits.known();
        for (Zeros z : zs)
            for (std::size_t i = 0; i < ds.size(); ++i) {
                NumberFormat f = known;
                f.units = u;
                f.zeros = z;
                f.digits = guessDigits ? digitsUsed(s, z, ds[i]) : ds[i];
                if (guessDigits &&
                    std::any_of(readings.begin(), readings.end(),
                                [&f](const Reading& r) { return readAlike(r.format, f); }))
                    continue;
                readings.push_back({f, i == 0});
            }
    }
    return readings;
}

// Weighs every open reading by the board it gives and takes the most
// plausible. Empty, with the reading's error set, when none is plausible or
// two different boards come out nearly equal.
std::optional<std::size_t> chooseReading(const Scan& s, const std::vector<Reading>& readings,
                                         const NumberFormat& known, DrillReading& r) {
    r.guessed = true;
    std::vector<Walk> walks;
    std::vector<Candidate> weighed;
    for (const Reading& reading : readings) {
        walks.push_back(walk(s, reading.format, SlotMode::Ends, false));
        weighed.push_back(weigh(s, reading.format, walks.back(), reading.isDefault));
    }
    std::size_t pick = 0;
    for (std::size_t i = 1; i < weighed.size(); ++i)
        if (weighed[i].penalty < weighed[pick].penalty) pick = i;
    r.chosen = weighed[pick];
    r.chosenIndex = int(pick);
    for (std::size_t i = 0; i < weighed.size(); ++i) {
        if (sameHoles(walks[i], walks[pick])) continue;
        if (!r.runnerUp || weighed[i].penalty < r.runnerUp->penalty) {
            r.runnerUp = weighed[i];
            r.runnerUpIndex = int(i);
        }
    }
    r.weighed = weighed;
    // What was not known is guessed, whether the guess is then taken or not.
    const Evidence guess{Evidence::Guess, "", 0};
    if (known.units == Units::Unknown) r.unitsFrom = guess;
    if (!known.decimal && known.zeros == Zeros::Unknown) r.zerosFrom = guess;
    if (!known.decimal && !known.digits.known()) r.digitsFrom = guess;
    if (r.chosen->penalty > W.implausible) {
        r.error =
            "cannot tell how the numbers are written: no reading gives a plausible "
            "board (the closest is " +
            describe(*r.chosen) + "); give --units, --zeros and --digits";
        return std::nullopt;
    }
    if (r.runnerUp && r.runnerUp->penalty - r.chosen->penalty < W.margin) {
        r.error = "cannot tell how the numbers are written: " + describe(*r.chosen) + ", or " +
                  describe(*r.runnerUp) + "; give --units, --zeros and --digits";
        return std::nullopt;
    }
    if (r.runnerUp && walks[pick].holes.size() < W.fewHoles) {
        // What does not depend on where the holes lie: the drill sizes, the
        // zeros and the digits. Does it alone tell the two apart?
        auto sizeFree = [](const Candidate& c) {
            double sum = 0;
            for (const ScoreTerm& t : c.terms)
                if (t.kind == ScoreTerm::HoleSize || t.kind == ScoreTerm::Zeros ||
                    t.kind == ScoreTerm::UnusualDigits)
                    sum += t.score;
            return sum;
        };
        if (sizeFree(*r.runnerUp) - sizeFree(*r.chosen) < W.margin) {
            const std::size_t n = walks[pick].holes.size();
            r.doubt = "cannot tell how the numbers are written from only " + std::to_string(n) +
                      (n == 1 ? " hole: " : " holes: ") + describe(*r.chosen) + ", or " +
                      describe(*r.runnerUp) + "; give --units, --zeros and --digits";
        }
    }
    return pick;
}

}  // namespace qv::prep::excellon
