// Opening a drill file as the window does (prep/load.h): the verdict, the
// reading offered and its runner-up, the holes in mm with their drill sizes,
// and the summary the command line prints.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "prep/load.h"
#include "prep/report.h"
#include "prep/text_util.h"
#include "prep_support.h"

using namespace qv::prep;
using namespace qv::prep::test;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : splitOn(text, '\n'))
        if (!l.empty()) out.push_back(l);
    return out;
}

}  // namespace

TEST(PrepLoad, TheVerdictAndTheReadingsOffered) {
    struct Case {
        const char* file;
        LoadVerdict verdict;
        bool declared;
        const char* chosen;    // FormatChoice::text
        const char* runnerUp;  // empty: none
        std::size_t holes;
    };
    const Case cases[] = {
        {"arduino-uno.drd", LoadVerdict::Ready, true,
         "inch, 2:4, leading zeros left out: board 64.7 x 48.3 mm", "", 169},
        {"mixtape.txt", LoadVerdict::Confirm, false,
         "inch, 2:4, leading zeros left out: board 90.9 x 35.7 mm",
         "inch, 2:5, leading zeros left out: board 9.1 x 3.6 mm", 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DrillLoad load = loadDrillFile(dataFile(c.file));
        EXPECT_EQ(load.verdict, c.verdict);
        EXPECT_EQ(load.needsConfirmation(), c.verdict == LoadVerdict::Confirm);
        EXPECT_EQ(load.declared, c.declared);
        EXPECT_EQ(load.refusal, "");
        ASSERT_TRUE(load.chosen);
        EXPECT_EQ(load.chosen->text, c.chosen);
        EXPECT_EQ(load.runnerUp ? load.runnerUp->text : "", c.runnerUp);
        ASSERT_EQ(load.holes.size(), c.holes);
        // Each hole in mm as the reading placed it, with its tool's size.
        for (std::size_t i = 0; i < load.holes.size(); ++i) {
            const Hole& h = load.reading.holes[i];
            EXPECT_EQ(load.holes[i].x, h.x);
            EXPECT_EQ(load.holes[i].y, h.y);
            EXPECT_EQ(load.holes[i].diameter, load.reading.tool(h.tool)->diameter);
        }
        EXPECT_EQ(load.summary, linesOf(summaryText(dataFile(c.file), load.reading, load.plan,
                                                    Audience::Window)));
        EXPECT_EQ(load.warnings, summaryWarnings(load.reading, load.plan, Audience::Window));
        for (const std::string& l : load.summary)
            EXPECT_EQ(l.find("--units"), std::string::npos) << l;
    }
    const DrillLoad mixtape = loadDrillFile(dataFile("mixtape.txt"));
    EXPECT_EQ(mixtape.question,
              "The file does not say how its numbers are written: is this the board?");
    EXPECT_EQ(mixtape.warnings.front(),
              "The number format is a guess (see above): check the board size before drilling.");
}

TEST(PrepLoad, AskedRefusedOrUnreadable) {
    const DrillLoad few =
        loadDrillText("M48\nMETRIC\nT1C0.8\n%\nT1\nX10000Y10000\nX70000Y10000\nM30\n", "few.drl");
    EXPECT_EQ(few.verdict, LoadVerdict::Confirm);
    EXPECT_EQ(few.question,
              "Only 2 holes, and where they lie is all that tells the readings apart: is this "
              "the board?");
    EXPECT_EQ(few.chosen->text, "mm, 2:3, all zeros written: board 60.0 x 0.0 mm");
    EXPECT_EQ(few.runnerUp->text, "mm, 1:4, all zeros written: board 6.0 x 0.0 mm");
    ASSERT_EQ(few.holes.size(), 2u);
    EXPECT_EQ(few.holes[1].x, 70.0);
    EXPECT_EQ(few.holes[1].diameter, 0.8);

    // Two readings nearly as likely: offered, not refused; the holes are the
    // likeliest reading's, the command line's advice stays with the command line.
    const DrillLoad vague = loadDrillText("X1000Y1000\nX2000Y1000\nX3000Y1500\n", "vague.drl");
    EXPECT_EQ(vague.verdict, LoadVerdict::Confirm);
    EXPECT_TRUE(vague.undecided);
    EXPECT_FALSE(vague.unreadable);
    EXPECT_EQ(vague.refusal, "");
    EXPECT_EQ(vague.question,
              "The file does not say how its numbers are written, and more than one reading "
              "gives a likely board: which is the board?");
    EXPECT_EQ(vague.chosen->text, "inch, 1:3, all zeros written: board 50.8 x 12.7 mm");
    EXPECT_EQ(vague.runnerUp->text, "mm, 2:2, all zeros written: board 20.0 x 5.0 mm");
    ASSERT_EQ(vague.holes.size(), 3u);
    EXPECT_NEAR(vague.holes[2].x, 76.2, 1e-9);
    EXPECT_EQ(vague.reading.error,
              "cannot tell how the numbers are written: inch, 1:3, all zeros written: board 50.8 "
              "x 12.7 mm, or mm, 2:2, all zeros written: board 20.0 x 5.0 mm; give --units, "
              "--zeros and --digits");

    // Four holes and a routed outline, as Easy-PC writes them: a board and one
    // ten times smaller lie nearly as likely. Both are offered with every
    // reading weighed, the likeliest's holes loaded.
    const DrillLoad outline = loadDrillText(
        "M48\nT1C0.035\nT2C0.0787\n%\nT1\nX1000Y1000\nX28000Y1000\nX1000Y15000\n"
        "X28000Y15000\nT2\nG00X0Y0\nM15\nG01X30000Y0\nY16000\nX0\nY0\nM16\nM30\n",
        "outline.drl");
    EXPECT_EQ(outline.verdict, LoadVerdict::Confirm);
    EXPECT_TRUE(outline.undecided);
    EXPECT_EQ(outline.chosen->text, "inch, 2:4, leading zeros left out: board 71.1 x 38.1 mm");
    EXPECT_EQ(outline.runnerUp->text, "inch, 2:5, leading zeros left out: board 7.1 x 3.8 mm");
    EXPECT_EQ(outline.reading.weighed.size(), 12u);
    ASSERT_EQ(outline.holes.size(), 5u);  // the four holes and the outline's ends, which meet
    EXPECT_NEAR(outline.holes[1].x, 71.12, 1e-9);
    EXPECT_EQ(outline.refusal, "");

    // No coordinates at all: refused, with the reason and no advice.
    const DrillLoad none = loadDrillText("M48\nINCH,TZ\nT1C0.032\n%\nM30\n", "none.drl");
    EXPECT_EQ(none.verdict, LoadVerdict::Refused);
    EXPECT_FALSE(none.undecided);
    EXPECT_EQ(none.refusal,
              "none.drl: no holes found in the file (no coordinate lines such as X1000Y2000)");
    EXPECT_TRUE(none.holes.empty());
    EXPECT_TRUE(none.summary.empty());

    QTemporaryDir dir;
    const DrillLoad folder = loadDrillFile(dir.path().toStdString());
    EXPECT_EQ(folder.verdict, LoadVerdict::Refused);
    EXPECT_TRUE(folder.unreadable);
    EXPECT_EQ(folder.refusal, "cannot read " + dir.path().toStdString() + ": it is a folder");
}

// Allegro writes the format into nc_param.txt beside the drill file: read
// when it is there (whatever the case of its name), the file is declared.
// Allegro 16 and 17 spell its keys with hyphens and give the digits apart.
TEST(PrepLoad, AllegrosParameterFileBesideTheDrillFile) {
    const struct {
        const char* spelling;
        const char* params;
        std::vector<std::string> summary;  // units, zeros, digits
    } cases[] = {
        {"underscores",
         "FILE_TYPE=NC_PARAMETERS;\nFORMAT 2.4\nOUTPUT_UNITS ENGLISH\n"
         "SUPPRESS_LEAD_ZEROES YES\nSUPPRESS_TRAIL_ZEROES NO\n",
         {"  Units        inch, from nc_param.txt line 3: OUTPUT_UNITS ENGLISH",
          "  Zeros        leading zeros left out, from nc_param.txt line 4: "
          "SUPPRESS_LEAD_ZEROES YES",
          "  Digits       2:4, from nc_param.txt line 2: FORMAT 2.4"}},
        {"hyphens (Allegro 16, 17)",
         "FILE_TYPE=NC_PARAMETERS;\nINTEGER-PLACES 2\nDECIMAL-PLACES 4\nOUTPUT-UNITS ENGLISH\n"
         "SUPPRESS-LEAD-ZEROES NO\nSUPPRESS-TRAIL-ZEROES NO\n",
         {"  Units        inch, from nc_param.txt line 4: OUTPUT-UNITS ENGLISH",
          "  Zeros        all zeros written, from nc_param.txt line 5: SUPPRESS-LEAD-ZEROES NO",
          "  Digits       2:4, from nc_param.txt line 2: INTEGER-PLACES 2, DECIMAL-PLACES 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        QTemporaryDir dir;
        const std::string drill = dir.filePath("board-1-2.drl").toStdString();
        writeText(drill,
                  ";T01 Holesize 1. = 32.000000 Tolerance = +2.000000/-2.000000 PLATED MILS "
                  "Quantity = 3\n%\nT01\nX5000Y8000\nX6000Y8000\nX7000Y8000\nM30\n");
        EXPECT_TRUE(loadDrillFile(drill).undecided);  // 2:4 or 2:3, alone
        writeText(dir.filePath("NC_PARAM.TXT").toStdString(), c.params);
        const DrillLoad load = loadDrillFile(drill);
        EXPECT_EQ(load.verdict, LoadVerdict::Ready);
        EXPECT_TRUE(load.declared);
        ASSERT_GE(load.summary.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(load.summary.begin() + 2, load.summary.begin() + 5),
                  c.summary);
        ASSERT_EQ(load.holes.size(), 3u);
        EXPECT_NEAR(load.holes[2].x, 17.78, 1e-9);
        EXPECT_NEAR(load.holes[2].diameter, 0.8128, 1e-9);
    }
}
