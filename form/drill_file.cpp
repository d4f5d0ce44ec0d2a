// Reading an Excellon drill file into the drill table.
#include <QBuffer>
#include <QFile>

#include "core/drill_file_kind.h"
#include "core/drill_line.h"
#include "core/line_reader.h"
#include "core/regular_file.h"
#include "core/text.h"
#include "form/unit2.h"

namespace qv {

void TForm1::LoadFile(const QString& fileName) {
    // A fresh window for the new board, even when the file then fails to open;
    // the next drill goes with the emptied table (1 <= NextDrill <= DrillCount + 1).
    DrillCount = 0;
    NextDrill = 1;
    HoverDrill = 0;
    ClearLog();
    GraphScale = 12;
    lbLOGO->setText(QString());
    lbSizeerr->setText(QString());
    lbAngleErr->setText(QString());
    shSizeWarning->setBrushColor(clSilver);
    shSizeWarning->setPenColor(clSilver);
    ClearBoard();
    Platine->requestRepaint();
    liNEXTDRILL->clear();
    DrillSizes.fill(0);
    JobDrillSize = 0;
    ShowDrillSizeChoice();
    // The record of the board before is closed: nothing more belongs to it.
    CloseJobRecord();

    QFile file;
    QString error;
    if (!openRegularFile(fileName, file, &error)) {
        // The previous file name and status lines stay: RUN still refuses a
        // job on an empty table, and the operator sees why in the box.
        dialogs.message(error);
        return;
    }
    // The whole file, read once.
    QByteArray bytes;
    QString readError;
    const bool readWhole = readDrillFileBytes(file, bytes, &readError);
    file.close();
    if (!readsAsPlainMillimetres(bytes)) {
        // Inch, zeros left out, a stated format: the drill-file library reads
        // it, and only a whole file (a part may read otherwise).
        if (readWhole)
            LoadCadFile(fileName, bytes);
        else
            dialogs.message("Read error in " + shownFileName(fileName) + ": " + readError);
        return;
    }
    ShowLoadedFile(fileName);
    const QString shown = shownFileName(fileName);

    // Line by line: the read ends where the table does.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer);
    QString line;
    bool tableFull = false;
    while (reader.next(line)) {
        // The table holds MaxDrills holes; a further hole line ends the read
        // rather than overwriting memory or silently dropping holes unseen.
        if (isDrillLine(line) && DrillCount >= MaxDrills) {
            tableFull = true;
            break;
        }
        AnalyzeGCode(line);
    }

    AddLog(QString::number(DrillCount) + " Drills found");
    liNEXTDRILL->setEnabled(true);
    NextDrill = 1;
    ShowDrillpoints();
    AddLog("PCB-Graphics: " + QString::number(GraphScale * 10) + "dpi");

    // The operator is told last, when the table, the list and the board are
    // complete: the message box runs its own event loop.
    QString problem;
    if (!readWhole)
        problem = "Read error in " + shown + ": " + readError + " - " +
                  QString::number(DrillCount) + " holes loaded.";
    else if (tableFull)
        problem = "Only the first " + QString::number(MaxDrills) + " holes were loaded.";
    if (!problem.isEmpty()) {
        AddLog(problem);
        dialogs.message(problem);
        return;
    }
    // A board read whole: what its record says, and whether to continue it.
    OpenJobRecord(bytes);
}

void TForm1::ShowLoadedFile(const QString& fileName) {
    DrillFileName = fileName;
    const QString shown = shownFileName(fileName);
    ShowStatus1(clWhite, clBlue, shown);
    if (CNCConnected)
        ShowStatus2(clWhite, clBlue, "Connected to " + connection_->device() + ":");
    else
        ShowStatus2(clWhite, clRed, QStringLiteral("CNC NOT CONNECTED!"));
    AddLog("File: " + shown);
}

void TForm1::AnalyzeGCode(const QString& line) {
    if (!isDrillLine(line)) return;
    if (DrillCount >= MaxDrills) return;  // never past the end of the table
    const int k = ++DrillCount;
    const TDrillPoint p = drillLinePoint(line);
    DrillPoints[k] = p;
    if (beyondSmallBoard(p)) GraphScale = 8;
    DrillFlags[k] = 0;
    if (p.X == 0 && p.Y == 0) DrillFlags[k] |= dfOrigin;
    liNEXTDRILL->addItem(QString::number(k));
}

}  // namespace qv
