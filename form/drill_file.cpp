// FILE's board on the window: the loader (board/board_loader.h) opens and
// reads the drill file, asks the operator and reads the board's job record;
// the window shows what it gives.
#include <QDir>
#include <QPalette>

#include "board/board_loader.h"
#include "core/drill_line.h"
#include "form/unit2.h"

namespace qv {

namespace {

// The operator's boxes during one load. The window is emptied for the new
// board only once the load comes to something: the board is shown, or the
// operator is told why nothing will be (the file cannot be opened, the
// library refuses it), and then before the message, as a failed load always
// left it. A question he cancels leaves the window, the board before
// included, exactly as it was.
class EmptyingDialogs : public Dialogs {
  public:
    EmptyingDialogs(Dialogs& dialogs, std::function<void()> empty)
        : dialogs_(dialogs), empty_(std::move(empty)) {}
    void emptyOnce() {
        if (emptied_) return;
        emptied_ = true;
        empty_();
    }
    void message(const QString& text) override {
        emptyOnce();
        dialogs_.message(text);
    }
    bool question(const QString& text, const QString& yes, const QString& no,
                  Default preferred) override {
        return dialogs_.question(text, yes, no, preferred);
    }
    int choose(const QString& text, const QStringList& options, const QString& cancel) override {
        return dialogs_.choose(text, options, cancel);
    }
    Chosen chooseWithCheck(const CheckedChoice& choice) override {
        return dialogs_.chooseWithCheck(choice);
    }
    QString openFile(const QString& filter, const QString& folder) override {
        return dialogs_.openFile(filter, folder);
    }

  private:
    Dialogs& dialogs_;
    std::function<void()> empty_;
    bool emptied_ = false;
};

}  // namespace

void TForm1::LoadFile(const QString& fileName) {
    LoadBoard([&fileName](BoardLoader& loader) { return loader.load(fileName); });
}

bool TForm1::LoadCadFile(const QString& fileName, const QByteArray& bytes) {
    return LoadBoard(
        [&](BoardLoader& loader) { return loader.loadWithLibrary(fileName, bytes); });
}

bool TForm1::LoadBoard(const std::function<BoardLoad(BoardLoader&)>& read) {
    EmptyingDialogs asking(dialogs, [this] { ShowNoBoard(); });
    BoardLoader loader(asking, QDir::currentPath(), [this, &asking](const LoadedBoard& board) {
        asking.emptyOnce();
        ShowLoadedFile(board);
    });
    BoardLoad load = read(loader);
    if (load.cancelled) return false;
    asking.emptyOnce();
    return ShowBoardLoad(std::move(load));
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
    // The coordinates of no hole: those shown belonged to the board before.
    lbXPosition->setText(QStringLiteral("X:----.---"));
    lbYPosition->setText(QStringLiteral("Y:----.---"));
    for (QLabel* l : {lbXPosition, lbYPosition}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, toQColor(clGray));
        l->setPalette(pal);
    }
    shSizeWarning->setBrushColor(clSilver);
    shSizeWarning->setPenColor(clSilver);
    ClearBoard();
    Platine->requestRepaint();
    liNEXTDRILL->clear();
    DrillSequence.clear();
    ShowDrillSizeChoice();
    // The record of the board before is closed: nothing more belongs to it.
    CloseJobRecord();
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
    ShowDrillOrder();
    QStringList entries;
    entries.reserve(board.count);
    for (int k = 1; k <= board.count; ++k) entries << QString::number(k);
    liNEXTDRILL->addItems(entries);
    liNEXTDRILL->setEnabled(true);
    ShowDrillpoints();
}

}  // namespace qv
