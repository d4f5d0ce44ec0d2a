#include "core/line_reader.h"

#include <algorithm>

namespace qv {

namespace {

constexpr qint64 kBlock = 16384;

}  // namespace

LineReader::LineReader(QIODevice& device, qsizetype maxLineLength)
    : device_(device), maxLineLength_(maxLineLength) {}

bool LineReader::next(QString& line) {
    for (;;) {
        if (skipLineFeed_ && pos_ < buffer_.size()) {
            if (buffer_[pos_] == '\n') ++pos_;
            skipLineFeed_ = false;
            scanned_ = std::max(scanned_, pos_);
        }
        if (!skipLineFeed_) {
            for (qsizetype i = scanned_; i < buffer_.size(); ++i) {
                const char c = buffer_[i];
                if (c != '\r' && c != '\n') continue;
                if (i - pos_ > maxLineLength_) break;
                line = QString::fromLatin1(buffer_.constData() + pos_, i - pos_);
                pos_ = scanned_ = i + 1;
                skipLineFeed_ = c == '\r';
                return true;
            }
            scanned_ = buffer_.size();
            if (scanned_ - pos_ > maxLineLength_) {
                failed_ = true;
                error_ = QStringLiteral("Line longer than %1 characters").arg(maxLineLength_);
            }
        }
        if (failed_) return false;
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
