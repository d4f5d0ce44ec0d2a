/*
 * Runs the command-line drill file converter, from its argument list to its exit status. The
 * arguments are matched against a table of option rules, whose small functions fill one set of
 * options; a bad argument is thrown as an error and ends the run with status 2. The drill file is
 * then loaded with those options, and the load's outcome decides between a refusal with status 1
 * and going on to the output. All output texts are built in memory and checked against the input
 * path before the first file is touched. Messages go to standard output unless the holes
 * themselves go there.
 */
#include "prep/cli.h"

#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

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

// The text is written by hand and not built from kOptionRules, so a new option or a changed
// default has to be entered here too. The rules also take a few spellings that are not listed
// here, such as "metric" and "in" for --units or "2.4" for --digits.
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

// What one command line asks for. An empty input or output means that none was given, which
// runPrep tests for. perTool is kept here because it decides about files; runPrep copies it into
// plan before loading.
struct Options {
    std::string input;
    std::string output;
    bool perTool = false;
    bool explain = false;
    ReadOptions read;
    PlanOptions plan;
};

// Thrown anywhere in the parsing and caught in runPrep, which puts the program's name before the
// message, adds the hint to --help and returns 2. The message therefore carries neither.
struct UsageError {
    std::string message;
};

// Reads "WxH" by splitting at the first x. stod stops quietly at the first character it cannot
// use, so the counts a and b must cover each part whole: "160x100" gives a = 3 and b = 3 and
// passes, while "160x100mm" gives b = 3 for a part of 5 characters and is refused. An empty part
// makes stod throw, which also ends as false. w and h may already be changed when false is
// returned.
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

// What the command line sets: the options, and whether help or the version
// was asked for.
struct Parsed {
    // References into parseArgs and its caller, so a Parsed must not outlive the call that made
    // it.
    Options& o;
    bool& help;
    bool& version;
};

// How an option takes its value: none (a value given as --name=value is
// ignored), as written, or in lower case (the words of --mirror, --units ...
// are read in any case, and quoted back in lower case when unknown).
enum class Takes { Nothing, Value, LowerCaseValue };

// What is said when an option refuses its value.
enum class Refusal {
    UnknownValue,  // unknown value "V" for --name
    NoFileName,    // --name needs a file name
};

// One option of the command line: its names, its value, how it is applied
// (false: the value is none the option knows) and what a refused value is told.
struct OptionRule {
    std::string_view shortName;  // empty when it has none
    std::string_view longName;
    Takes takes;
    // May store something before it returns false. That does no harm, because parseArgs then
    // throws and its half-filled Options is dropped.
    bool (*apply)(Parsed& p, const std::string& value);
    Refusal refusal = Refusal::UnknownValue;
};

// Every option once, in the order of the help text.
const OptionRule kOptionRules[] = {
    {"-o", "--output", Takes::Value,
     [](Parsed& p, const std::string& v) {
         // An empty name is refused because an empty output stands for "no -o given" later on;
         // "--output=" would otherwise pass unnoticed.
         p.o.output = v;
         return !v.empty();
     },
     Refusal::NoFileName},
    {"", "--per-tool", Takes::Nothing,
     [](Parsed& p, const std::string&) { return p.o.perTool = true; }},
    {"", "--mirror", Takes::LowerCaseValue,
     [](Parsed& p, const std::string& v) {
         if (v != "x" && v != "y") return false;
         p.o.plan.mirror = v == "x" ? Mirror::X : Mirror::Y;
         return true;
     }},
    {"", "--origin", Takes::LowerCaseValue,
     [](Parsed& p, const std::string& v) {
         // Both flags are set on every call, so a later --origin fully replaces an earlier one:
         // "lower-left-hole" sets both, "lower-left" only the first, and "file" clears both.
         p.o.plan.originLowerLeft = v == "lower-left" || v == "lower-left-hole";
         p.o.plan.originOnHole = v == "lower-left-hole";
         return p.o.plan.originLowerLeft || v == "file";
     }},
    {"", "--order", Takes::LowerCaseValue,
     [](Parsed& p, const std::string& v) {
         if (v == "shortest") p.o.plan.shortest = true;
         return v == "shortest" || v == "file";
     }},
    {"", "--slots", Takes::LowerCaseValue,
     [](Parsed& p, const std::string& v) {
         if (v != "ends" && v != "skip") return false;
         p.o.read.slotMode = v == "ends" ? SlotMode::Ends : SlotMode::Skip;
         return true;
     }},
    {"", "--travel", Takes::Value,
     [](Parsed& p, const std::string& v) {
         return parseTravel(v, p.o.plan.travelWidth, p.o.plan.travelHeight);
     }},
    {"", "--units", Takes::LowerCaseValue,
     [](Parsed& p, const std::string& v) {
         if (v == "mm" || v == "metric")
             p.o.read.units = Units::Mm;
         else if (v == "inch" || v == "in")
             p.o.read.units = Units::Inch;
         else
             return false;
         return true;
     }},
    {"", "--zeros", Takes::LowerCaseValue,
     [](Parsed& p, const std::string& v) {
         if (v == "leading" || v == "tz")
             p.o.read.zeros = Zeros::Leading;
         else if (v == "trailing" || v == "lz")
             p.o.read.zeros = Zeros::Trailing;
         else if (v == "none")
             p.o.read.zeros = Zeros::None;
         else
             return false;
         return true;
     }},
    {"", "--digits", Takes::Value,
     [](Parsed& p, const std::string& v) {
         // Exactly three characters: a digit from 1 to 9, a colon or point, and a digit from 0 to
         // 9. "2:4" becomes Digits{2, 4}; "0:4" and "2:10" are refused. The cast to unsigned char
         // is needed because isdigit is undefined for negative values, which a plain char can
         // hold.
         const auto c = v.find_first_of(":.");
         if (v.size() != 3 || c != 1 || !std::isdigit(static_cast<unsigned char>(v[0])) ||
             !std::isdigit(static_cast<unsigned char>(v[2])) || v[0] == '0')
             return false;
         p.o.read.digits = Digits{v[0] - '0', v[2] - '0'};
         return true;
     }},
    {"", "--explain", Takes::Nothing,
     [](Parsed& p, const std::string&) { return p.o.explain = true; }},
    {"-h", "--help", Takes::Nothing, [](Parsed& p, const std::string&) { return p.help = true; }},
    {"", "--version", Takes::Nothing,
     [](Parsed& p, const std::string&) { return p.version = true; }},
};

// Finds a rule by exact name, without abbreviations, and returns null for anything else. The test
// for an empty short name matters: without it an empty argument would match the first rule that
// has no short name, --per-tool, and switch it on.
const OptionRule* ruleFor(const std::string& name) {
    for (const OptionRule& r : kOptionRules)
        if (name == r.longName || (!r.shortName.empty() && name == r.shortName)) return &r;
    return nullptr;
}

// One argument: "--name=value" is the option and its value; anything else
// (a short option among them) is taken as written.
struct Argument {
    std::string name;
    std::optional<std::string> value;
};

// Only arguments starting with "--" are split, at the first "=": "--digits=2:4" gives "--digits"
// and "2:4". A drill file called "a=b.drl" stays whole, and so does "-o=x", which is then reported
// as an unknown option. "--output=" gives an empty value, not a missing one, so valueOf does not
// go on to the next argument.
Argument splitArgument(const std::string& arg) {
    const auto eq = arg.find('=');
    if (arg.rfind("--", 0) != 0 || eq == std::string::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// The value of the option at args[i]: the one after "=", else the next
// argument (then i moves on to it).
std::string valueOf(const Argument& a, const std::vector<std::string>& args, std::size_t& i) {
    if (a.value) return *a.value;
    if (i + 1 >= args.size()) throw UsageError{a.name + " needs a value"};
    // The next argument is taken as it stands, even when it begins with a dash; this is what lets
    // "-o -" name standard output. Moving i also keeps parseArgs from reading the value again as
    // an argument of its own.
    return args[++i];
}

// The name is the one the operator typed, so a refused "-o" is reported as "-o" and not as
// "--output".
UsageError refused(const OptionRule& rule, const std::string& name, const std::string& value) {
    if (rule.refusal == Refusal::NoFileName) return UsageError{name + " needs a file name"};
    return UsageError{"unknown value \"" + value + "\" for " + name};
}

// An argument that is no option: the drill file ("-" alone is standard input).
void takeDrillFile(Options& o, const std::string& arg) {
    // The length test lets the single dash through as a file name; anything longer that starts
    // with a dash and matched no rule is taken for a mistyped option.
    if (arg.size() > 1 && arg[0] == '-') throw UsageError{"unknown option " + arg};
    if (!o.input.empty())
        throw UsageError{"only one drill file at a time (got \"" + o.input + "\" and \"" + arg +
                         "\")"};
    o.input = arg;
}

// Goes through the arguments once, from left to right, and throws UsageError at the first one that
// does not fit. Options and the drill file may come in any order. help and version are only set
// here, never cleared, so the caller has to start them as false.
Options parseArgs(const std::vector<std::string>& args, bool& help, bool& version) {
    Options o;
    Parsed parsed{o, help, version};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Argument a = splitArgument(args[i]);
        const OptionRule* rule = ruleFor(a.name);
        if (!rule) {
            takeDrillFile(o, a.name);
            continue;
        }
        std::string value;
        if (rule->takes != Takes::Nothing) value = valueOf(a, args, i);
        // Lowered before apply sees it, so the rules need to compare with lower-case words only.
        // File names keep their case because --output takes its value as written.
        if (rule->takes == Takes::LowerCaseValue) value = lowerAscii(value);
        if (!rule->apply(parsed, value)) throw refused(*rule, a.name, value);
    }
    return o;
}

// Writes every file beside its final name first; only when all of them are
// complete are they renamed into place, so a failure never leaves a half file.
bool writeAll(const std::vector<std::pair<std::string, std::string>>& files, std::string& why) {
    std::vector<std::string> temps;
    // Uses the error_code form of remove, so that a temporary file that is already gone or cannot
    // be deleted raises no exception while another failure is being reported.
    auto cleanUp = [&] {
        std::error_code ec;
        for (const std::string& t : temps) fs::remove(t, ec);
    };
    for (const auto& [path, text] : files) {
        // The temporary file lies in the same folder as its target, since a rename cannot move a
        // file to another file system. With process id 4711, "board.drl" is first written as
        // "board.drl.tmp4711"; the id keeps two runs at the same time apart.
        const std::string temp = path + ".tmp" + std::to_string(::getpid());
        // Noted before the file is opened, so that cleanUp also removes one whose writing broke
        // off halfway.
        temps.push_back(temp);
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        if (o) o.write(text.data(), std::streamsize(text.size()));
        // Closed here and not left to the destructor: buffered text may reach the disk only now,
        // and an error such as a full disk would otherwise go unseen before the rename.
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

// Compares the files themselves and not the spelling of the paths, so "a.drl", "./a.drl" and a
// link to it count as the same. An output that does not exist yet is never the same file.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

int runPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    return runPrep(args, out, err, std::cin);
}

// Returns the exit status: 0 done, 1 for trouble with the file or its output, 2 for a wrong
// command line. The input stream is a parameter so that a caller can supply something other than
// std::cin.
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
    // Help and version come before the test for a drill file because they need none. The whole
    // command line has been parsed by now, so a wrong option beside --help still ends with 2.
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
    // Without -o the names would be made from the input, which here is only the dash for standard
    // input.
    if (o.perTool && fromStream && o.output.empty()) {
        err << me << "--per-tool needs -o NAME to name its files when the drill file comes "
                     "from standard input (see --help)\n";
        return 2;
    }
    // Has to be set before loadDrillFile, which receives the plan options and returns the finished
    // plan.
    o.plan.perTool = o.perTool;
    // With the holes on standard output, what is said goes to standard error.
    std::ostream& say = toStream ? err : out;

    const DrillLoad load = loadDrillFile(o.input, {o.read, o.plan}, &in);
    if (load.unreadable) {
        err << me << load.refusal << "\n";
        return 1;
    }
    // A reference into load, as is plan below, so load has to stay alive until the end of the
    // function.
    const DrillReading& reading = load.reading;
    // Before the verdict, so that a file refused is explained as well as one read.
    if (o.explain) say << explainText(reading);
    if (load.verdict == LoadVerdict::Refused) {
        err << me << load.refusal << "\n";
        return 1;
    }
    // No reading taken unasked: here the options say which.
    if (load.undecided) {
        err << me << (fromStream ? std::string("standard input") : o.input) << ": " << reading.error
            << "\n";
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
        // Flushed before the test, so that a closed pipe or a full disk is noticed before the
        // success message is printed.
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
        // Drops the last extension but keeps the folder: "out/board.drl" becomes "out/board", and
        // perToolFileName makes each job's name from that.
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
    // Every output is checked before writeAll starts, so one clash refuses the whole run while
    // nothing has been written. Standard input has no path to compare.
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
        // files was filled in the order of plan.jobs with one entry per job, so the same index
        // fits both. Without --per-tool there is one file, made from the first job.
        const Job& job = o.perTool ? plan.jobs[i] : plan.jobs.front();
        say << "Wrote " << files[i].first << ": " << job.holes.size()
            << (job.holes.size() == 1 ? " hole" : " holes") << "\n";
    }
    return 0;
}

}  // namespace qv::prep
