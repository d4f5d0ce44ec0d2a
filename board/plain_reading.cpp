#include "board/plain_reading.h"

#include <QBuffer>

#include "core/drill_line.h"
#include "core/line_reader.h"

namespace qv {

bool readPlainHoles(const QByteArray& bytes, LoadedBoard& board) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer);
    QString line;
    bool fits = true;
    while (fits && reader.next(line))
        if (isDrillLine(line)) fits = board.add(drillLinePoint(line));
    board.logCount();
    return fits;
}

}  // namespace qv
