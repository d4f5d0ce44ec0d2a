// Drill files of other CAD programs: read by the drill-file library, the
// reading confirmed by the operator where it was guessed, the holes put into
// the drill table with their sizes.
#include "form/cad_file.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "core/drill_line.h"
#include "core/text.h"
#include "form/unit2.h"
#include "prep/source.h"

namespace qv {

namespace {

Real sizeOf(const prep::LoadedHole& h) {
    return h.diameter > 0 ? Real(h.diameter) : Real(0);
}

QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

CadTable fillDrillTable(const prep::DrillLoad& load, std::optional<Real> onlySize,
                        DrillTable& points, DrillSizeTable& sizes, DrillFlagTable& flags) {
    CadTable t;
    for (const prep::LoadedHole& h : load.holes) {
        if (t.count >= MaxDrills) break;
        const Real size = sizeOf(h);
        if (onlySize && !inJobOfSize(size, *onlySize)) continue;
        const std::size_t k = std::size_t(++t.count);
        points[k] = {Real(h.x), Real(h.y)};
        sizes[k] = size;
        flags[k] = points[k].X == 0 && points[k].Y == 0 ? dfOrigin : 0;
        if (beyondSmallBoard(points[k])) t.graphScale = 8;
    }
    return t;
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

bool TForm1::LoadCadFile(const QString& fileName, const QByteArray& bytes) {
    const QString shown = shownFileName(fileName);
    prep::LoadOptions options;
    // Allegro states its format in nc_param.txt beside the drill file.
    options.read.sideParams = prep::sideParamsBeside(QFile::encodeName(fileName).toStdString());
    const prep::DrillLoad load =
        prep::loadDrillText(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                            shown.toStdString(), options);
    // Nothing is loaded until the reading is sure or confirmed: a refusal or
    // a cancel leaves the window as a file that failed to open does.
    if (load.verdict == prep::LoadVerdict::Refused) {
        dialogs.message(fromStd(load.refusal));
        return false;
    }
    if (load.needsConfirmation() &&
        !dialogs.question(cadQuestionText(load), QStringLiteral("Use it"), QStringLiteral("Cancel"),
                          Dialogs::Default::No))
        return false;

    // More holes than the table holds: rather than cut the board off
    // somewhere, one drill size whose holes fit is loaded.
    std::optional<Real> onlySize;
    if (load.holes.size() > std::size_t(MaxDrills)) {
        std::vector<DrillSizeGroup> fitting;
        QStringList offered;
        for (const DrillSizeGroup& g : cadSizeGroups(load))
            if (g.holes <= MaxDrills) {
                fitting.push_back(g);
                offered << drillSizeChoiceText(g);
            }
        const QString tooMany = shown + QStringLiteral(" has %1 holes, more than the %2 the "
                                                       "drill table holds.")
                                            .arg(load.holes.size())
                                            .arg(MaxDrills);
        if (fitting.empty()) {
            dialogs.message(tooMany + QStringLiteral(
                                          "\nNo drill size has %1 holes or fewer: split the file "
                                          "with quorvandel-prep --per-tool.")
                                          .arg(MaxDrills));
            return false;
        }
        const int chosen = dialogs.choose(
            tooMany + QStringLiteral("\nLoad the holes of one drill size:"), offered,
            QStringLiteral("Cancel"));
        if (chosen < 0 || chosen >= int(fitting.size())) return false;
        onlySize = jobSizeOf(fitting[std::size_t(chosen)]);
    }

    ShowLoadedFile(fileName);
    const CadTable table = fillDrillTable(load, onlySize, DrillPoints, DrillSizes, DrillFlags);
    DrillCount = table.count;
    GraphScale = table.graphScale;
    // The log takes its height before it fills, so that its last lines show.
    ShowDrillSizeChoice();
    for (const QString& line : cadLogLines(load)) AddLog(line);
    if (load.needsConfirmation() && load.chosen)
        AddLog(QStringLiteral("Reading confirmed: ") + fromStd(load.chosen->name));
    QStringList entries;
    entries.reserve(table.count);
    for (int k = 1; k <= table.count; ++k) entries << QString::number(k);
    liNEXTDRILL->addItems(entries);
    if (onlySize)
        AddLog(QStringLiteral("Only the holes of ") + drillSizeText(*onlySize) +
               QStringLiteral(" loaded: %1 of %2").arg(table.count).arg(load.holes.size()));
    AddLog(QString::number(DrillCount) + " Drills found");
    liNEXTDRILL->setEnabled(true);
    NextDrill = 1;
    ShowDrillpoints();
    AddLog("PCB-Graphics: " + QString::number(GraphScale * 10) + "dpi");
    // The holes of one size only are a board of their own to the record.
    OpenJobRecord(bytes, onlySize ? drillSizeText(*onlySize).mid(1) : QString());
    return true;
}

}  // namespace qv
