// FILE's board on the window: the loader (board/board_loader.h) opens and
// reads the drill file, asks the operator and reads the board's job record;
// the window shows what it gives.
#include <QDir>

#include "board/board_loader.h"
#include "core/drill_line.h"
#include "form/unit2.h"

namespace qv {

void TForm1::LoadFile(const QString& fileName) {
    ShowNoBoard();
    ShowBoardLoad(BoardLoader(dialogs, QDir::currentPath(), BoardShow()).load(fileName));
}

bool TForm1::LoadCadFile(const QString& fileName, const QByteArray& bytes) {
    ShowNoBoard();
    BoardLoader loader(dialogs, QDir::currentPath(), BoardShow());
    return ShowBoardLoad(loader.loadWithLibrary(fileName, bytes));
}

void TForm1::AnalyzeGCode(const QString& line) {
    // One line into the window's table by the plain reader's rule.
    if (isDrillLine(line) &&
        addHole(drillLinePoint(line), DrillPoints, DrillFlags, DrillCount, GraphScale))
        liNEXTDRILL->addItem(QString::number(DrillCount));
}

void TForm1::ShowNoBoard() {
    // A fresh window for the new board, even when the file then fails to open.
    clearBoardState(*this);
    ClearLog();
    lbLOGO->setText(QString());
    lbSizeerr->setText(QString());
    lbAngleErr->setText(QString());
    shSizeWarning->setBrushColor(clSilver);
    shSizeWarning->setPenColor(clSilver);
    ClearBoard();
    Platine->requestRepaint();
    liNEXTDRILL->clear();
    ShowDrillSizeChoice();
    // The record of the board before is closed: nothing more belongs to it.
    CloseJobRecord();
}

std::function<void(const LoadedBoard&)> TForm1::BoardShow() {
    return [this](const LoadedBoard& board) { ShowLoadedFile(board); };
}

void TForm1::ShowLoadedFile(const LoadedBoard& board) {
    takeBoard(*this, board);
    ShowStatus1(clWhite, clBlue, board.shownName);
    if (CNCConnected)
        ShowStatus2(clWhite, clBlue, "Connected to " + connection_->device() + ":");
    else
        ShowStatus2(clWhite, clRed, QStringLiteral("CNC NOT CONNECTED!"));
    // The log takes its height before it fills, so that its last lines show.
    ShowDrillSizeChoice();
    for (const QString& line : board.log) AddLog(line);
    QStringList entries;
    entries.reserve(board.count);
    for (int k = 1; k <= board.count; ++k) entries << QString::number(k);
    liNEXTDRILL->addItems(entries);
    liNEXTDRILL->setEnabled(true);
    ShowDrillpoints();
}

}  // namespace qv
