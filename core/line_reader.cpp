#include "core/line_reader.h"

#include <algorithm>

#include "core/text.h"

namespace qv {

ReadLines readAllLines(QIODevice& device) {
    ReadLines out;
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        if (n < 0) {
            out.failed = true;
            out.error = device.errorString();
            break;
        }
        if (n == 0) break;
        bytes.append(chunk, n);
    }
    if (out.failed) {
        // Keep only the lines whose line end arrived.
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(lastEnd + 1);
    }
    out.lines = splitLines(bytes);
    return out;
}

}  // namespace qv
