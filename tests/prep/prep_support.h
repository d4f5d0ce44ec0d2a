#pragma once
// Shared by the drill-file tool's tests: the real CAD files, running the
// command line, and reading a written file exactly as the controller does.

#include <QFile>
#include <QString>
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
