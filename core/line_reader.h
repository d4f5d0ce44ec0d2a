#pragma once
// Reads a whole text file into lines (CR LF, LF or a lone CR end a line). A
// file that fails half-way still gives the lines read before the failure, so
// that the operator keeps what was readable and is told about the rest.

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace qv {

struct ReadLines {
    QStringList lines;
    // False when the device was read to its end. After a failure the last,
    // possibly cut, line is dropped: a hole position cut in half would be
    // drilled in the wrong place.
    bool failed = false;
    QString error;  // the system's text for the failed read
};

// Reads `device` (open for reading) to its end.
ReadLines readAllLines(QIODevice& device);

}  // namespace qv
