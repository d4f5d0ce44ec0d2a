// The reader's judgement at its edges: for every range, weight and threshold
// of the table in prep/judgement.h, a file just inside and one just outside,
// with the reading taken, its score, and the runner-up. A value of the table
// moved by a tenth moves one of these edges past its file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prep/excellon.h"
#include "prep/text_util.h"

using namespace qv::prep;

namespace {

// A mm file with decimal numbers: the format is declared, so its one reading
// is only checked; "size" empty leaves the tool without a size.
std::string metric(const std::string& size, const std::vector<std::pair<double, double>>& holes) {
    std::string out = "M48\nMETRIC\nT1" + (size.empty() ? "" : "C" + size) + "\n%\nT1\n";
    for (const auto& [x, y] : holes) out += "X" + fixed(x, 4) + "Y" + fixed(y, 4) + "\n";
    return out + "M30\n";
}

// Six holes in a row, `pitch` apart.
std::vector<std::pair<double, double>> row(double pitch, int count = 6) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) out.push_back({10 + i * pitch, 10});
    return out;
}

// Three pairs of holes `pitch` apart, the pairs 10 mm apart: a close
// spacing on a board of ordinary size.
std::vector<std::pair<double, double>> pairs(double pitch) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < 3; ++i) {
        out.push_back({10 + 10.0 * i, 10});
        out.push_back({10 + 10.0 * i + pitch, 10});
    }
    return out;
}

// Two holes `apart` mm apart, no tool size, in decimal numbers without units:
// read as mm or as inch, 25.4 times larger.
std::string unitless(double apart) {
    return "M48\nT1\n%\nT1\nX0.0Y0.0\nX" + fixed(apart, 2) + "Y0.0\nM30\n";
}

// `count` holes in a row 10 mm apart, no tool size, in decimal numbers
// without units: mm, or inch 25.4 times larger.
std::string unitlessRow(int count) {
    std::string out = "M48\nT1\n%\nT1\n";
    for (int i = 0; i < count; ++i) out += "X" + fixed(10.0 * i, 1) + "Y0.0\n";
    return out + "M30\n";
}

// The reading taken (or refused) with its score, the runner-up with its
// score, and whether a declared format was warned of as no board.
std::string outcome(const DrillReading& r) {
    if (r.chosenIndex < 0) return "nothing weighed";
    const Candidate& c = r.weighed[std::size_t(r.chosenIndex)];
    std::string out = (r.error.empty() ? "" : "refused: ") + formatName(c.format) + " " +
                      fixed(c.penalty, 3);
    if (r.runnerUpIndex >= 0) {
        const Candidate& u = r.weighed[std::size_t(r.runnerUpIndex)];
        out += "; runner-up " + formatName(u.format) + " " + fixed(u.penalty, 3);
    }
    for (const std::string& w : r.warnings)
        if (w.find("does not look like a board") != std::string::npos) out += "; warned";
    if (!r.doubt.empty()) out += "; asked";
    return out;
}

struct Edge {
    const char* what;
    std::string text;
    const char* expected;
};

}  // namespace

TEST(PrepJudgement, EveryEdgeOfTheTable) {
    const std::string inchZeros =
        "M48\n;FILE_FORMAT=2:4\nINCH\nT1C0.0320\n%\nT1\nX012000Y010000\nX014000Y010000\n"
        "X5000Y2500\nX5500Y2500\nX6000Y2500\nX6500Y2500\nM30\n";
    const Edge edges[] = {
        // Drill sizes: 7 mm and 0.15 mm, 3 per tenfold; 1.5 is the most a board scores.
        {"drill just small enough", metric("22.0", {{10, 10}}), "mm, decimal numbers 1.492"},
        {"drill too large", metric("22.3", {{10, 10}}), "mm, decimal numbers 1.510; warned"},
        {"drill just large enough", metric("0.048", {{10, 10}}), "mm, decimal numbers 1.485"},
        {"drill too small", metric("0.047", {{10, 10}}), "mm, decimal numbers 1.512; warned"},
        // The farthest hole: 1500 mm, 1 per tenfold.
        {"hole near enough", metric("1.0", {{47000, 10}}), "mm, decimal numbers 1.496"},
        {"hole too far", metric("1.0", {{48000, 10}}), "mm, decimal numbers 1.505; warned"},
        // The board: 8 to 400 mm, 2 per tenfold, from two holes on.
        {"board just small enough", metric("1.0", {{-1120, 10}, {1120, 10}}),
         "mm, decimal numbers 1.496"},
        {"board too large", metric("1.0", {{-1130, 10}, {1130, 10}}),
         "mm, decimal numbers 1.504; warned"},
        {"board just large enough", metric("1.0", {{10, 10}, {11.44, 10}}),
         "mm, decimal numbers 1.489"},
        {"board too small", metric("1.0", {{10, 10}, {11.41, 10}}),
         "mm, decimal numbers 1.508; warned"},
        {"holes all on one spot", metric("1.0", {{10, 10}, {10, 10}}),
         "mm, decimal numbers 6.000; warned"},
        // Hole spacing: 0.6 to 12 mm, 2 per tenfold, from six holes on.
        {"spacing just narrow enough", metric("", row(67)), "mm, decimal numbers 1.494"},
        {"spacing too wide", metric("", row(68)), "mm, decimal numbers 1.507; warned"},
        {"five holes: spacing not weighed", metric("", row(68, 5)), "mm, decimal numbers 0.000"},
        {"spacing just wide enough", metric("", pairs(0.108)), "mm, decimal numbers 1.489"},
        {"spacing too narrow", metric("", pairs(0.105)), "mm, decimal numbers 1.514; warned"},
        // Spacing per hole width: 1.2 to 8, 2 per tenfold, from six sized holes on.
        {"neighbours just near enough", metric("0.225", row(10)), "mm, decimal numbers 1.489"},
        {"neighbours too far", metric("0.220", row(10)), "mm, decimal numbers 1.509; warned"},
        {"five sized holes: not weighed",
         "M48\nMETRIC\nT1C0.220\nT2\n%\nT1\nX10.0Y10.0\nX20.0Y10.0\nX30.0Y10.0\nX40.0Y10.0\n"
         "X50.0Y10.0\nT2\nX60.0Y10.0\nM30\n",
         "mm, decimal numbers 0.000"},
        {"neighbours just far enough", metric("4.6", pairs(1)), "mm, decimal numbers 1.484"},
        {"neighbours too near", metric("4.75", pairs(1)), "mm, decimal numbers 1.512; warned"},
        // Zeros: 2 when every whole number has a zero the reading leaves out.
        {"a third written with leading zeros", inchZeros,
         "inch, 2:4, leading zeros left out 0.667; runner-up inch, 2:4, trailing zeros left out "
         "7.888"},
        // The margin: a runner-up 0.2 behind is told apart, nearer is not.
        {"runner-up just far enough behind", unitless(6.30),
         "inch, decimal numbers 0.000; runner-up mm, decimal numbers 0.207; asked"},
        {"runner-up too near", unitless(6.40),
         "refused: inch, decimal numbers 0.000; runner-up mm, decimal numbers 0.194"},
        // Few holes: below six, a lead that only where they lie gives is asked about.
        {"five holes: only where they lie decides", unitlessRow(5),
         "mm, decimal numbers 0.000; runner-up inch, decimal numbers 0.810; asked"},
        {"six holes: their spacing counts too", unitlessRow(6),
         "mm, decimal numbers 0.000; runner-up inch, decimal numbers 3.655"},
        // Unusual digits: 0.02 on every digit format but the usual one.
        {"the runner-up's digits are unusual",
         "M48\nINCH,TZ\nT1C0.0320\n%\nT1\nX5000Y5000\nX6000Y5000\nX7000Y5000\nX8000Y5000\n"
         "X9000Y5000\nX10000Y5000\nM30\n",
         "inch, 2:4, leading zeros left out 0.000; runner-up inch, 2:3, leading zeros left out "
         "1.855"},
    };
    for (const Edge& e : edges) EXPECT_EQ(outcome(readDrillFile(e.text)), e.expected) << e.what;
}

// The digit formats tried, usual first, for a file that says nothing of its
// numbers but that they are whole (four and five digits long). Each is
// labelled by the digits its numbers use, and one that places every number
// as one before it (3:4 and 4:4 with leading zeros left out) is not tried
// again: with trailing zeros left out only the integer digits place a number.
TEST(PrepJudgement, TheReadingsTriedInTheirOrder) {
    const DrillReading r = readDrillFile("T1\nX5000Y5000\nX10000Y5000\nX10000Y15000\nM30\n");
    std::vector<std::string> tried;
    for (const Candidate& c : r.weighed) tried.push_back(formatName(c.format));
    EXPECT_EQ(tried, (std::vector<std::string>{
                         "inch, 2:4, leading zeros left out", "inch, 2:5, leading zeros left out",
                         "inch, 2:3, leading zeros left out", "inch, 2:6, leading zeros left out",
                         "inch, 2:4, trailing zeros left out", "inch, 3:5, trailing zeros left out",
                         "mm, 3:3, leading zeros left out", "mm, 4:4, leading zeros left out",
                         "mm, 3:2, leading zeros left out", "mm, 3:5, leading zeros left out",
                         "mm, 3:3, trailing zeros left out", "mm, 4:4, trailing zeros left out"}));
}

// Eight-digit numbers with every zero written: each reading is labelled by
// the integer digits its five, four, three or six decimals leave.
TEST(PrepJudgement, NumbersOfOneLengthAreLabelledByTheirLength) {
    const DrillReading r =
        readDrillFile("M48\nINCH\nT1C0.032\n%\nT1\nX00150000Y00100000\nX00250000Y00150000\nM30\n");
    std::vector<std::string> tried;
    for (const Candidate& c : r.weighed) tried.push_back(formatName(c.format));
    EXPECT_EQ(tried, (std::vector<std::string>{
                         "inch, 4:4, all zeros written", "inch, 3:5, all zeros written",
                         "inch, 5:3, all zeros written", "inch, 2:6, all zeros written"}));
}
