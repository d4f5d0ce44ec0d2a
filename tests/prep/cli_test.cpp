// The quorvandel-prep command line: the summary, the files it writes (and
// that it writes nothing on a failure), the options that move and order the
// holes, and its errors.
#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "prep/excellon.h"
#include "prep/text_util.h"
#include "prep_support.h"

using namespace qv;
using namespace qv::prep;
using namespace qv::prep::test;

namespace {

// A KiCad board in mm: three tools, a hole given twice, a routed slot, and
// every hole at negative Y as KiCad writes them.
const char* const kKicadBoard =
    "M48\r\n; DRILL file {KiCad 7.0.1} date 2023\r\n"
    "; FORMAT={-:-/ absolute / metric / decimal}\r\nFMAT,2\r\nMETRIC\r\nT1C0.800\r\nT2C1.000\r\n"
    "T3C3.200\r\n%\r\nG90\r\nG05\r\nT1\r\nX110.0Y-60.0\r\nX112.54Y-60.0\r\nX112.54Y-60.0\r\nT2\r\n"
    "X120.0Y-70.0\r\nG00X125.0Y-70.0\r\nM15\r\nG01X125.0Y-72.5\r\nM16\r\nG05\r\nT3\r\n"
    "X103.0Y-53.0\r\nT0\r\nM30\r\n";

// A temporary directory that QTemporaryDir deletes with its contents when the Folder goes out of
// scope, so tests share no files and may use the same names. Tests put their input in it and then
// compare files() with the exact list of names they expect.
struct Folder {
    QTemporaryDir dir;
    // An empty name gives the directory itself, which is how the tests below get a QDir to make
    // subdirectories in.
    std::string path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Directories are listed beside files, so a directory made by mistake would show up too. The
    // order is by name, character by character: '-' sorts before '.', so "board-mm.drl" comes
    // before "board.drl" in the expected lists.
    QStringList files() const {
        return QDir(dir.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Keeps the order of the holes and drops their tool, so a comparison checks both place and
// drilling order. The pairs compare by exact equality, with no tolerance: a coordinate must come
// back as the very double the literal gives.
std::vector<std::pair<double, double>> points(const std::vector<TDrillPoint>& holes) {
    std::vector<std::pair<double, double>> out;
    for (const TDrillPoint& p : holes) out.push_back({double(p.X), double(p.Y)});
    return out;
}

}  // namespace

// The whole output is compared, so a change of wording, spacing or rounding anywhere in the
// summary fails here.
TEST(PrepCommandLine, SummaryWithoutWritingAnything) {
    Folder d;
    writeText(d.path("board.drl"), kKicadBoard);
    const PrepRun r = run({d.path("board.drl")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The counts differ on purpose: the tool table shows what the file holds, T1 with 3 holes
    // including the repeated one, while "6 to drill" is what remains: 2 for T1, 1 hole and 2 slot
    // ends for T2, 1 for T3. The board is the extent of the holes, 125 - 103 = 22.0 by 72.5 - 53 =
    // 19.5 mm, and the slot's lower end at Y -72.5 counts in it.
    EXPECT_EQ(
        r.out,
        d.path("board.drl") +
            "\n"
            "  CAD program  KiCad (line 2: ; DRILL file {KiCad 7.0.1} date 2023)\n"
            "  Units        mm, from header line 5: METRIC\n"
            "  Numbers      decimal, from comment line 3: ; FORMAT={-:-/ absolute / metric / "
            "decimal}\n"
            "  Board        22.0 x 19.5 mm (holes from X 103.000, Y -72.500 to X 125.000, Y "
            "-53.000)\n"
            "  Holes        6 to drill, 3 tools\n"
            "    T1    0.80 mm   3 holes\n"
            "    T2    1.00 mm   1 hole, 1 slot\n"
            "    T3    3.20 mm   1 hole\n"
            "  Slots        1, drilled only at their two ends (--slots skip leaves them out)\n"
            "Warnings:\n"
            "  ! 1 duplicate hole (same place, same tool) dropped: each place is drilled "
            "once.\n"
            "  ! 6 holes lie outside the machine's travel of 160 x 100 mm from the origin "
            "(negative X or Y); --origin lower-left puts the origin at the lower-left corner of "
            "the holes, --origin lower-left-hole on the hole nearest it.\n"
            "Nothing written: -o FILE writes the holes for the controller.\n");
    // Without -o the run only reports, so the input is still alone in the directory.
    EXPECT_EQ(d.files(), QStringList{"board.drl"});
}

TEST(PrepCommandLine, WritesTheControllersFile) {
    Folder d;
    writeText(d.path("board.drl"), kKicadBoard);
    const PrepRun r = run({d.path("board.drl"), "-o", d.path("board-mm.drl")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Cuts the output at the last "Wrote", since the summary before it is checked in the test
    // above. With no such word, substr throws and the test fails.
    EXPECT_EQ(r.out.substr(r.out.rfind("Wrote")),
              "Wrote " + d.path("board-mm.drl") + ": 6 holes\n");
    // The written file differs from the source in three ways: the repeated hole at X112.54 is
    // gone, the G00/G01 slot has become two plain holes at its ends, which makes 3 holes for T2,
    // and coordinates have three decimals. The comment lines name the source without its
    // directory, so the text does not depend on where the temporary directory is.
    EXPECT_EQ(readText(d.path("board-mm.drl")),
              "M48\r\n"
              "; Holes for the Quorvandel drill controller, written by quorvandel-prep 0.1\r\n"
              "; Source: board.drl (KiCad)\r\n"
              "; Format found: mm, decimal numbers\r\n"
              "; Tools: T1 0.800 mm (2 holes), T2 1.000 mm (3 holes), T3 3.200 mm (1 hole)\r\n"
              "METRIC\r\nT1C0.800\r\nT2C1.000\r\nT3C3.200\r\n%\r\nG90\r\nG05\r\n"
              "T1\r\nX110.000Y-60.000\r\nX112.540Y-60.000\r\n"
              "T2\r\nX120.000Y-70.000\r\nX125.000Y-70.000\r\nX125.000Y-72.500\r\n"
              "T3\r\nX103.000Y-53.000\r\nT0\r\nM30\r\n");
    // Reads the written file back as holes, which shows that the text above gives the same six
    // places, in the source's order.
    EXPECT_EQ(points(controllerHoles(d.path("board-mm.drl"))),
              (std::vector<std::pair<double, double>>{
                  {110, -60}, {112.54, -60}, {120, -70}, {125, -70}, {125, -72.5}, {103, -53}}));
    EXPECT_EQ(d.files(), (QStringList{"board-mm.drl", "board.drl"}));
}

// Mirror, origin and order work on each other's results: the holes are mirrored first, then
// shifted to the origin, and the order is chosen from the places they end up at.
TEST(PrepCommandLine, MirrorOriginAndShortestOrderPerTool) {
    Folder d;
    writeText(d.path("board.drl"), kKicadBoard);
    const PrepRun r = run({d.path("board.drl"), "--per-tool", "--mirror", "x", "--origin",
                           "lower-left", "--order", "shortest"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Travel is counted from the origin to the first hole and on to the last in each file, then
    // added up. In file order T1 takes 19.5 + 2.5 mm, T2 5.6 + 5 + 2.5 and T3 29.4, together 64.6;
    // in the new order T1 takes 17.7 + 2.5, T2 0 + 2.5 + 5 and T3 29.4, together 57.1.
    EXPECT_NE(r.out.find("Done:\n"
                         "  Mirrored left to right (X) within the holes' extent, X 103.000 to "
                         "125.000 mm, for drilling from the bottom side.\n"
                         "  Origin moved to the lower-left corner of the holes (X 103.000, Y "
                         "-72.500 in the file): every hole shifted by X -103.000, Y 72.500 mm.\n"
                         "  Holes ordered for a short travel in each file: 64.6 mm in the file's "
                         "order, 57.1 mm now.\n"),
              std::string::npos)
        << r.out;
    // After the shift the holes span 0 to 22 by 0 to 19.5 mm, within the travel of 160 x 100, so
    // the warning seen in the plain summary must be gone.
    EXPECT_EQ(r.out.find("outside the machine's travel"), std::string::npos);
    // With --per-tool and no -o the names come from the drill file: its stem, then the tool number
    // and the size, in the same directory.
    EXPECT_EQ(d.files(), (QStringList{"board-T1-0.80mm.drl", "board-T2-1.00mm.drl",
                                      "board-T3-3.20mm.drl", "board.drl"}));
    // Mirrored: X' = 103 + 125 - X; moved: X'' = X' - 103, Y'' = Y + 72.5.
    EXPECT_EQ(points(controllerHoles(d.path("board-T1-0.80mm.drl"))),
              (std::vector<std::pair<double, double>>{{12.46, 12.5}, {15, 12.5}}));
    // From the origin: the slot's lower end (now at the origin) first, then
    // its upper end, then the hole; the file had the hole first.
    EXPECT_EQ(points(controllerHoles(d.path("board-T2-1.00mm.drl"))),
              (std::vector<std::pair<double, double>>{{0, 0}, {0, 2.5}, {5, 2.5}}));
    // The hole at X 103, Y -53 is mirrored to X 125 and then shifted to 22, 19.5: the left edge
    // has become the right one.
    EXPECT_EQ(points(controllerHoles(d.path("board-T3-3.20mm.drl"))),
              (std::vector<std::pair<double, double>>{{22, 19.5}}));
}

// With --per-tool the -o name is a pattern: its directory and extension are kept and the tool and
// size go in after the stem.
TEST(PrepCommandLine, PerToolNamesFollowTheOutputName) {
    Folder d;
    writeText(d.path("board.drl"), kKicadBoard);
    // The directory has to exist before the run: writing into a missing one is an error, as the
    // "missing/out.drl" case further down shows.
    QDir(QString::fromStdString(d.path(""))).mkdir("jobs");
    // Gives --slots in the form with "=", where other tests pass the value as the next argument;
    // both must be accepted.
    const PrepRun r =
        run({d.path("board.drl"), "--per-tool", "--slots=skip", "-o", d.path("jobs/uno.drl")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Searches from the front here, to keep all three "Wrote" lines. T2 has 1 hole instead of 3
    // because the slot's two ends are skipped.
    EXPECT_EQ(r.out.substr(r.out.find("Wrote")),
              "Wrote " + d.path("jobs/uno-T1-0.80mm.drl") + ": 2 holes\n" + "Wrote " +
                  d.path("jobs/uno-T2-1.00mm.drl") + ": 1 hole\n" + "Wrote " +
                  d.path("jobs/uno-T3-3.20mm.drl") + ": 1 hole\n");
    // The skipped slot is still counted in the summary, so the user sees that something was left
    // out.
    EXPECT_NE(r.out.find("  Slots        1, skipped (--slots skip)\n"), std::string::npos);
}

// Status 2 stands for a command line that cannot be used, status 1 for a file that cannot be read,
// understood or written. The inputs are set up once and shared by the cases, so a case that
// changed the directory would also upset the ones after it.
TEST(PrepCommandLine, ErrorsSayOneLineAndWriteNothing) {
    Folder d;
    writeText(d.path("board.drl"), kKicadBoard);
    // A complete header and a tool but no coordinate line, which must be refused instead of giving
    // an empty drill file.
    writeText(d.path("empty.drl"), "M48\r\nMETRIC\r\nT1C0.8\r\n%\r\nM30\r\n");
    // No header at all, so units and digits are open. X1000 to X3000 is 2.000 inch, or 50.8 mm,
    // read as 1:3, and 20.00 mm read as 2:2: both are believable boards, and the program must ask
    // instead of picking one.
    writeText(d.path("vague.drl"), "X1000Y1000\nX2000Y1000\nX3000Y1500\n");
    // Here the unit is known but not the digits: the step from X10000 to X70000 is 60 mm read as
    // 2:3 and 6 mm read as 1:4, and two holes give too little to choose by.
    writeText(d.path("few.drl"), "M48\nMETRIC\nT1C0.8\n%\nT1\nX10000Y10000\nX70000Y10000\nM30\n");
    // A directory under the name of an output file, to make the write fail. It must still be there
    // after each case.
    QDir(QString::fromStdString(d.path(""))).mkdir("taken.drl");
    // The expected err is the entire standard error text, not a part of it.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string me = "quorvandel-prep: ";
    // Most cases name an output that could have been written, so that a run which fails late would
    // leave a file for the check in the loop to find. /dev/zero has no end, so it must be refused
    // by its kind and not by reading it through.
    const Case cases[] = {
        {{d.path("none.drl"), "-o", d.path("out.drl")},
         1,
         me + "cannot read " + d.path("none.drl") + ": No such file or directory\n"},
        {{d.path("empty.drl"), "-o", d.path("out.drl")},
         1,
         me + d.path("empty.drl") +
             ": no holes found in the file (no coordinate lines such as X1000Y2000)\n"},
        {{d.path("vague.drl"), "-o", d.path("out.drl")},
         1,
         me + d.path("vague.drl") +
             ": cannot tell how the numbers are written: inch, 1:3, all zeros written: board "
             "50.8 x 12.7 mm, or mm, 2:2, all zeros written: board 20.0 x 5.0 mm; give --units, "
             "--zeros and --digits\n"},
        {{d.path("few.drl"), "-o", d.path("out.drl")},
         1,
         me + d.path("few.drl") +
             ": cannot tell how the numbers are written from only 2 holes: mm, 2:3, all zeros "
             "written: board 60.0 x 0.0 mm, holes 0.80 to 0.80 mm, or mm, 1:4, all zeros "
             "written: board 6.0 x 0.0 mm, holes 0.80 to 0.80 mm; give --units, --zeros and "
             "--digits\n"},
        {{"/dev/zero", "-o", d.path("out.drl")},
         1,
         me + "cannot read /dev/zero: not a regular file (a device, a pipe or a socket)\n"},
        {{d.path("board.drl"), "--per-tool", "-o", "-"},
         2,
         me + "--per-tool writes one file per drill size, not to standard output (see --help)\n"},
        {{"-", "--per-tool"},
         2,
         me + "--per-tool needs -o NAME to name its files when the drill file comes from "
              "standard input (see --help)\n"},
        {{d.path("board.drl"), "--origin", "lower-right"},
         2,
         me + "unknown value \"lower-right\" for --origin (see --help)\n"},
        {{d.path("board.drl"), "-o", d.path("missing/out.drl")},
         1,
         me + "cannot write " + d.path("missing/out.drl") +
             ": No such file or directory (nothing written)\n"},
        {{d.path("board.drl"), "-o", d.path("taken.drl")},
         1,
         me + "cannot write " + d.path("taken.drl") + ": Is a directory (nothing written)\n"},
        {{d.path("board.drl"), "-o", d.path("board.drl")},
         1,
         me + "will not overwrite the drill file it reads: " + d.path("board.drl") + "\n"},
        {{d.path("board.drl"), "--mirror", "z"},
         2,
         me + "unknown value \"z\" for --mirror (see --help)\n"},
        {{d.path("board.drl"), "--digits", "24"},
         2,
         me + "unknown value \"24\" for --digits (see --help)\n"},
        {{d.path("board.drl"), "--travel", "160"},
         2,
         me + "unknown value \"160\" for --travel (see --help)\n"},
        {{d.path("board.drl"), "-o"}, 2, me + "-o needs a value (see --help)\n"},
        {{d.path("board.drl"), "--fast"}, 2, me + "unknown option --fast (see --help)\n"},
        {{}, 2, me + "no drill file given (see --help)\n"},
        {{"a.drl", "b.drl"},
         2,
         me + "only one drill file at a time (got \"a.drl\" and \"b.drl\") (see --help)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const PrepRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // The first newline must also be the last character: one line, and a finished one.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
        // Checked after each case, so that a stray file is reported under the case that left it.
        EXPECT_EQ(d.files(), (QStringList{"board.drl", "empty.drl", "few.drl", "taken.drl",
                                          "vague.drl"}));
    }
    // The listing compares names only. This makes sure that the case with the same file as input
    // and output left its contents alone.
    EXPECT_EQ(readText(d.path("board.drl")), kKicadBoard);
}

// "-" reads standard input, "-o -" writes standard output; what is said then
// goes to standard error, so the output is the drill file alone.
TEST(PrepCommandLine, StandardInputAndOutput) {
    // The second argument is what the program finds on its standard input.
    const PrepRun r = run({"-", "-o", "-"}, kKicadBoard);
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 tries a match only at the start, so this asks whether the output
    // begins with the header, with no summary text before it. The source is given as "standard
    // input", there being no file name.
    EXPECT_EQ(r.out.rfind("M48\r\n"
                          "; Holes for the Quorvandel drill controller, written by quorvandel-prep "
                          "0.1\r\n"
                          "; Source: standard input (KiCad)\r\n",
                          0),
              0u)
        << r.out;
    // QBuffer reads from the array it is given by pointer and makes no copy, so the array must
    // stay alive as long as the buffer.
    QByteArray bytes = QByteArray::fromStdString(r.out);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The same six holes in the same order as when the board is read from a file and written to
    // one.
    EXPECT_EQ(points(controllerHoles(buffer)),
              (std::vector<std::pair<double, double>>{
                  {110, -60}, {112.54, -60}, {120, -70}, {125, -70}, {125, -72.5}, {103, -53}}));
    // The summary has moved to standard error, headed by "standard input" where a path would
    // stand.
    EXPECT_EQ(r.err.rfind("standard input\n  CAD program  KiCad", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.rfind("Wrote")), "Wrote standard output: 6 holes\n");

    // Standard input is bounded like a file.
    const PrepRun large = run({"-"}, std::string(kMostBytes + 1, '\n'));
    // The input is one byte over the limit and holds nothing but newlines. It would fail for
    // having no holes as well, also with status 1, so it is the message that shows the size was
    // what stopped it.
    EXPECT_EQ(large.status, 1);
    EXPECT_EQ(large.err,
              "quorvandel-prep: cannot read standard input: larger than 32 MB: this is no drill "
              "file\n");
}

// The older output is far longer than the new one, so writing over its start without cutting it
// off would leave a tail of X's behind.
TEST(PrepCommandLine, ARunReplacesAnOlderOutputWhole) {
    Folder d;
    writeText(d.path("board.drl"), kKicadBoard);
    writeText(d.path("out.drl"), std::string(100000, 'X'));
    ASSERT_EQ(run({d.path("board.drl"), "-o", d.path("out.drl")}).status, 0);
    EXPECT_EQ(controllerHoles(d.path("out.drl")).size(), 6u);
    // No temporary or backup file may be left beside the output.
    EXPECT_EQ(d.files(), (QStringList{"board.drl", "out.drl"}));
}

// The same text that ErrorsSayOneLineAndWriteNothing expects to be refused: with units, zeros and
// digits given, nothing is left to guess.
TEST(PrepCommandLine, OverridesDecideAVagueFile) {
    Folder d;
    writeText(d.path("vague.drl"), "X1000Y1000\nX2000Y1000\nX3000Y1500\n");
    // With leading zeros left out, the digits count from the right: 2:4 makes X1000 0.1000 inch,
    // or 2.54 mm, and Y1500 0.1500 inch, or 3.81 mm.
    const PrepRun r = run({d.path("vague.drl"), "--units=inch", "--zeros", "leading", "--digits",
                           "2:4", "-o", d.path("out.drl")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The summary says "as given" for each of the three, so the user can tell an override from
    // something found in the file.
    EXPECT_NE(r.out.find("  Units        inch, as given (--units)\n"
                         "  Zeros        leading zeros left out, as given (--zeros)\n"
                         "  Digits       2:4, as given (--digits)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(points(controllerHoles(d.path("out.drl"))),
              (std::vector<std::pair<double, double>>{{2.54, 2.54}, {5.08, 2.54}, {7.62, 3.81}}));
}

// Both options succeed without a drill file, though a command line with no arguments is an error.
TEST(PrepCommandLine, HelpAndVersion) {
    const PrepRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usageText());
    EXPECT_EQ(help.out.rfind("Usage: quorvandel-prep DRILLFILE [options]\n", 0), 0u);
    const PrepRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quorvandel-prep 0.1\n");
}

// T0 with a size is a drill: named and sized in the summary and in the
// file written, not taken for "no tool".
TEST(PrepCommandLine, ADrillNumberedZero) {
    // T0 appears in both roles: first as a drill with a size and a hole, then before M30, where no
    // hole follows it and it must not add to the count.
    Folder d;
    writeText(d.path("zero.drl"),
              "M48\nMETRIC\nT0C0.6\nT1C1.0\n%\nT0\nX10.0Y10.0\nT1\nX20.0Y10.0\nT0\nM30\n");
    const PrepRun r = run({d.path("zero.drl"), "-o", d.path("out.drl")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("    T0    0.60 mm   1 hole\n    T1    1.00 mm   1 hole\n"),
              std::string::npos)
        << r.out;
    const std::string out = readText(d.path("out.drl"));
    // The closing T0 is written even though T0 is a drill in this file.
    EXPECT_NE(out.find("; Tools: T0 0.600 mm (1 hole), T1 1.000 mm (1 hole)\r\n"
                       "METRIC\r\nT0C0.600\r\nT1C1.000\r\n%\r\nG90\r\nG05\r\n"
                       "T0\r\nX10.000Y10.000\r\nT1\r\nX20.000Y10.000\r\nT0\r\nM30\r\n"),
              std::string::npos)
        << out;
}

// Every option --help names is described in the manual page too.
TEST(PrepCommandLine, TheManualPageNamesEveryOption) {
    // The page is read from the source tree as the template it is.
    std::string man = readText(std::string(QV_SOURCE_DIR) + "/packaging/man/quorvandel-prep.1.in");
    // Manual pages write a hyphen in an option as "\-", so "--slots" stands there as "\-\-slots"
    // and would not be found. Each pass shortens the text by one character, so the loop ends.
    for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
    const std::string help = usageText();
    std::vector<std::string> options;
    // Collects each run of small letters and hyphens that starts with "--": "--slots skip" gives
    // "--slots". If the text ends within a name, end is npos, substr takes the rest, and the next
    // find returns npos and ends the loop. An option named twice is just checked twice.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at)) {
        const std::size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        options.push_back(help.substr(at, end - at));
        at = end;
    }
    // Guards the loop below, which would pass without checking anything if the scan had found no
    // options.
    ASSERT_NE(std::find(options.begin(), options.end(), "--slots"), options.end());
    for (const std::string& o : options) EXPECT_NE(man.find(o), std::string::npos) << o;
}

// Starts the built executable as a process of its own, so the exit code and the two output streams
// are checked as a shell would see them.
TEST(PrepCommandLine, TheProgramItself) {
    QTemporaryDir dir;
    QProcess p;
    p.start(PREP_PATH, {dir.filePath("none.drl")});
    // False when the program could not be started or is still running after 30 seconds; the checks
    // that follow would mean nothing then.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "quorvandel-prep: cannot read " +
                                                          dir.filePath("none.drl").toStdString() +
                                                          ": No such file or directory\n");
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
    // The same QProcess can be started again because the first run has finished.
    p.start(PREP_PATH, {"--version"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("quorvandel-prep 0.1\n"));
}

// --explain: every reading weighed, term by term, and why the winner won,
// before the summary, which stays as it is without the option.
TEST(PrepCommandLine, ExplainsTheReadingsWeighed) {
    // A header with no units: 0.032 is a common drill in inches, 0.81 mm, but hardly one in mm.
    Folder d;
    writeText(d.path("small.drl"), "M48\nT1C0.032\n%\nT1\nX0.5Y0.5\nX1.0Y0.5\nM30\n");
    // The same file without the option, as the text the summary must still match.
    const PrepRun plain = run({d.path("small.drl")});
    const PrepRun r = run({d.path("small.drl"), "--explain"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // A term scores 0 within its free range and grows with the logarithm of the distance outside
    // it. Read as mm, the drill gives 3 x log10(0.15 / 0.032) = 2.013 and the 0.5 mm board 2 x
    // log10(8 / 0.5) = 2.408, together 4.421. The farthest hole is the largest coordinate, 1.0
    // inch or 25.4 mm, not the diagonal distance.
    EXPECT_EQ(
        r.out,
        "How the numbers were read:\n"
        "  the file does not say it all; 2 readings weighed, the lower the score the likelier:\n"
        "  inch, decimal numbers: 0.000  <- lowest\n"
        "      drill sizes       0.000  0.81 mm (1 tool); 0.15 to 7 mm free, 3 per tenfold "
        "beyond\n"
        "      board size        0.000  12.7 mm; 8 to 400 mm free, 2 per tenfold beyond\n"
        "      farthest hole     0.000  25.4 mm from the origin; up to 1500 mm free, 1 per "
        "tenfold beyond\n"
        "  mm, decimal numbers: 4.421  <- runner-up (other holes)\n"
        "      drill sizes       2.013  0.03 mm (1 tool); 0.15 to 7 mm free, 3 per tenfold "
        "beyond\n"
        "      board size        2.408  0.5 mm; 8 to 400 mm free, 2 per tenfold beyond\n"
        "      farthest hole     0.000  1.0 mm from the origin; up to 1500 mm free, 1 per "
        "tenfold beyond\n"
        "  chosen: inch, decimal numbers, scoring 0.000 (at most 1.500), 4.421 below the "
        "runner-up (at least 0.200 needed).\n" +
            plain.out);
}

// The readings weighed as --explain lists them, each labelled by the digits
// its numbers use: 3:5 among them for inch and for mm.
TEST(PrepCommandLine, ExplainListsTheThreeFiveReadings) {
    // Neighbouring readings share their digits and differ by the place of the point: with leading
    // zeros left out, 4:4 makes a number ten times as large as 3:5 does, and the score has to tell
    // the two apart.
    const struct {
        const char* file;
        std::string text;
        std::vector<std::string> readings;
    } cases[] = {
        {"pads.drl",
         "% M48 INCH,LZ\nT01C0.032\nT02C0.126\n%\n" +
             boardBody([](double v) { return digits(v, 5, false, 8); }),
         {"  inch, 2:6, trailing zeros left out: 2.049  <- runner-up (other holes)",
          "  inch, 3:5, trailing zeros left out: 0.020  <- lowest"}},
        {"pulsonix.drl",
         "M48\nMETRIC\nFMAT,1\nT1C0.80\nT2C3.20\n%\n" +
             boardBody([](double v) { return digits(v * 25.4, 5, false); }),
         {"  mm, 4:3, leading zeros left out: 9.000",
          "  mm, 4:4, leading zeros left out: 2.337  <- runner-up (other holes)",
          "  mm, 5:2, leading zeros left out: 16.020",
          "  mm, 3:5, leading zeros left out: 0.020  <- lowest",
          "  mm, 3:4, trailing zeros left out: 4.196",
          "  mm, 4:4, trailing zeros left out: 10.900"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Folder d;
        writeText(d.path(c.file), c.text);
        const PrepRun r = run({d.path(c.file), "--explain"});
        EXPECT_EQ(r.status, 0) << r.err;
        // Picks the heading of each reading by its indent of two spaces and its unit. The lines
        // for single terms are indented further, and "chosen:" and the summary lines begin with
        // other words.
        std::vector<std::string> readings;
        for (const std::string& l : splitOn(r.out, '\n'))
            if (l.rfind("  inch, ", 0) == 0 || l.rfind("  mm, ", 0) == 0) readings.push_back(l);
        // Compares the complete list in the order printed, which is not the order of the scores,
        // so a reading added, lost or moved fails here.
        EXPECT_EQ(readings, c.readings);
    }
}

// A file refused is explained too: the explanation on standard output, the
// refusal on standard error.
TEST(PrepCommandLine, ExplainsARefusal) {
    // T1 has no size, so the drill term is missing from both readings and the board size has to
    // decide. As mm it scores 2 x log10(8 / 6.4) = 0.194, just short of the 0.200 needed to set it
    // apart from inch at 0.000.
    Folder d;
    writeText(d.path("near.drl"), "M48\nT1\n%\nT1\nX0.0Y0.0\nX6.40Y0.0\nM30\n");
    const PrepRun r = run({d.path("near.drl"), "--explain"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "How the numbers were read:\n"
              "  the file does not say it all; 2 readings weighed, the lower the score the "
              "likelier:\n"
              "  inch, decimal numbers: 0.000  <- lowest\n"
              "      board size        0.000  162.6 mm; 8 to 400 mm free, 2 per tenfold beyond\n"
              "      farthest hole     0.000  162.6 mm from the origin; up to 1500 mm free, 1 "
              "per tenfold beyond\n"
              "  mm, decimal numbers: 0.194  <- runner-up (other holes)\n"
              "      board size        0.194  6.4 mm; 8 to 400 mm free, 2 per tenfold beyond\n"
              "      farthest hole     0.000  6.4 mm from the origin; up to 1500 mm free, 1 per "
              "tenfold beyond\n"
              "  none chosen: the runner-up scores only 0.194 more than 0.000, less than the "
              "0.200 that tells them apart.\n");
    // Checks just the start of the refusal, up to the first reading.
    EXPECT_EQ(r.err.rfind("quorvandel-prep: " + d.path("near.drl") +
                              ": cannot tell how the numbers are written: inch",
                          0),
              0u)
        << r.err;
}
