#pragma once
// Format evidence: what a drill file, the parameter file beside it and the
// operator's options say of how its numbers are written (units, the zeros
// left out, the digits), each part with where it came from, so that the
// summary can quote the line that said so. Whatever none of them says is left
// for the choice of reading (reading_choice.h) to guess.
//
// Offers: the readers of the CAD program's name, the format comments
// (Altium, Eagle, KiCad, Mentor), Allegro's hole-size comments, the INCH and
// METRIC header lines and Allegro's nc_param.txt, each adding to a Scan; and
// knownFormat(), which settles what is known. Internal to the drill reader.

#include <string_view>

#include "prep/excellon.h"
#include "prep/excellon_statements.h"

namespace qv::prep::excellon {

// The CAD program a comment or operator message names, the first one only.
void findCad(Scan& s, std::string_view line, int lineNo);

// ";FILE_FORMAT=2:5" (Altium, Eagle) and "; FORMAT={2:4/ absolute / inch /
// keep zeros}" or "{-:-/ absolute / metric / decimal}" (KiCad).
void readFormatComment(Scan& s, std::string_view line, int lineNo);

// "; Format  : 3.3 / Absolute / MM / Leading" (Mentor, Siemens).
void readSpelledFormat(Scan& s, std::string_view line, int lineNo);

// ";T01 Holesize 1. = 12.000000 ... MILS": Allegro's list of drills, which
// defines the tool with a size in a unit of its own.
void readHoleSizeComment(Scan& s, std::string_view line, int lineNo);

// "INCH", "METRIC,TZ", "METRIC,LZ,000.000"; false when the line is none.
bool readUnitsLine(Scan& s, std::string_view line, int lineNo);

// Allegro's nc_param.txt: what the drill file itself leaves unsaid.
void readSideParams(Scan& s, std::string_view text);

// What the options and the file say of the number format. The evidence for
// each part goes to the reading; the file's unit lines are dropped when the
// option overrides them, and decimal numbers found where whole ones were
// declared are warned of.
NumberFormat knownFormat(Scan& s, const ReadOptions& options, DrillReading& r);

}  // namespace qv::prep::excellon
