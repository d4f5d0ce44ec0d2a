#include "prep/cli.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "prep/excellon.h"
#include "prep/load.h"
#include "prep/output.h"
#include "prep/plan.h"
#include "prep/report.h"
#include "prep/source.h"
#include "prep/text_util.h"
#include "prep/version.h"

namespace qv::prep {

namespace fs = std::filesystem;

std::string usageText() {
    return "Usage: quorvandel-prep DRILLFILE [options]\n"
           "\n"
           "Reads an Excellon drill file from any CAD program (inch or mm, any number\n"
           "format) and prints what it found. With -o or --per-tool it writes drill files\n"
           "the Quorvandel controller reads exactly: one X12.345Y6.789 line per hole, in mm.\n"
           "DRILLFILE - reads standard input. Allegro's nc_param.txt beside DRILLFILE is read.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE     write every hole to FILE (-: to standard output, the\n"
           "                        summary then goes to standard error)\n"
           "      --per-tool        write one file per drill size, for a bit change between\n"
           "                        jobs: NAME-T1-0.80mm.drl ... (NAME from -o, else from\n"
           "                        DRILLFILE without its extension)\n"
           "      --mirror x|y      mirror for drilling from the bottom side: x flips left and\n"
           "                        right, y top and bottom, within the holes' extent\n"
           "      --origin lower-left|lower-left-hole|file\n"
           "                        where the drill is touched down for X0 Y0: lower-left,\n"
           "                        the lower-left corner of the holes' extent (every hole at\n"
           "                        X, Y >= 0, but no hole may lie there); lower-left-hole,\n"
           "                        the hole nearest that corner (a hole to touch down on;\n"
           "                        holes left of or below it get negative X or Y); file, the\n"
           "                        file's own origin (default)\n"
           "      --order shortest  order each tool's holes for a short travel\n"
           "      --slots ends|skip drill slots at their two ends (default) or leave them out\n"
           "      --travel WxH      the machine's travel in mm (default 160x100)\n"
           "      --units mm|inch   the units, when the file does not say or says wrong\n"
           "      --zeros leading|trailing|none\n"
           "                        which zeros the numbers leave out (TZ in a header means\n"
           "                        leading, LZ trailing; these words work too)\n"
           "      --digits I:D      digits before and after the implied point, e.g. 2:4\n"
           "      --explain         show every reading of the numbers that was weighed, its\n"
           "                        score term by term, and why the winner won (or none did)\n"
           "  -h, --help            show this help\n"
           "      --version         show the version\n"
           "\n"
           "Exit status: 0 done; 1 the file could not be read, holds no holes, or its\n"
           "number format cannot be decided (nothing written then), or a file could not be\n"
           "written; 2 the command line is wrong.\n";
}

namespace {

struct Options {
    std::string input;
    std::string output;
    bool perTool = false;
    bool explain = false;
    ReadOptions read;
    PlanOptions plan;
};

struct UsageError {
    std::string message;
};

bool parseTravel(const std::string& v, double& w, double& h) {
    const auto x = v.find_first_of("xX");
    if (x == std::string::npos) return false;
    try {
        std::size_t a = 0, b = 0;
        w = std::stod(v.substr(0, x), &a);
        h = std::stod(v.substr(x + 1), &b);
        return a == x && b == v.size() - x - 1 && w > 0 && h > 0;
    } catch (...) {
        return false;
    }
}

Options parseArgs(const std::vector<std::string>& args, bool& help, bool& version) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasValue = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            hasValue = true;
        }
        auto need = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            return args[++i];
        };
        auto bad = [&](const std::string& v) {
            return UsageError{"unknown value \"" + v + "\" for " + a};
        };
        if (a == "-h" || a == "--help") {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "-o" || a == "--output") {
            o.output = need();
            if (o.output.empty()) throw UsageError{a + " needs a file name"};
        } else if (a == "--per-tool") {
            o.perTool = true;
        } else if (a == "--explain") {
            o.explain = true;
        } else if (a == "--mirror") {
            const std::string v = lowerAscii(need());
            if (v == "x")
                o.plan.mirror = Mirror::X;
            else if (v == "y")
                o.plan.mirror = Mirror::Y;
            else
                throw bad(v);
        } else if (a == "--origin") {
            const std::string v = lowerAscii(need());
            o.plan.originLowerLeft = v == "lower-left" || v == "lower-left-hole";
            o.plan.originOnHole = v == "lower-left-hole";
            if (!o.plan.originLowerLeft && v != "file") throw bad(v);
        } else if (a == "--order") {
            const std::string v = lowerAscii(need());
            if (v == "shortest")
                o.plan.shortest = true;
            else if (v != "file")
                throw bad(v);
        } else if (a == "--slots") {
            const std::string v = lowerAscii(need());
            if (v == "ends")
                o.read.slotMode = SlotMode::Ends;
            else if (v == "skip")
                o.read.slotMode = SlotMode::Skip;
            else
                throw bad(v);
        } else if (a == "--travel") {
            const std::string v = need();
            if (!parseTravel(v, o.plan.travelWidth, o.plan.travelHeight)) throw bad(v);
        } else if (a == "--units") {
            const std::string v = lowerAscii(need());
            if (v == "mm" || v == "metric")
                o.read.units = Units::Mm;
            else if (v == "inch" || v == "in")
                o.read.units = Units::Inch;
            else
                throw bad(v);
        } else if (a == "--zeros") {
            const std::string v = lowerAscii(need());
            if (v == "leading" || v == "tz")
                o.read.zeros = Zeros::Leading;
            else if (v == "trailing" || v == "lz")
                o.read.zeros = Zeros::Trailing;
            else if (v == "none")
                o.read.zeros = Zeros::None;
            else
                throw bad(v);
        } else if (a == "--digits") {
            const std::string v = need();
            const auto c = v.find_first_of(":.");
            if (v.size() != 3 || c != 1 || !std::isdigit(static_cast<unsigned char>(v[0])) ||
                !std::isdigit(static_cast<unsigned char>(v[2])) || v[0] == '0')
                throw bad(v);
            o.read.digits = Digits{v[0] - '0', v[2] - '0'};
        } else if (a.size() > 1 && a[0] == '-') {  // "-" alone is standard input
            throw UsageError{"unknown option " + a};
        } else if (o.input.empty()) {
            o.input = a;
        } else {
            throw UsageError{"only one drill file at a time (got \"" + o.input + "\" and \"" + a +
                             "\")"};
        }
    }
    return o;
}

// Writes every file beside its final name first; only when all of them are
// complete are they renamed into place, so a failure never leaves a half file.
bool writeAll(const std::vector<std::pair<std::string, std::string>>& files, std::string& why) {
    std::vector<std::string> temps;
    auto cleanUp = [&] {
        std::error_code ec;
        for (const std::string& t : temps) fs::remove(t, ec);
    };
    for (const auto& [path, text] : files) {
        const std::string temp = path + ".tmp" + std::to_string(::getpid());
        temps.push_back(temp);
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        if (o) o.write(text.data(), std::streamsize(text.size()));
        if (o) o.close();
        if (!o) {
            why = path + ": " + std::strerror(errno);
            cleanUp();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        fs::rename(temps[i], files[i].first, ec);
        if (ec) {
            why = files[i].first + ": " + ec.message();
            cleanUp();
            return false;
        }
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

int runPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runPrep(args, out, err, std::cin);
}

int runPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            std::istream& in) {
    const char* const me = "quorvandel-prep: ";
    bool help = false, version = false;
    Options o;
    try {
        o = parseArgs(args, help, version);
    } catch (const UsageError& e) {
        err << me << e.message << " (see --help)\n";
        return 2;
    }
    if (help) {
        out << usageText();
        return 0;
    }
    if (version) {
        out << "quorvandel-prep " << kPrepVersion << "\n";
        return 0;
    }
    if (o.input.empty()) {
        err << me << "no drill file given (see --help)\n";
        return 2;
    }
    const bool fromStream = o.input == kStandardStream;
    const bool toStream = o.output == kStandardStream;
    if (o.perTool && toStream) {
        err << me << "--per-tool writes one file per drill size, not to standard output (see "
                     "--help)\n";
        return 2;
    }
    if (o.perTool && fromStream && o.output.empty()) {
        err << me << "--per-tool needs -o NAME to name its files when the drill file comes "
                     "from standard input (see --help)\n";
        return 2;
    }
    o.plan.perTool = o.perTool;
    // With the holes on standard output, what is said goes to standard error.
    std::ostream& say = toStream ? err : out;

    const DrillLoad load = loadDrillFile(o.input, {o.read, o.plan}, &in);
    if (load.unreadable) {
        err << me << load.refusal << "\n";
        return 1;
    }
    const DrillReading& reading = load.reading;
    // Before the verdict, so that a file refused is explained as well as one read.
    if (o.explain) say << explainText(reading);
    if (load.verdict == LoadVerdict::Refused) {
        err << me << load.refusal << "\n";
        return 1;
    }
    // A guess from too little is the operator's to make: here, by the options.
    if (!reading.doubt.empty()) {
        err << me << o.input << ": " << reading.doubt << "\n";
        return 1;
    }
    const Plan& plan = load.plan;
    const std::string shownName =
        fromStream ? std::string("standard input") : fs::path(o.input).filename().string();
    for (const std::string& l : load.summary) say << l << "\n";

    if (toStream) {
        out << drillFileText(plan.jobs.front(), reading, plan, shownName);
        out.flush();
        if (!out) {
            err << me << "cannot write standard output\n";
            return 1;
        }
        say << "Wrote standard output: " << plan.jobs.front().holes.size()
            << (plan.jobs.front().holes.size() == 1 ? " hole" : " holes") << "\n";
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> files;
    if (o.perTool) {
        std::string base = o.output.empty() ? o.input : o.output;
        const fs::path p(base);
        if (p.has_extension()) base = (p.parent_path() / p.stem()).string();
        for (const Job& job : plan.jobs)
            files.emplace_back(perToolFileName(base, job),
                               drillFileText(job, reading, plan, shownName));
    } else if (!o.output.empty()) {
        files.emplace_back(o.output, drillFileText(plan.jobs.front(), reading, plan, shownName));
    }
    if (files.empty()) {
        say << "Nothing written: -o FILE writes the holes for the controller.\n";
        return 0;
    }
    for (const auto& f : files)
        if (!fromStream && sameFile(o.input, f.first)) {
            err << me << "will not overwrite the drill file it reads: " << f.first << "\n";
            return 1;
        }
    std::string why;
    if (!writeAll(files, why)) {
        err << me << "cannot write " << why << " (nothing written)\n";
        return 1;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Job& job = o.perTool ? plan.jobs[i] : plan.jobs.front();
        say << "Wrote " << files[i].first << ": " << job.holes.size()
            << (job.holes.size() == 1 ? " hole" : " holes") << "\n";
    }
    return 0;
}

}  // namespace qv::prep
