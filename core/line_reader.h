#pragma once
// Reads a text file line by line (CR LF, LF or a lone CR end a line), one
// block at a time: only as much of the file is read as the reader asks for,
// and no line grows without bound, so a reader that stops early (the drill
// table is full) stops reading, and a file of many megabytes without a line
// end costs no more memory than one long line.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace qv {

class LineReader {
  public:
    // A line longer than this (without its line end) is passed over whole,
    // as the readers pass over any line that is not theirs: no hole line is
    // that long, but a drawing program may write a comment that is. Only
    // this much of it is ever held; the rest is read up to its end and dropped.
    static constexpr qsizetype kMaxLineLength = 65536;

    explicit LineReader(QIODevice& device, qsizetype maxLineLength = kMaxLineLength);

    // The next line without its line end, one byte per character; never a
    // part of a line (a hole position cut in half would be drilled in the
    // wrong place). False at the end of the device, and after a failed read:
    // the lines handed out before it stay good, but the line the failure cut
    // is not handed out.
    bool next(QString& line);

    bool failed() const { return failed_; }
    // The system's text for the failed read.
    QString error() const { return error_; }

    // The memory the reader holds for the line it reads, in bytes: about one
    // line of the longest length and one block at most, however long the
    // lines of the file.
    qsizetype heldBytes() const { return buffer_.capacity(); }

  private:
    QIODevice& device_;
    qsizetype maxLineLength_;
    QByteArray buffer_;
    qsizetype pos_ = 0;          // start of the line not yet handed out
    qsizetype scanned_ = 0;      // no line end lies between pos_ and here
    bool skipLineFeed_ = false;  // the last line ended at a CR: an LF right after belongs to it
    bool skipping_ = false;      // inside a line too long: dropped up to its end
    bool atEnd_ = false;
    bool failed_ = false;
    QString error_;
};

}  // namespace qv
