#include "core/drill_file_kind.h"

#include <algorithm>
#include <cmath>

#include "core/drill_line.h"
#include "core/line_reader.h"
#include "core/text.h"

namespace qv {

namespace {

// A coordinate word: X or Y followed by a number's first character.
bool hasCoordinateWord(const QByteArray& line) {
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i];
        if (c != 'X' && c != 'Y') continue;
        const char n = line[i + 1];
        if ((n >= '0' && n <= '9') || n == '-' || n == '+' || n == '.') return true;
    }
    return false;
}

// What a line says of how the numbers are to be read.
enum class Statement {
    None,
    ZerosOrDigits,  // millimetres, with zeros left out or a digit count: only
                    // numbers without a point read otherwise
    Other,          // inch, or a reading the plain reader does not know
};

Statement statementOf(const QByteArray& trimmed) {
    const QByteArray upper = trimmed.toUpper();
    if (upper.startsWith("INCH") || upper.startsWith("M72")) return Statement::Other;
    if (upper.startsWith("METRIC"))  // METRIC,TZ  METRIC,000.000
        return upper.size() > 6 ? Statement::ZerosOrDigits : Statement::None;
    if (!upper.startsWith(";")) return Statement::None;
    // The format comments the CAD programs write, and only those: a comment
    // such as quorvandel-prep's "; Format found: inch ..." tells of the
    // source, not of this file.
    if (upper.contains("HOLESIZE")) return Statement::Other;  // Allegro: mils, format beside
    const QByteArray body = upper.mid(1).trimmed();
    const bool kicad = upper.contains("FORMAT={");  // KiCad
    const bool spelled = body.startsWith("FORMAT") && body.mid(6).trimmed().startsWith(':');
    if (kicad || spelled) {  // KiCad; Mentor, Siemens: "; Format  : 3.3 / Absolute / MM / Leading"
        if (upper.contains("INCH") || upper.contains("ENGLISH")) return Statement::Other;
        if (kicad && upper.contains("DECIMAL")) return Statement::None;
        return Statement::ZerosOrDigits;
    }
    if (upper.contains("FILE_FORMAT=")) return Statement::ZerosOrDigits;  // Eagle, Altium: 2:4
    return Statement::None;
}

}  // namespace

bool readsAsPlainMillimetres(const QByteArray& bytes) {
    bool anyPoint = false;
    bool zerosOrDigits = false;
    bool integerNotZero = false;  // a hole number without a point, other than 0
    bool irregular = false;       // a line read as the library reads it
    long double farthest = 0;
    for (const QString& text : splitLines(bytes)) {
        // The plain reader passes over a line this long whole.
        if (text.size() > LineReader::kMaxLineLength) continue;
        if (const std::optional<TDrillPoint> p = plainHole(text)) {
            const DrillLineTexts t = splitDrillLine(text);
            const bool xPoint = t.x.contains(QLatin1Char('.'));
            const bool yPoint = t.y.contains(QLatin1Char('.'));
            anyPoint = anyPoint || xPoint || yPoint;
            integerNotZero = integerNotZero || (!xPoint && p->X != 0) || (!yPoint && p->Y != 0);
            farthest = std::max({farthest, std::fabs(p->X), std::fabs(p->Y)});
            continue;
        }
        const QByteArray trimmed = text.toLatin1().trimmed();
        const Statement said = statementOf(trimmed);
        if (said == Statement::Other) return false;
        zerosOrDigits = zerosOrDigits || said == Statement::ZerosOrDigits;
        if (trimmed.startsWith(';') || !hasCoordinateWord(trimmed)) continue;
        // A line that places a hole, but not as the plain reader takes one: it
        // may be read as the library reads it, when it holds nothing but
        // coordinates and a tool (routing, slots and repeats are the library's).
        const LooseDrillLine loose = readLooseDrillLine(text, {});
        if (loose.kind == LooseDrillLine::Other || loose.kind == LooseDrillLine::NoCoordinates)
            return false;
        irregular = true;
        anyPoint = anyPoint || loose.anyPoint;
        integerNotZero = integerNotZero || loose.integerNotZero;
    }
    if (zerosOrDigits && integerNotZero) return false;
    // Irregular lines only in a file of decimal numbers: those are millimetres
    // whatever the lines, whole numbers might be anything.
    if (irregular) return anyPoint;
    return anyPoint || farthest <= 1000;
}

bool readDrillFileBytes(QFile& file, QByteArray& bytes, QString* error, qint64 limit) {
    bytes.clear();
    constexpr qint64 kBlock = 65536;
    for (;;) {
        const qsizetype kept = bytes.size();
        if (kept > limit) {
            bytes.clear();
            if (error)
                *error = QStringLiteral("Larger than %1 MB: not a drill file").arg(limit >> 20);
            return false;
        }
        bytes.resize(kept + kBlock);
        const qint64 n = file.read(bytes.data() + kept, kBlock);
        bytes.resize(kept + std::max<qint64>(n, 0));
        if (n == 0) return true;
        if (n < 0) {
            // The lines before the failure stay; the one it cut is dropped.
            const qsizetype lastEnd =
                std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
            bytes.truncate(lastEnd + 1);
            if (error) *error = file.errorString();
            return false;
        }
    }
}

}  // namespace qv
