#pragma once
// The summary printed for the operator: what the file is, how its numbers
// were read and why, the board and its tools, what was changed, and what
// to look at before drilling.

#include <string>
#include <vector>

#include "prep/excellon.h"
#include "prep/plan.h"

namespace qv::prep {

// Who reads the summary: the command line's user can give --units, --zeros
// and --digits; the operator at the window picks a reading in its box, and
// is not told of options he has no way to give.
enum class Audience { CommandLine, Window };

std::string summaryText(const std::string& fileName, const DrillReading& reading, const Plan& plan,
                        Audience audience = Audience::CommandLine);

// The warnings at the end of the summary: the guess, the reading's, the plan's.
std::vector<std::string> summaryWarnings(const DrillReading& reading, const Plan& plan,
                                         Audience audience = Audience::CommandLine);

// For --explain: every reading of the numbers that was weighed, its score
// term by term with the range and weight behind each, and why the winner won
// (or why none did).
std::string explainText(const DrillReading& reading);

// "from header line 5: INCH,TZ", "guessed", "from the command line (--units)".
std::string evidenceText(const Evidence& e);

}  // namespace qv::prep
