#pragma once
// The quorvandel-prep command line: reads one drill file, prints what it
// found and, when asked, writes the files the controller drills from.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qv::prep {

// `args` without the program name; a drill file named "-" is read from `in`
// (standard input). Returns the exit status: 0 done, 1 the file could not be
// read, held no holes, its number format could not be decided, or a file
// could not be written (nothing written then), 2 the command line itself is
// wrong.
int runPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            std::istream& in);
// The same with standard input as `in`.
int runPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string usageText();

}  // namespace qv::prep
