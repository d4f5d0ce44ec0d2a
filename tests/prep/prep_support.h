#pragma once
// Shared by the drill-file tool's tests: the real CAD files, running the
// command line, and reading a written file exactly as the controller does.

#include <QFile>
#include <QString>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/drill_line.h"
#include "core/line_reader.h"
#include "prep/cli.h"

namespace qv::prep::test {

inline std::string dataFile(const std::string& name) {
    return std::string(QV_TEST_DATA) + "/prep/" + name;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Forty holes of 0.8 mm two rows of a 2.54 mm (0.1 in) pitch apart, plus four
// 3.2 mm mounting holes: a small board as a CAD program writes it. `number`
// writes one coordinate in inch.
template <typename Number>
std::string boardBody(Number number) {
    std::string out = "T1\n";
    for (int i = 0; i < 20; ++i)
        for (int row = 0; row < 2; ++row)
            out += "X" + number(0.5 + 0.1 * i) + "Y" + number(0.8 + 0.3 * row) + "\n";
    out += "T2\n";
    for (double x : {0.15, 2.85})
        for (double y : {0.15, 1.85}) out += "X" + number(x) + "Y" + number(y) + "\n";
    return out + "M30\n";
}

// `value` as a whole number of 10^-decimals, `width` digits at least, its
// trailing zeros dropped when asked.
inline std::string digits(double value, int decimals, bool dropTrailing, int width = 0) {
    long long n = std::llround(value * std::pow(10, decimals));
    std::string s = std::to_string(n);
    if (width > 0 && int(s.size()) < width) s.insert(0, width - s.size(), '0');
    if (dropTrailing)
        while (s.size() > 1 && s.back() == '0') s.pop_back();
    return s;
}

struct PrepRun {
    int status = 0;
    std::string out;
    std::string err;
};

// `input` is what standard input holds.
inline PrepRun run(const std::vector<std::string>& args, const std::string& input = "") {
    std::ostringstream out, err;
    std::istringstream in(input);
    PrepRun r;
    r.status = runPrep(args, out, err, in);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// The holes as the controller's reader takes them: every line that begins
// with a capital X, split at its first Y, in millimetres.
inline std::vector<TDrillPoint> controllerHoles(QIODevice& device) {
    std::vector<TDrillPoint> out;
    LineReader reader(device);
    for (QString line; reader.next(line);)
        if (isDrillLine(line)) out.push_back(drillLinePoint(line));
    return out;
}
inline std::vector<TDrillPoint> controllerHoles(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return controllerHoles(file);
}

}  // namespace qv::prep::test
