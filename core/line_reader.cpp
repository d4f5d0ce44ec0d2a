#include "core/line_reader.h"

#include <algorithm>

namespace qv {

namespace {

constexpr qint64 kBlock = 16384;

}  // namespace

LineReader::LineReader(QIODevice& device, qsizetype maxLineLength)
    : device_(device), maxLineLength_(maxLineLength) {}

bool LineReader::next(QString& line) {
    // After a failed read nothing more is handed out: the rest of the buffer
    // is the start of the line the failure cut.
    if (failed_) return false;
    for (;;) {
        if (skipLineFeed_ && pos_ < buffer_.size()) {
            if (buffer_[pos_] == '\n') ++pos_;
            skipLineFeed_ = false;
            scanned_ = std::max(scanned_, pos_);
        }
        if (!skipLineFeed_) {
            const char* begin = buffer_.constData();
            const char* const end = begin + buffer_.size();
            const char* const found =
                std::find_if(begin + scanned_, end, [](char c) { return c == '\r' || c == '\n'; });
            if (found != end) {
                const qsizetype at = found - begin;
                // A line longer than allowed is passed over whole, never
                // handed out in part: its start may look like a hole.
                const bool whole = !skipping_ && at - pos_ <= maxLineLength_;
                if (whole) line = QString::fromLatin1(begin + pos_, at - pos_);
                pos_ = scanned_ = at + 1;
                skipLineFeed_ = *found == '\r';
                skipping_ = false;
                if (whole) return true;
                continue;
            }
            scanned_ = buffer_.size();
            if (skipping_ || scanned_ - pos_ > maxLineLength_) {
                // Too long already: what has come of it is dropped, and the
                // rest is read and dropped block by block up to its end.
                skipping_ = true;
                pos_ = scanned_;
            }
        }
        if (atEnd_) {
            if (pos_ >= buffer_.size()) return false;
            line = QString::fromLatin1(buffer_.constData() + pos_, buffer_.size() - pos_);
            pos_ = scanned_ = buffer_.size();
            return true;
        }
        // Keep only the unfinished line, then read the next block after it.
        buffer_.remove(0, pos_);
        scanned_ -= pos_;
        pos_ = 0;
        const qsizetype kept = buffer_.size();
        buffer_.resize(kept + kBlock);
        const qint64 n = device_.read(buffer_.data() + kept, kBlock);
        buffer_.resize(kept + std::max<qint64>(n, 0));
        if (n < 0) {
            failed_ = true;
            error_ = device_.errorString();
            return false;
        }
        if (n == 0) atEnd_ = true;
    }
}

}  // namespace qv
