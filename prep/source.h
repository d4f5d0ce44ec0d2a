#pragma once
// Where a drill file's text comes from: a regular file, or standard input for
// "-", never more than kMostBytes of either. A device (/dev/zero) or a pipe
// named as a file would be read without end, so only regular files are read.

#include <istream>
#include <string>

namespace qv::prep {

// The name a drill file is read from standard input by.
inline constexpr const char* kStandardStream = "-";

// The whole text of `path` ("-": of `in`, which may be null when there is no
// standard input to read). False with `why` set ("No such file or
// directory", "it is a folder", ...) when it cannot be read.
bool readDrillSource(const std::string& path, std::istream* in, std::string& text,
                     std::string& why);

// The text of Allegro's nc_param.txt in the folder of `path`, its name
// matched without regard to case; empty when there is none (or for "-").
std::string sideParamsBeside(const std::string& path);

}  // namespace qv::prep
