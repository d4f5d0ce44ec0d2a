// Reading drill files as the CAD programs write them: numbers, header lines
// and comments of each family, carried coordinates, slots, and the guess of a
// format the file does not state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prep/excellon.h"
#include "prep/text_util.h"
#include "prep_support.h"

using namespace qv::prep;
using qv::prep::test::boardBody;
using qv::prep::test::digits;

namespace {

// One row for numberValue: the text, the format it is read under and the number expected. An empty
// value means the text must be refused, not read as zero.
struct NumberCase {
    const char* text;
    NumberFormat format;
    std::optional<double> value;
};

// Zeros names the zeros that are left out, so Leading counts digits from the right: under 2:4 "25"
// is 0.0025. Trailing counts from the left, and the same "25" fills the two integer places and
// gives 25. The last field marks numbers written with a decimal point.
const NumberFormat kInch24Leading{Units::Inch, Zeros::Leading, {2, 4}, false};
const NumberFormat kInch24Trailing{Units::Inch, Zeros::Trailing, {2, 4}, false};
const NumberFormat kInch25Trailing{Units::Inch, Zeros::Trailing, {2, 5}, false};
const NumberFormat kMm33Trailing{Units::Mm, Zeros::Trailing, {3, 3}, false};
const NumberFormat kMm44Leading{Units::Mm, Zeros::Leading, {4, 4}, false};
// With no zeros left out the text has its full width: "012700" is 012.700, that is 12.7.
const NumberFormat kMm33None{Units::Mm, Zeros::None, {3, 3}, false};
// The digit counts stay empty and the zeros unknown because a decimal format uses neither: "12" is
// simply 12.
const NumberFormat kDecimal{Units::Mm, Zeros::Unknown, {}, true};

// The rows pair the same text with opposite zero rules, so a reader that counts from the wrong end
// fails at once: "-0125" is -0.0125 under Leading and -1.25 under Trailing. A lone digit shows the
// weight of the first place: "+7" under 3:3 is 700, "1" under 2:5 is 10. The refused rows cover no
// digits at all, a second point, a stray letter and 19 digits.
const NumberCase kNumbers[] = {
    {"2500", kInch24Leading, 0.25},
    {"25", kInch24Leading, 0.0025},
    {"-0125", kInch24Leading, -0.0125},
    {"25", kInch24Trailing, 25.0},      // 25 . 0000
    {"0125", kInch24Trailing, 1.25},    // 01 . 25
    {"-0125", kInch24Trailing, -1.25},  // the sign is no digit
    {"014", kInch25Trailing, 1.4},
    {"1", kInch25Trailing, 10.0},
    {"+7", kMm33Trailing, 700.0},
    {"025400", kMm33Trailing, 25.4},
    {"123456", kMm44Leading, 12.3456},
    {"012700", kMm33None, 12.7},
    {"55.", kInch24Leading, 55.0},  // a point always wins over the format
    {".5", kInch24Trailing, 0.5},
    {"-52.375", kDecimal, -52.375},
    {"12", kDecimal, 12.0},
    {"", kInch24Leading, std::nullopt},
    {"-", kInch24Leading, std::nullopt},
    {"1.2.3", kDecimal, std::nullopt},
    {"12a", kDecimal, std::nullopt},
    {"1234567890123456789", kInch24Leading, std::nullopt},  // longer than any coordinate
};

}  // namespace

TEST(PrepNumbers, TableOfNumbers) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(std::string(c.text) + " as " + formatName(c.format));
        // The result stays in the unit of the file. "2500" under inch 2:4 gives 0.25, not 6.35, so
        // the conversion to millimetres is not tested here.
        const auto v = numberValue(c.text, c.format);
        // This has to stop the test on a mismatch: the next lines dereference c.value once v is
        // set, which is only valid when both are set or both are empty.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-12);
        }
    }
}

namespace {

// One drill file and all that its reading must yield. The format is the one the reader has to
// settle on, and the three Evidence kinds say where it must have found units, zeros and digits, so
// a right result reached from the wrong source still fails. The number of holes includes the ends
// of slots.
struct Dialect {
    const char* name;
    std::string text;
    ReadOptions options;
    std::string cad;
    NumberFormat format;
    Evidence::Kind unitsFrom, zerosFrom, digitsFrom;
    std::size_t holes;
    Hole first;  // x, y in mm, tool
    Hole last;
    std::vector<std::pair<int, double>> tools;  // number, diameter mm
};

// Builds the table on each call, because several texts are generated and two rows need a filled
// side file. The rows that use boardBody write one and the same board of 44 holes in different
// number styles, which is why they all expect the first hole at 12.7, 20.32 and the last at 72.39,
// 46.99.
std::vector<Dialect> dialects() {
    // The callback gets each coordinate in inches and returns its text. With four decimals 0.5
    // inch becomes 5000, which is the 12.7 mm expected of the first hole.
    const std::string inchBoard24 = boardBody([](double v) { return digits(v, 4, false); });
    std::vector<Dialect> d;
    // Units come from METRIC, while zeros and digits are settled by the word "decimal" in the
    // FORMAT comment. The closing T0 has no size and no holes and must not appear among the tools.
    d.push_back({"KiCad 6, mm with decimal points",
                 "M48\n; DRILL file {KiCad 6.0.11} date Tue Feb  7 10:00:00 2023\n"
                 "; FORMAT={-:-/ absolute / metric / decimal}\n"
                 "; #@! TF.GenerationSoftware,Kicad,Pcbnew,6.0.11\nFMAT,2\nMETRIC\n"
                 "; #@! TA.AperFunction,Plated,PTH,ViaDrill\nT1C0.400\nT2C1.000\n%\nG90\nG05\n"
                 "T1\nX132.08Y-78.74\nX134.62Y-78.74\nT2\nX140.Y-80.5\nT0\nM30\n",
                 {},
                 "KiCad",
                 {Units::Mm, Zeros::Unknown, {}, true},
                 Evidence::HeaderLine,
                 Evidence::Comment,
                 Evidence::Comment,
                 3,
                 {132.08, -78.74, 1},
                 {140.0, -80.5, 2},
                 {{1, 0.4}, {2, 1.0}}});
    // TZ in a header means trailing zeros are kept, so it maps to Zeros::Leading. X5000 is 0.5
    // inch or 12.7 mm, and the short Y-31 is -0.0031 inch or -0.07874 mm. The comment also states
    // the zeros, but the header line is the evidence recorded for them; only the 2:4 has to come
    // from the comment.
    d.push_back({"KiCad, inch with leading zeros left out",
                 "M48\n; DRILL file {KiCad 5.1.9} date 2021\n"
                 "; FORMAT={2:4/ absolute / inch / suppress leading zeros}\nFMAT,2\nINCH,TZ\n"
                 "T1C0.0315\n%\nG90\nG05\nT1\nX5000Y-31000\nX5100Y-31\nT0\nM30\n",
                 {},
                 "KiCad",
                 {Units::Inch, Zeros::Leading, {2, 4}, false},
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 Evidence::Comment,
                 2,
                 {12.7, -78.74, 1},
                 {12.954, -0.07874, 1},
                 {{1, 0.8001}}});
    // The picture 000.000 on the METRIC line gives the 3:3, so all three parts come from the
    // header. X12700 is 12.700 mm.
    d.push_back({"Eagle 9, METRIC,TZ,000.000",
                 "M48\n;GenerationSoftware,Autodesk,EAGLE,9.6.2*%\n;CreationDate,2023-01-01*%\n"
                 "FMAT,2\nICI,OFF\nMETRIC,TZ,000.000\nT1C0.800\nT2C3.200\n%\nG90\nM71\nT1\n"
                 "X12700Y25400\nX15240Y25400\nT2\nX3200Y3200\nM30\n",
                 {},
                 "Eagle",
                 {Units::Mm, Zeros::Leading, {3, 3}, false},
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 3,
                 {12.7, 25.4, 1},
                 {3.2, 3.2, 2},
                 {{1, 0.8}, {2, 3.2}}});
    // LZ keeps leading zeros, so digits count from the left: X014 is 01.4 inch or 35.56 mm. A line
    // with X or Y alone carries the other coordinate over, so X015 drills at Y01 and Y012 at X015.
    // The last hole is the far end of the slot, 02.5 inch or 63.5 mm.
    d.push_back({"Altium, INCH,LZ 2:5 with X or Y alone and a G85 slot",
                 "M48\n;Layer_Color=9474304\n;FILE_FORMAT=2:5\nINCH,LZ\n;TYPE=PLATED\n"
                 "T1F00S00C0.0320\nT2F00S00C0.0400\n%\nT01\nX014Y01\nX015\nY012\nT02\n"
                 "X02Y01G85X025Y01\nM30\n",
                 {},
                 "Altium",
                 {Units::Inch, Zeros::Trailing, {2, 5}, false},
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 Evidence::Comment,
                 5,  // three holes and the two ends of the slot
                 {35.56, 25.4, 1},
                 {63.5, 25.4, 2},
                 {{1, 0.8128}, {2, 1.016}}});
    // Under LZ the texts may differ in length and still align at the left: X0254 is 025.4 and
    // X03048 is 030.48.
    d.push_back({"EasyEDA style, METRIC,LZ,000.000",
                 "M48\n;DRILL file generated by EasyEDA\nMETRIC,LZ,000.000\nT01C0.610\n%\nT01\n"
                 "X0254Y0127\nX03048Y0127\nM30\n",
                 {},
                 "EasyEDA",
                 {Units::Mm, Zeros::Trailing, {3, 3}, false},
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 2,
                 {25.4, 12.7, 1},
                 {30.48, 12.7, 1},
                 {{1, 0.61}}});
    // M72 states inches and nothing else, so the coordinates themselves must decide zeros and
    // digits. One guessed part is enough to mark the whole reading as guessed.
    d.push_back({"Eagle 6 style, only M72: zeros and digits guessed",
                 "%\nM48\nM72\nT01C0.0315\nT02C0.1260\n%\n" + inchBoard24,
                 {},
                 "",
                 {Units::Inch, Zeros::Leading, {2, 4}, false},
                 Evidence::HeaderLine,
                 Evidence::Guess,
                 Evidence::Guess,
                 44,
                 {12.7, 20.32, 1},
                 {72.39, 46.99, 2},
                 {{1, 0.8001}, {2, 3.2004}}});
    // The numbers are padded to six digits, so 0.5 inch is 005000. That constant width must lead
    // the guess to Zeros::None. The comment line ahead of M48 must not disturb the header.
    d.push_back({"gEDA / Fritzing style, INCH and every zero written",
                 "; NON-PLATED HOLES START AT T1\nM48\nINCH\nT1C0.031500\nT2C0.126000\n%\n" +
                     boardBody([](double v) { return digits(v, 4, false, 6); }),
                 {},
                 "",
                 {Units::Inch, Zeros::None, {2, 4}, false},
                 Evidence::HeaderLine,
                 Evidence::Guess,
                 Evidence::Guess,
                 44,
                 {12.7, 20.32, 1},
                 {72.39, 46.99, 2},
                 {{1, 0.8001}, {2, 3.2004}}});
    // With neither M48 nor units, all three parts are guessed. 0.5 inch is written 50000 here, and
    // the sizes 0.0315 and 0.126 have to be recognised as inches too.
    d.push_back(
        {"Allegro style, no header at all, inch 2:5 leading zeros left out",
         "%\nT1C0.0315\nT2C0.126\n" + boardBody([](double v) { return digits(v, 5, false); }),
         {},
         "",
         {Units::Inch, Zeros::Leading, {2, 5}, false},
         Evidence::Guess,
         Evidence::Guess,
         Evidence::Guess,
         44,
         {12.7, 20.32, 1},
         {72.39, 46.99, 2},
         {{1, 0.8001}, {2, 3.2004}}});
    // 0.5 inch shrinks from 005000 to 005 once its trailing zeros go, and 2.85 inch to 0285.
    // Counting from the right would misplace both.
    d.push_back({"trailing zeros left out, no header: the numbers end in no zero",
                 "M48\nT1C0.0315\nT2C0.126\n%\n" +
                     boardBody([](double v) { return digits(v, 4, true, 6); }),
                 {},
                 "",
                 {Units::Inch, Zeros::Trailing, {2, 4}, false},
                 Evidence::Guess,
                 Evidence::Guess,
                 Evidence::Guess,
                 44,
                 {12.7, 20.32, 1},
                 {72.39, 46.99, 2},
                 {{1, 0.8001}, {2, 3.2004}}});
    // The smallest step checks sign and scale together: X-5 under 4:4 is -0.0005 mm, and an
    // explicit plus sign is accepted.
    d.push_back(
        {"metric 4:4 with a FILE_FORMAT comment",
         "M48\n;FILE_FORMAT=4:4\nMETRIC,TZ\nT1C0.8000\n%\nT1\nX254000Y127000\nX-5Y+5\nM30\n",
         {},
         "",
         {Units::Mm, Zeros::Leading, {4, 4}, false},
         Evidence::HeaderLine,
         Evidence::HeaderLine,
         Evidence::Comment,
         2,
         {25.4, 12.7, 1},
         {-0.0005, 0.0005, 1},
         {{1, 0.8}}});
    // "Leading" in this comment names the zeros left out, unlike LZ in a header, which names those
    // kept. X12700 is therefore 12.700 mm.
    d.push_back({"Mentor / Siemens, the format spelled out in a comment",
                 "%\nM48\n; Format  : 3.3 / Absolute / MM / Leading\n; Contents  : Thru / Drill\n"
                 "T1C0.8\nT2C3.2\n%\nT1\nX12700Y25400\nX15240Y25400\nX17780Y25400\nT2\n"
                 "X3200Y3200\nM30\n",
                 {},
                 "",
                 {Units::Mm, Zeros::Leading, {3, 3}, false},
                 Evidence::Comment,
                 Evidence::Comment,
                 Evidence::Comment,
                 4,
                 {12.7, 25.4, 1},
                 {3.2, 3.2, 2},
                 {{1, 0.8}, {2, 3.2}}});
    {
        // The side file is handed over as text, and this row spells its keys with underscores.
        // ENGLISH gives inches, FORMAT 2.4 the digits, and SUPPRESS_LEAD_ZEROES YES gives
        // Zeros::Leading.
        ReadOptions side;
        side.sideParams =
            "FILE_TYPE=NC_PARAMETERS;\nFORMAT 2.4\nOFFSETX 0.0\nOFFSETY 0.0\nFEEDRATE 0\n"
            "COORDINATES ABSOLUTE\nOUTPUT_UNITS ENGLISH\nTOOL_ORDER INCREASING\n"
            "REPEAT_CODES NO\nSUPPRESS_LEAD_ZEROES YES\nSUPPRESS_TRAIL_ZEROES NO\n";
        // Each size comment carries its own unit, independent of the coordinates: 32 MILS is
        // 0.8128 mm, while 3.2 MM stays 3.2 although the positions are in inches.
        d.push_back(
            {"Allegro, sizes in comments, the format in nc_param.txt",
             ";LEADER: 12\n;HEADER:\n;CODE  : ASCII\n"
             ";T01 Holesize 1. = 32.000000 Tolerance = +2.000000/-2.000000 PLATED MILS "
             "Quantity = 3\n"
             ";T02 Holesize 2. = 3.2 Tolerance = +0.000000/-0.000000 NON_PLATED MM Quantity = 1\n"
             "%\nT01\nX5000Y8000\nX6000Y8000\nX7000Y8000\nT02\nX1500Y1500\nM30\n",
             side,
             "",
             {Units::Inch, Zeros::Leading, {2, 4}, false},
             Evidence::SideFile,
             Evidence::SideFile,
             Evidence::SideFile,
             4,
             {12.7, 20.32, 1},
             {3.81, 3.81, 2},
             {{1, 0.8128}, {2, 3.2}}});
    }
    // The header shares its line with the percent sign and M48 and must still be found. LZ counts
    // from the left, so the integer places matter: 00050000 is 0.5 inch only as 3:5, and 2:5 would
    // make it 5 inches.
    d.push_back({"PADS, the header on one line, eight digits 3:5, every zero written",
                 "% M48 INCH,LZ\nT01C0.032\nT02C0.126\n%\n" +
                     boardBody([](double v) { return digits(v, 5, false, 8); }),
                 {},
                 "",
                 {Units::Inch, Zeros::Trailing, {3, 5}, false},
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 Evidence::Guess,
                 44,
                 {12.7, 20.32, 1},
                 {72.39, 46.99, 2},
                 {{1, 0.8128}, {2, 3.2004}}});
    // The positions are converted to millimetres before they are written, so 12.7 mm becomes
    // 1270000. Only the unit is stated; five decimals must come out of the guess.
    d.push_back({"Pulsonix style, METRIC and FMAT,1, seven digits: mm with five decimals",
                 "M48\nMETRIC\nFMAT,1\nT1C0.80\nT2C3.20\n%\n" +
                     boardBody([](double v) { return digits(v * 25.4, 5, false); }),
                 {},
                 "",
                 {Units::Mm, Zeros::Leading, {3, 5}, false},
                 Evidence::HeaderLine,
                 Evidence::Guess,
                 Evidence::Guess,
                 44,
                 {12.7, 20.32, 1},
                 {72.39, 46.99, 2},
                 {{1, 0.8}, {2, 3.2}}});
    {
        // Here the keys are hyphenated and the digits come as two entries, INTEGER-PLACES and
        // DECIMAL-PLACES. Both SUPPRESS keys say NO, which must give Zeros::None and not an
        // unknown.
        ReadOptions side;
        side.sideParams =
            "FILE_TYPE=NC_PARAMETERS;\nINTEGER-PLACES 2\nDECIMAL-PLACES 4\n"
            "OUTPUT-UNITS ENGLISH\nSUPPRESS-LEAD-ZEROES NO\nSUPPRESS-TRAIL-ZEROES NO\n";
        d.push_back({"Allegro 16/17, nc_param.txt with hyphenated keys",
                     "%\nT1C0.0315\nT2C0.126\n" +
                         boardBody([](double v) { return digits(v, 4, false, 6); }),
                     side,
                     "",
                     {Units::Inch, Zeros::None, {2, 4}, false},
                     Evidence::SideFile,
                     Evidence::SideFile,
                     Evidence::SideFile,
                     44,
                     {12.7, 20.32, 1},
                     {72.39, 46.99, 2},
                     {{1, 0.8001}, {2, 3.2004}}});
    }
    // The header wins over what the numbers look like: they keep their leading zeros, yet TZ still
    // gives Zeros::Leading. No position changes by it, since 005000 counted from the right is 0.5
    // inch either way.
    d.push_back({"gEDA PCB, INCH,TZ with every number full width",
                 "M48\nINCH,TZ\nT1C0.031500\nT2C0.126000\n%\n" +
                     boardBody([](double v) { return digits(v, 4, false, 6); }),
                 {},
                 "",
                 {Units::Inch, Zeros::Leading, {2, 4}, false},
                 Evidence::HeaderLine,
                 Evidence::HeaderLine,
                 Evidence::Guess,
                 44,
                 {12.7, 20.32, 1},
                 {72.39, 46.99, 2},
                 {{1, 0.8001}, {2, 3.2004}}});
    // T0 gets a size in the header, so in the body it selects a drill and the first hole belongs
    // to tool 0. Every coordinate has a point and nothing states zeros or digits, hence NotNeeded
    // for both.
    d.push_back({"a drill numbered 0",
                 "M48\nMETRIC\nT0C0.6\nT1C1.0\n%\nT0\nX10.0Y10.0\nT1\nX20.0Y10.0\nT0\nM30\n",
                 {},
                 "",
                 {Units::Mm, Zeros::Unknown, {}, true},
                 Evidence::HeaderLine,
                 Evidence::NotNeeded,
                 Evidence::NotNeeded,
                 2,
                 {10, 10, 0},
                 {20, 10, 1},
                 {{0, 0.6}, {1, 1.0}}});
    // All three header facts are overruled. X0254 reads as 025.4 mm, and the size 0.8 is taken as
    // millimetres as well; under the INCH of the header it would be 20.32.
    d.push_back({"the options outrank the header",
                 "M48\nINCH,TZ\nT1C0.8\n%\nT1\nX0254Y0127\nM30\n",
                 {Units::Mm, Zeros::Trailing, Digits{3, 3}},
                 "",
                 {Units::Mm, Zeros::Trailing, {3, 3}, false},
                 Evidence::Override,
                 Evidence::Override,
                 Evidence::Override,
                 1,
                 {25.4, 12.7, 1},
                 {25.4, 12.7, 1},
                 {{1, 0.8}}});
    return d;
}

}  // namespace

TEST(PrepDialects, EachFamilyReadsToTheSameMillimetres) {
    for (const Dialect& c : dialects()) {
        SCOPED_TRACE(c.name);
        const DrillReading r = readDrillFile(c.text, c.options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.cad, c.cad);
        // Formats are compared by their printed names. For a decimal format that name is only the
        // unit and "decimal numbers", so the zeros and digits of such a row are not compared here.
        EXPECT_EQ(formatName(r.format), formatName(c.format));
        EXPECT_EQ(r.unitsFrom.kind, c.unitsFrom);
        EXPECT_EQ(r.zerosFrom.kind, c.zerosFrom);
        EXPECT_EQ(r.digitsFrom.kind, c.digitsFrom);
        // A single guessed part makes the reading a guess, and only then is there a chosen
        // candidate to show. A stated format must leave chosen empty.
        const bool guessed = c.unitsFrom == Evidence::Guess || c.zerosFrom == Evidence::Guess ||
                             c.digitsFrom == Evidence::Guess;
        EXPECT_EQ(r.guessed, guessed);
        EXPECT_EQ(r.chosen.has_value(), guessed);
        // Stops the test on a mismatch, because front() and back() below need a hole to exist.
        ASSERT_EQ(r.holes.size(), c.holes);
        EXPECT_NEAR(r.holes.front().x, c.first.x, 1e-9);
        EXPECT_NEAR(r.holes.front().y, c.first.y, 1e-9);
        EXPECT_EQ(r.holes.front().tool, c.first.tool);
        EXPECT_NEAR(r.holes.back().x, c.last.x, 1e-9);
        EXPECT_NEAR(r.holes.back().y, c.last.y, 1e-9);
        EXPECT_EQ(r.holes.back().tool, c.last.tool);
        // The tools are compared by position, so their order in the reading counts as well as
        // their numbers and sizes.
        ASSERT_EQ(r.tools.size(), c.tools.size());
        for (std::size_t i = 0; i < c.tools.size(); ++i) {
            EXPECT_EQ(r.tools[i].number, c.tools[i].first);
            EXPECT_NEAR(r.tools[i].diameter, c.tools[i].second, 1e-9);
        }
    }
}

// The evidence keeps the whole line as written, with the semicolon of a comment, and its number
// counted from 1. Units and digits come from different lines here, so each part must remember its
// own.
TEST(PrepDialects, EvidenceNamesTheLine) {
    const DrillReading r =
        readDrillFile("M48\n;FILE_FORMAT=2:4\nINCH,TZ\nT1C0.03\n%\nT1\nX1000Y1000\nM30\n");
    EXPECT_EQ(r.unitsFrom.text, "INCH,TZ");
    EXPECT_EQ(r.unitsFrom.line, 3);
    EXPECT_EQ(r.digitsFrom.text, ";FILE_FORMAT=2:4");
    EXPECT_EQ(r.digitsFrom.line, 2);
}

// One more decimal makes the same digits ten times smaller, so the board shrinks from 68.58 to
// 6.858 mm. The candidate with the lower penalty is chosen and the next best is kept as runner-up.
TEST(PrepDialects, GuessNamesTheRunnerUp) {
    const std::string text = "%\nM48\nM72\nT01C0.0315\nT02C0.1260\n%\n" +
                             boardBody([](double v) { return digits(v, 4, false); });
    const DrillReading r = readDrillFile(text);
    ASSERT_TRUE(r.chosen && r.runnerUp);
    EXPECT_EQ(formatName(r.runnerUp->format), "inch, 2:5, leading zeros left out");
    EXPECT_NEAR(r.chosen->width, 68.58, 1e-9);
    EXPECT_NEAR(r.runnerUp->width, 6.858, 1e-9);
    EXPECT_LT(r.chosen->penalty, r.runnerUp->penalty);
}

TEST(PrepSlots, RoutedAndG85SlotsAtTheirEndsOrSkipped) {
    // KiCad routes a slot: G00 to its start, M15 down, G01 to its end, M16 up.
    const std::string text =
        "M48\nMETRIC\nT1C0.8\nT2C1.2\n%\nG90\nG05\nT1\nX10.0Y10.0\nT2\nG00X20.0Y5.0\nM15\n"
        "G01X20.0Y8.0\nM16\nG05\nX30.0Y5.0G85X34.0Y5.0\nX40.0Y40.0\nM30\n";
    const DrillReading ends = readDrillFile(text);
    ASSERT_EQ(ends.error, "");
    ASSERT_EQ(ends.slotList.size(), 2u);
    EXPECT_EQ(ends.slotList[0].line, 11);
    EXPECT_EQ(ends.slotList[1].line, 16);
    std::vector<std::pair<double, double>> at;
    for (const Hole& h : ends.holes) at.push_back({h.x, h.y});
    EXPECT_EQ(at, (std::vector<std::pair<double, double>>{
                      {10, 10}, {20, 5}, {20, 8}, {30, 5}, {34, 5}, {40, 40}}));
    // Slot ends are in the list of holes but not in the tool's own count: T2 has one plain hole,
    // at 40, 40, and its two slots are counted apart.
    EXPECT_EQ(ends.tool(2)->holes, 1);
    EXPECT_EQ(ends.tool(2)->slotCount, 2);

    ReadOptions skip;
    skip.slotMode = SlotMode::Skip;
    const DrillReading skipped = readDrillFile(text, skip);
    at.clear();
    for (const Hole& h : skipped.holes) at.push_back({h.x, h.y});
    EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{10, 10}, {40, 40}}));
    // Skipping removes the ends from the holes, but both slots remain listed so that they can
    // still be reported.
    EXPECT_EQ(skipped.slotList.size(), 2u);
}

// Skipping may leave no hole at all. That has to be an error with its own wording, not an empty
// reading that passes as a success.
TEST(PrepSlots, OnlySlotsSkippedLeavesNothing) {
    ReadOptions skip;
    skip.slotMode = SlotMode::Skip;
    const DrillReading r =
        readDrillFile("M48\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y1.0G85X3.0Y1.0\nM30\n", skip);
    EXPECT_EQ(r.error, "the file holds only slots, and they are skipped: nothing to drill");
}

// The path goes 0,0 to 10,0 to 10,10 to 0,10 and back to 0,0, which makes four segments. Its start
// and end coincide, so it adds one hole and not two on the same spot. The warning carries the line
// of the G00 move.
TEST(PrepSlots, ACutOutIsNamed) {
    const DrillReading r = readDrillFile(
        "M48\nMETRIC\nT1C2.0\n%\nT1\nX30.0Y20.0\nG00X0Y0\nM15\nG01X10.0Y0\nY10."
        "0\nX0\nY0\nM16\nG05\nM30\n");
    ASSERT_EQ(r.slotList.size(), 1u);
    EXPECT_EQ(r.slotList[0].segments, 4);
    EXPECT_EQ(r.holes.size(), 2u);  // the hole and the one end of the closed path
    EXPECT_EQ(r.warnings, (std::vector<std::string>{
                              "Line 7: a routed path of 4 segments (a cut-out?) cannot be drilled; "
                              "only its two ends are."}));
}

// Under ICI,ON each line adds to the last position, so X5.0 lands at 15, 10. G90 returns to
// absolute numbers. R3X2.0 drills three more holes 2 mm apart, at X 3, 5 and 7. G93 drills nothing
// itself but shifts what follows, so X1.0 becomes 101.
TEST(PrepReading, IncrementalRepeatAndOffset) {
    const DrillReading r = readDrillFile(
        "M48\nMETRIC\nICI,ON\nT1C1.0\n%\nT1\nX10.0Y10.0\nX5.0\nG90\nX1.0Y1.0\nR3X2.0\n"
        "G93X100.0Y0\nX1.0Y1.0\nM30\n");
    ASSERT_EQ(r.error, "");
    std::vector<std::pair<double, double>> at;
    for (const Hole& h : r.holes) at.push_back({h.x, h.y});
    EXPECT_EQ(at, (std::vector<std::pair<double, double>>{
                      {10, 10}, {15, 10}, {1, 1}, {3, 1}, {5, 1}, {7, 1}, {101, 1}}));
}

// M72 applies from its line onward: the second hole is 1.0 by 0.5 inch, or 25.4 by 12.7 mm, while
// METRIC still holds for what came before.
TEST(PrepReading, UnitsChangeInsideTheFile) {
    const DrillReading r =
        readDrillFile("M48\nMETRIC\nT1C1.0\n%\nT1\nX10.0Y10.0\nM72\nX1.0Y0.5\nM30\n");
    ASSERT_EQ(r.holes.size(), 2u);
    EXPECT_NEAR(r.holes[1].x, 25.4, 1e-12);
    EXPECT_NEAR(r.holes[1].y, 12.7, 1e-12);
}

TEST(PrepReading, WarningsForToolsAndLines) {
    const DrillReading r = readDrillFile(
        "M48\nMETRIC\nT1C0.000\nT2C1.0\n%\nT1\nX1.0Y1.0\nX2.0Y1.0\nT3\nX3.0Y1.0\nT2\n"
        "X4.0Y1.0\nHELLO\nX5.0Y1.0Q\nM97,TEXT\nM30\n");
    ASSERT_EQ(r.error, "");
    // Tools without a usable size keep their holes, but X5.0Y1.0Q drills nothing: a line with a
    // leftover character is dropped whole, not read as far as it makes sense.
    EXPECT_EQ(r.holes.size(), 4u);
    EXPECT_EQ(r.warnings,
              (std::vector<std::string>{
                  "Line 15: drilled text (M97/M98) is left out.",
                  "2 lines were not understood and left out, the first at line 13: \"HELLO\"",
                  "Tool T1 has size 0 in the file: its 2 holes are written, but check which bit "
                  "they need.",
                  "Tool T3 has no size in the file: its 1 hole are written, but check which bit "
                  "they need."}));
}

TEST(PrepReading, AHeaderThatContradictsAComment) {
    const DrillReading r = readDrillFile(
        "M48\n; FORMAT={-:-/ absolute / inch / decimal}\nMETRIC\nT1C1.0\n%\nT1\n"
        "X10.0Y10.0\nM30\n");
    EXPECT_EQ(r.format.units, Units::Mm);
    EXPECT_EQ(r.warnings.front(),
              "The header line \"METRIC\" contradicts \"; FORMAT={-:-/ absolute / inch / "
              "decimal}\": the header line is followed.");
}

// A file that must be refused, with the exact message the user gets.
struct ErrorCase {
    const char* name;
    const char* text;
    const char* error;
};

// Coordinates after M30 do not count, so that file is as empty as one with a header only. In the
// last case the spans of 2000 by 500 units fit two boards, 2.0 by 0.5 inch as 1:3 or 20 by 5 mm as
// 2:2, and no drill size is there to decide between them.
TEST(PrepReading, FilesWithNothingToDrillOrNoDecidableFormat) {
    const ErrorCase cases[] = {
        {"empty", "", "no holes found in the file (no coordinate lines such as X1000Y2000)"},
        {"header only", "M48\nINCH\nT1C0.03\n%\nM30\n",
         "no holes found in the file (no coordinate lines such as X1000Y2000)"},
        {"after the end", "M48\nMETRIC\n%\nM30\nX1.0Y1.0\n",
         "no holes found in the file (no coordinate lines such as X1000Y2000)"},
        {"three holes, no sizes, no header", "X1000Y1000\nX2000Y1000\nX3000Y1500\n",
         "cannot tell how the numbers are written: inch, 1:3, all zeros written: board 50.8 x "
         "12.7 mm, or mm, 2:2, all zeros written: board 20.0 x 5.0 mm; give --units, --zeros "
         "and --digits"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DrillReading r = readDrillFile(c.text);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(PrepReading, ADeclaredFormatThatGivesNoBoardIsQuestioned) {
    // Inch numbers under a METRIC header: 0.3 mm wide, holes 0.03 mm.
    const DrillReading r = readDrillFile(
        "M48\n;FILE_FORMAT=3:3\nMETRIC,TZ\nT1C0.0315\n%"
        "\nT1\nX1000Y1000\nX1100Y1000\nX1200Y1000\nX1300Y1000\n"
        "X1400Y1000\nX1500Y1000\nM30\n");
    // A stated format is followed even when the result is implausible: 1000 to 1500 under 3:3 is a
    // board 0.5 mm wide. The reading succeeds and the doubt is only a warning, the last in the
    // list.
    ASSERT_EQ(r.error, "");
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_EQ(r.warnings.back(),
              "The file's numbers read as mm, 3:3, leading zeros left out: board 0.5 x 0.0 mm, "
              "holes 0.03 to 0.03 mm: that does not look like a board. Check --units, --zeros "
              "and --digits.");
}

// Two holes whose drill size is written with a point: only where they lie
// tells 3:3 from 4:4, and two holes of a board ten times smaller lie nearly
// as plausibly. The reading is not taken unasked.
TEST(PrepReading, AGuessFromTwoHolesIsADoubt) {
    const DrillReading r =
        readDrillFile("M48\nMETRIC\nT1C0.8\n%\nT1\nX10000Y10000\nX70000Y10000\nM30\n");
    // A doubt is separate from an error: the holes of the preferred reading are still filled in,
    // and it is for the caller to decide whether to go on. The span of 60000 units is 60 mm as 2:3
    // and 6 mm as 1:4.
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.guessed);
    EXPECT_EQ(r.doubt,
              "cannot tell how the numbers are written from only 2 holes: mm, 2:3, all zeros "
              "written: board 60.0 x 0.0 mm, holes 0.80 to 0.80 mm, or mm, 1:4, all zeros "
              "written: board 6.0 x 0.0 mm, holes 0.80 to 0.80 mm; give --units, --zeros and "
              "--digits");
    ASSERT_EQ(r.holes.size(), 2u);
    EXPECT_NEAR(r.holes[1].x, 70.0, 1e-9);
    // A drill size that only one reading makes a drill decides, holes or not:
    // 0.032 mm is no drill, 0.032 inch is.
    const DrillReading sized = readDrillFile("M48\nT1C0.032\n%\nT1\nX0.5Y0.5\nX1.0Y0.5\nM30\n");
    EXPECT_TRUE(sized.guessed);
    EXPECT_EQ(sized.doubt, "");
}

// Damaged or hostile files are refused or cut short at once, and what a
// warning quotes of them is short.
TEST(PrepReading, BoundsOfAReading) {
    // Eleven short lines ask for over a million holes; the second one already takes the total from
    // 99999 to 199998, past the limit. The loop for the tools runs to kMostOperations inclusive,
    // so it writes one line more than is allowed.
    std::string repeats, tools;
    for (int i = 0; i < 11; ++i) repeats += "R99999X10\n";
    for (std::size_t i = 0; i <= kMostOperations; ++i) tools += "T1\n";
    const DrillReading repeated = readDrillFile(repeats);
    EXPECT_EQ(repeated.error, "more than 100000 holes: this is no drill file for one board");
    // A refused file hands back no holes, not the part read before the limit was reached.
    EXPECT_TRUE(repeated.holes.empty());
    EXPECT_EQ(readDrillFile(tools + "X1.0Y1.0\n").error,
              "more than 400000 lines of tools and moves: this is no drill file for one board");

    // The two million characters lie between two good lines. Both holes must survive, and the
    // warning holds 77 characters and three dots, 80 in all.
    const DrillReading longLine =
        readDrillFile("M48\nMETRIC\nT1C1.0\n%\nT1\nX1.0Y1.0\n" + std::string(2000000, 'X') +
                      "\nX20.0Y1.0\nM30\n");
    ASSERT_EQ(longLine.error, "");
    EXPECT_EQ(longLine.holes.size(), 2u);
    EXPECT_EQ(longLine.warnings,
              std::vector<std::string>{"1 line was not understood and left out, the first at "
                                       "line 7: \"" +
                                       std::string(77, 'X') + "...\""});
}

TEST(PrepReading, AQuoteIsShortAndPrintable) {
    const std::string e = "\xc3\xa9";  // one character, two bytes
    // The limit of 80 counts bytes: the row with the accented letter has 80 characters but 81
    // bytes and is cut. A cut at 77 would split that letter, so it moves back to 76. Control bytes
    // such as ESC and DEL turn into question marks, so a quoted line cannot steer the terminal it
    // is printed on.
    const std::pair<std::string, std::string> cases[] = {
        {"T1C0.8", "T1C0.8"},
        {std::string(80, 'a'), std::string(80, 'a')},
        {std::string(81, 'a'), std::string(77, 'a') + "..."},
        {std::string(76, 'a') + e + "bcd", std::string(76, 'a') + "..."},
        {"X1\x1b[2JY2\x7f", "X1?[2JY2?"},
    };
    for (const auto& [line, quoted] : cases) EXPECT_EQ(shortQuote(line), quoted) << line;
}
