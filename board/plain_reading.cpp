#include "board/plain_reading.h"

#include <QBuffer>

#include "core/drill_line.h"
#include "core/line_reader.h"
#include "core/text.h"

namespace qv {

namespace {

// The line as the log quotes it: short, and printable.
QString quoted(const QString& line) {
    QString q = line.trimmed();
    if (q.size() > 40) q = q.left(37) + QStringLiteral("...");
    for (QChar& c : q)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

bool readPlainHoles(const QByteArray& bytes, LoadedBoard& board) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer);
    QString line;
    bool fits = true;
    int lineNo = 0;
    TDrillPoint last{};  // where the last hole lies: what a line leaving an axis out keeps
    while (fits && reader.next(line)) {
        ++lineNo;
        if (const std::optional<TDrillPoint> p = plainHole(line)) {
            fits = board.add(*p);
            last = *p;
            continue;
        }
        // Any other line that begins with X was a hole to this reader once;
        // it and any line with a coordinate word are now read as the
        // drill-file library reads them, and the log says what was made of each.
        const LooseDrillLine loose = readLooseDrillLine(line, last);
        if (loose.kind == LooseDrillLine::Hole) {
            fits = board.add(loose.point);
            if (!fits) break;
            last = loose.point;
            board.log << QStringLiteral("Line %1 %2 read as X %3 Y %4")
                             .arg(lineNo)
                             .arg(quoted(line), formatFixed(loose.point.X, 3),
                                  formatFixed(loose.point.Y, 3));
        } else if (loose.kind == LooseDrillLine::Unreadable || isDrillLine(line)) {
            board.log << QStringLiteral("Line %1 %2 not read: no hole made")
                             .arg(lineNo)
                             .arg(quoted(line));
        }
    }
    board.logCount();
    return fits;
}

}  // namespace qv
