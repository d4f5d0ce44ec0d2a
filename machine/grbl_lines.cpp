#include "machine/grbl_lines.h"

namespace qv {

std::optional<QString> GrblLineReader::next() {
    for (;;) {
        const qsizetype end = pending_.indexOf(QLatin1Char('\n'));
        if (end < 0) return std::nullopt;
        QString line = pending_.left(end);
        pending_.remove(0, end + 1);
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty()) return line;
    }
}

bool isStatusReport(const QString& line) {
    return line.startsWith(QLatin1Char('<'));
}

bool isLineAnswer(const QString& line) {
    return line == QLatin1String("ok") || line.startsWith(QLatin1String("error:"));
}

}  // namespace qv
