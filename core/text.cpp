#include "core/text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace qv {

std::optional<Real> parseDecimal(const QString& text, bool allowExponent) {
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    std::string s;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-')) s += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
        s += char(c.unicode());
    }
    if (digits == 0) return std::nullopt;
    if (allowExponent && i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        s += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            s += char(text[i++].unicode());
        int expDigits = 0;
        for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9');
             ++i, ++expDigits)
            s += char(text[i].unicode());
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    Real value = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // A value beyond the range of the type does not convert either.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

QString formatFixed(Real value, int decimals) {
    // Room for every finite value written out in full: the largest has
    // max_exponent10 + 1 integer digits. A value from about 1e124 up used to
    // overflow a small buffer and came out as an empty number, which turned a
    // move into "G0XY5.000"; written whole, the controller refuses it for what
    // it is.
    decimals = std::clamp(decimals, 0, 64);
    char buf[std::numeric_limits<Real>::max_exponent10 + 1 + 64 + 8];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return QString();
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString upperAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString shownFileName(const QString& fullName) {
    // A path here has slashes, one from elsewhere backslashes; the name is what
    // follows whichever comes last, so the status panel shows the board's name
    // and not the start of its folder.
    const qsizetype lastSeparator =
        std::max(fullName.lastIndexOf(QLatin1Char('/')), fullName.lastIndexOf(QLatin1Char('\\')));
    return upperAscii(fullName.mid(lastSeparator + 1));
}

QStringList splitLines(const QByteArray& bytes) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines << QString::fromLatin1(bytes.constData() + start, i - start);
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines << QString::fromLatin1(bytes.constData() + start, n - start);
    return lines;
}

}  // namespace qv
