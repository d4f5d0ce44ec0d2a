/*
 * Loads a drill file's text into memory, from a regular file or a stream the caller passes in, and
 * fetches the parameter file lying beside it. Both go through one bounded read loop, so the limit
 * holds even when the size could not be learnt beforehand. A failed drill file gives false and a
 * reason; a failed parameter file just gives an empty text.
 */
#include "prep/source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "prep/excellon.h"
#include "prep/text_util.h"

namespace qv::prep {

namespace fs = std::filesystem;

namespace {

const std::string kTooLarge =
    "larger than " + std::to_string(kMostBytes >> 20) + " MB: this is no drill file";

// At most kMostBytes + 1 bytes of `in`: one more than allowed tells it is too much.
bool readBounded(std::istream& in, std::string& text, std::string& why) {
    text.clear();
    char buf[1 << 16];
    while (text.size() <= kMostBytes && in) {
        // With exactly kMostBytes held, this still asks for one byte more; getting it proves the
        // input too long.
        in.read(buf, std::streamsize(std::min(sizeof buf, kMostBytes + 1 - text.size())));
        text.append(buf, std::size_t(in.gcount()));
    }
    // A plain end of input sets eofbit and failbit but not badbit, so a short last read is no
    // error.
    if (in.bad()) {
        why = std::strerror(errno);
        return false;
    }
    if (text.size() > kMostBytes) {
        why = kTooLarge;
        text.clear();
        return false;
    }
    return true;
}

}  // namespace

bool readDrillSource(const std::string& path, std::istream* in, std::string& text,
                     std::string& why) {
    if (path == kStandardStream) {
        if (in) return readBounded(*in, text, why);
        why = "no standard input to read";
        return false;
    }
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    if (fs::is_directory(st)) {
        why = "it is a folder";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        why = "not a regular file (a device, a pipe or a socket)";
        return false;
    }
    // If the size cannot be told, ec is set and the bounded read below decides instead.
    if (fs::file_size(path, ec) > kMostBytes && !ec) {
        why = kTooLarge;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    return readBounded(file, text, why);
}

std::string sideParamsBeside(const std::string& path) {
    if (path == kStandardStream) return {};
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent part, so its folder is the current one.
    if (folder.empty()) folder = ".";
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Only the entry's name is lowered, so kSideParamsName must itself be lower case.
        if (lowerAscii(it->path().filename().string()) != kSideParamsName) continue;
        std::ifstream side(it->path(), std::ios::binary);
        std::string text, why;
        if (it->is_regular_file(ec) && side && readBounded(side, text, why)) return text;
        return {};
    }
    return {};
}

}  // namespace qv::prep
