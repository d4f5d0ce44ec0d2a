#include "board/cad_reading.h"

#include <QFile>
#include <QRegularExpression>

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

prep::DrillLoad loadWithLibrary(const QString& fileName, const QByteArray& bytes) {
    prep::LoadOptions options;
    // Allegro states its format in nc_param.txt beside the drill file.
    options.read.sideParams = prep::sideParamsBeside(QFile::encodeName(fileName).toStdString());
    // Decimal numbers are inch only where the file says so.
    options.read.decimalMeansMm = true;
    return prep::loadDrillText(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                               shownFileName(fileName).toStdString(), options);
}

// More holes than the table holds: rather than cut the board off somewhere,
// the operator chooses one drill size whose holes fit. Nothing when none
// fits (he is told so) or he cancels.
std::optional<Real> chooseOneSize(const prep::DrillLoad& load, const QString& shown,
                                  Dialogs& dialogs) {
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
    if (chosen < 0 || chosen >= int(fitting.size())) return std::nullopt;
    return jobSizeOf(fitting[std::size_t(chosen)]);
}

}  // namespace

std::optional<LoadedBoard> readWithLibrary(const QString& fileName, const QByteArray& bytes,
                                           Dialogs& dialogs) {
    const prep::DrillLoad load = loadWithLibrary(fileName, bytes);
    // Nothing is loaded until the reading is sure or confirmed.
    if (load.verdict == prep::LoadVerdict::Refused) {
        dialogs.message(fromStd(load.refusal));
        return std::nullopt;
    }
    if (load.needsConfirmation() &&
        !dialogs.question(cadQuestionText(load), QStringLiteral("Use it"), QStringLiteral("Cancel"),
                          Dialogs::Default::No))
        return std::nullopt;
    LoadedBoard board = LoadedBoard::named(fileName);
    std::optional<Real> onlySize;
    if (load.holes.size() > std::size_t(MaxDrills)) {
        onlySize = chooseOneSize(load, board.shownName, dialogs);
        if (!onlySize) return std::nullopt;
    }
    fillDrillTable(load, onlySize, board);
    board.log << cadLogLines(load);
    if (load.needsConfirmation() && load.chosen)
        board.log << QStringLiteral("Reading confirmed: ") + fromStd(load.chosen->name);
    if (onlySize) {
        board.log
            << QStringLiteral("Only the holes of ") + drillSizeText(*onlySize) +
                   QStringLiteral(" loaded: %1 of %2").arg(board.count).arg(load.holes.size());
        // The holes of one size only are a board of their own to the record.
        board.recordSize = drillSizeText(*onlySize).mid(1);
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
    QStringList out;
    for (std::size_t i = 1; i < load.summary.size(); ++i) {
        QString line = fromStd(load.summary[i]).trimmed();
        if (line.isEmpty()) continue;
        const QRegularExpressionMatch m = column.match(line);
        if (m.hasMatch()) line = m.captured(1) + QStringLiteral(": ") + m.captured(2);
        out << line.replace(blanks, QStringLiteral(" "));
    }
    return out;
}

QString cadQuestionText(const prep::DrillLoad& load) {
    QString text = fromStd(load.question);
    if (load.chosen) text += QStringLiteral("\n\nRead as ") + fromStd(load.chosen->text);
    if (load.runnerUp) text += QStringLiteral("\nor else as ") + fromStd(load.runnerUp->text);
    text += QStringLiteral("\n\nUse it only when the board has that size.");
    return text;
}

}  // namespace qv
