#pragma once
// Which reader a drill file is for. The plain reader (core/drill_line.h)
// takes every line that begins with X as a hole in decimal millimetres. That
// is right for the files this program has always read (KiCad's default, the
// files quorvandel-prep writes) and wrong for most others: inch files land at
// 1/25.4 of their place, integer coordinates with zeros left out at 25,679
// mm. Such files are read by the drill-file library instead, which finds (or
// weighs) their number format.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qv {

// True when the plain reader reads the file right: no line states inch
// (INCH, M72, a format comment in inches) or Allegro's hole sizes in mils;
// where a line states zeros left out or a digit count (METRIC,TZ,
// METRIC,000.000, ;FILE_FORMAT=2:4, a format comment other than KiCad's
// metric decimal one), every hole number other than 0 has a decimal point,
// which such statements do not change; no line places a hole by routing, a
// slot or a repeat (G85, G00, M15 ...); and, when no hole number has a
// decimal point, every hole lies within 1000 mm of the origin (no machine of
// this class is a metre wide: such integers are coordinates with zeros left
// out, not millimetres). A line with coordinates that is no hole line as the
// plain reader takes it (a blank in or around it, X or Y alone, a tool word
// in front, a number that is none; core/drill_line.h, readLooseDrillLine)
// keeps the file plain when its numbers carry decimal points: a file of
// decimal numbers that states no inch is millimetres.
bool readsAsPlainMillimetres(const QByteArray& bytes);

// The largest drill file read: far beyond any board of 1500 holes.
inline constexpr qint64 MaxDrillFileBytes = 32 * 1024 * 1024;

// Reads the whole of an open file, at most `limit` bytes. False with `error`
// set when a read fails (`bytes` then holds the lines read before the
// failure, without the line it cut) or when the file is larger than `limit`
// (`bytes` empty).
bool readDrillFileBytes(QFile& file, QByteArray& bytes, QString* error,
                        qint64 limit = MaxDrillFileBytes);

}  // namespace qv
