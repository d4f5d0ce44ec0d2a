#include "board/cad_reading.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "core/text.h"
#include "prep/source.h"

namespace qv {

namespace {

Real sizeOf(const prep::LoadedHole& h) {
    return h.diameter > 0 ? Real(h.diameter) : Real(0);
}

QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

prep::DrillLoad loadWithLibrary(const QString& fileName, const QByteArray& bytes,
                                const prep::ReadOptions& read = {}) {
    prep::LoadOptions options;
    options.read = read;
    // Allegro states its format in nc_param.txt beside the drill file.
    options.read.sideParams = prep::sideParamsBeside(QFile::encodeName(fileName).toStdString());
    // Decimal numbers are inch only where the file says so.
    options.read.decimalMeansMm = true;
    return prep::loadDrillText(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                               shownFileName(fileName).toStdString(), options);
}

// More holes than the table holds: rather than cut the board off somewhere,
// the operator chooses one drill size whose holes fit. Nothing when none
// fits (he is told so) or he cancels (`cancelled`).
std::optional<Real> chooseOneSize(const prep::DrillLoad& load, const QString& shown,
                                  Dialogs& dialogs, bool& cancelled) {
    std::vector<DrillSizeGroup> fitting;
    QStringList offered;
    for (const DrillSizeGroup& g : cadSizeGroups(load))
        if (g.holes <= MaxDrills) {
            fitting.push_back(g);
            offered << drillSizeChoiceText(g);
        }
    const QString tooMany =
        shown + QStringLiteral(" has %1 holes, more than the %2 the drill table holds.")
                    .arg(load.holes.size())
                    .arg(MaxDrills);
    if (fitting.empty()) {
        dialogs.message(tooMany + QStringLiteral("\nNo drill size has %1 holes or fewer: split the "
                                                 "file with quorvandel-prep --per-tool.")
                                      .arg(MaxDrills));
        return std::nullopt;
    }
    const int chosen =
        dialogs.choose(tooMany + QStringLiteral("\nLoad the holes of one drill size:"), offered,
                       QStringLiteral("Cancel"));
    if (chosen < 0 || chosen >= int(fitting.size())) {
        cancelled = true;
        return std::nullopt;
    }
    return jobSizeOf(fitting[std::size_t(chosen)]);
}

// The parts of `format` the file left open, for reading it again as the
// operator chose: what the file states stays as the file states it.
prep::ReadOptions asChosen(const prep::DrillReading& r, const prep::NumberFormat& format) {
    const auto open = [](const prep::Evidence& e) {
        return e.kind == prep::Evidence::None || e.kind == prep::Evidence::Guess;
    };
    prep::ReadOptions read;
    if (open(r.unitsFrom)) read.units = format.units;
    if (open(r.zerosFrom)) read.zeros = format.zeros;
    if (open(r.digitsFrom)) read.digits = format.digits;
    return read;
}

// The reading the operator chose among those weighed; nothing when he
// cancelled. `load` becomes the file read that way.
std::optional<QString> chooseReading(prep::DrillLoad& load, const QString& fileName,
                                     const QByteArray& bytes, Dialogs& dialogs) {
    const std::vector<ReadingOffer> offers = readingOffers(load);
    QStringList texts;
    for (const ReadingOffer& o : offers) texts << o.text;
    const int i = dialogs.choose(readingChoiceText(load, shownFileName(fileName)), texts,
                                 QStringLiteral("Cancel"));
    if (i < 0 || i >= int(offers.size())) return std::nullopt;
    const ReadingOffer& chosen = offers[std::size_t(i)];
    if (!chosen.taken) load = loadWithLibrary(fileName, bytes, asChosen(load.reading, chosen.format));
    return chosen.name;
}

QString holeSizesText(const prep::Candidate& c) {
    if (c.smallestHole <= 0) return QStringLiteral("no hole sizes");
    const QString small = formatFixed(Real(c.smallestHole), 2);
    const QString large = formatFixed(Real(c.largestHole), 2);
    if (small == large) return QStringLiteral("holes ") + small + QStringLiteral(" mm");
    return QStringLiteral("holes ") + small + QStringLiteral(" to ") + large + QStringLiteral(" mm");
}

}  // namespace

bool readingToChoose(const prep::DrillLoad& load) {
    // Guessed, or no reading fits well enough to take unasked (undecided):
    // the library offers the likeliest reading's holes either way.
    return load.needsConfirmation() && !load.reading.weighed.empty();
}

std::vector<ReadingOffer> readingOffers(const prep::DrillLoad& load) {
    const std::vector<prep::Candidate>& weighed = load.reading.weighed;
    std::vector<std::size_t> order(weighed.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&weighed](std::size_t a, std::size_t b) {
        return weighed[a].penalty < weighed[b].penalty;
    });
    std::vector<ReadingOffer> offers;
    for (const std::size_t i : order) {
        const prep::Candidate& c = weighed[i];
        ReadingOffer o;
        o.format = c.format;
        o.name = fromStd(prep::formatName(c.format));
        o.text = o.name + QStringLiteral(": board ") + formatFixed(Real(c.width), 1) +
                 QStringLiteral(" x ") + formatFixed(Real(c.height), 1) + QStringLiteral(" mm, ") +
                 holeSizesText(c);
        o.taken = load.needsConfirmation() && int(i) == load.reading.chosenIndex;
        // Two readings the operator cannot tell apart are one choice: the
        // likelier stays.
        const bool seen = std::any_of(offers.begin(), offers.end(),
                                      [&o](const ReadingOffer& x) { return x.text == o.text; });
        if (!seen) offers.push_back(o);
    }
    return offers;
}

QString readingChoiceText(const prep::DrillLoad& load, const QString& shownName) {
    QString why = shownName + QStringLiteral(" does not say how its numbers are written");
    const std::size_t holes = load.holes.size();
    if (load.undecided)
        why += QStringLiteral(", and no reading fits well enough to take it unasked.");
    else if (!load.reading.doubt.empty())
        why += holes == 1 ? QStringLiteral(", and its one hole says too little to tell the "
                                           "readings apart.")
                          : QStringLiteral(", and its %1 holes say too little to tell the "
                                           "readings apart.")
                                .arg(holes);
    else
        why += QLatin1Char('.');
    return why + QStringLiteral("\n\nThe readings weighed, likeliest first: choose the one that "
                                "gives the board's size.");
}

std::optional<LoadedBoard> readWithLibrary(const QString& fileName, const QByteArray& bytes,
                                           Dialogs& dialogs, bool* cancelled) {
    bool ignored = false;
    bool& operatorCancelled = cancelled ? *cancelled : ignored;
    operatorCancelled = false;
    prep::DrillLoad load = loadWithLibrary(fileName, bytes);
    // Nothing is loaded until the reading is sure or chosen.
    std::optional<QString> chosen;
    if (readingToChoose(load)) {
        chosen = chooseReading(load, fileName, bytes, dialogs);
        if (!chosen) {
            operatorCancelled = true;
            return std::nullopt;
        }
    }
    if (load.verdict == prep::LoadVerdict::Refused) {
        dialogs.message(fromStd(load.refusal));
        return std::nullopt;
    }
    LoadedBoard board = LoadedBoard::named(fileName);
    std::optional<Real> onlySize;
    if (load.holes.size() > std::size_t(MaxDrills)) {
        onlySize = chooseOneSize(load, board.shownName, dialogs, operatorCancelled);
        if (!onlySize) return std::nullopt;
    }
    fillDrillTable(load, onlySize, board);
    board.log << cadLogLines(load);
    if (chosen) board.log << QStringLiteral("Reading confirmed: ") + *chosen;
    if (onlySize) {
        board.log
            << QStringLiteral("Only the holes of ") + drillSizeText(*onlySize) +
                   QStringLiteral(" loaded: %1 of %2").arg(board.count).arg(load.holes.size());
        // The holes of one size only are a board of their own to the record.
        board.recordSize = drillSizeText(*onlySize).mid(1);
        for (const prep::LoadedHole& h : load.holes) board.allHoles.push_back({Real(h.x), Real(h.y)});
    }
    board.logCount();
    return board;
}

void fillDrillTable(const prep::DrillLoad& load, std::optional<Real> onlySize, LoadedBoard& board) {
    for (const prep::LoadedHole& h : load.holes) {
        const Real size = sizeOf(h);
        if (onlySize && !inJobOfSize(size, *onlySize)) continue;
        if (!board.add({Real(h.x), Real(h.y)}, size)) break;
    }
}

std::vector<DrillSizeGroup> cadSizeGroups(const prep::DrillLoad& load) {
    std::vector<Real> diameters;
    diameters.reserve(load.holes.size());
    for (const prep::LoadedHole& h : load.holes) diameters.push_back(sizeOf(h));
    return drillSizeGroups(diameters);
}

QStringList cadLogLines(const prep::DrillLoad& load) {
    // "  Units        inch, from ..." -> "Units: inch, from ..."; the columns
    // of the tool's report do not fit the narrow log.
    static const QRegularExpression column(QStringLiteral("^(\\S+(?: \\S+)?)\\s{2,}(.*)$"));
    static const QRegularExpression blanks(QStringLiteral("\\s{2,}"));
    // A reading the operator chose is read again with its parts given, as
    // the command line gives them: the log says who gave them.
    static const QRegularExpression given(QStringLiteral("as given \\(--(units|zeros|digits)\\)"));
    QStringList out;
    for (std::size_t i = 1; i < load.summary.size(); ++i) {
        QString line = fromStd(load.summary[i]).trimmed();
        if (line.isEmpty()) continue;
        const QRegularExpressionMatch m = column.match(line);
        if (m.hasMatch()) line = m.captured(1) + QStringLiteral(": ") + m.captured(2);
        line.replace(given, QStringLiteral("chosen by the operator"));
        out << line.replace(blanks, QStringLiteral(" "));
    }
    return out;
}

}  // namespace qv
