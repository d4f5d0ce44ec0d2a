#pragma once
// Loading a board, without the window: the drill file opened by the one
// regular-file rule (core/regular_file.h), read by the reader that reads it
// right, the operator asked what only he can answer (a guessed number format,
// one drill size of a file beyond the table, where a board that lies off the
// machine is to lie (board/board_origin.h), whether to continue a board half
// drilled), and the board's job record read and continued or put aside.
// The window shows what a load gives (form/drill_file.cpp).
//
// Which reader takes a file: the plain reader (board/plain_reading.h) when
// it reads the file right (readsAsPlainMillimetres, core/drill_file_kind.h:
// decimal millimetres, the program's own files, KiCad's default), else the
// drill-file library (board/cad_reading.h), and that one only for a file
// read whole. The plain reader's holes take the sizes of the file's tools
// where the library finds the same holes (board/plain_sizes.h).
//
// Where resume happens: BoardLoader::resume below, once the board is shown.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "board/loaded_board.h"
#include "core/job_record.h"
#include "ui/platform.h"

namespace qv {

// What came of a load.
struct BoardLoad {
    // A board was read and shown. False: nothing was loaded (the file could
    // not be opened or read, the library refused it, the operator cancelled),
    // and the operator has been told why where he did not cancel himself.
    bool loaded = false;
    // The operator cancelled a question asked before the board was shown
    // (the reading, the one drill size): nothing was shown, and the window
    // stays exactly as it was, the board before included.
    bool cancelled = false;
    // The board's job record; none without holes or when the read fell short.
    std::unique_ptr<JobRecord> record;
    // The operator continues the board: `flags` (dfDrilled and dfIgnored as
    // the record has them) and `nextDrill` replace the board's.
    bool continued = false;
    DrillFlagTable flags{};
    int nextDrill = 1;
    // After the question: "Continuing the board: 2/5 drilled, next hole 3",
    // or why the record could not be put aside.
    QStringList log;
};

class BoardLoader {
  public:
    // Shows the board read, whole, before the operator is told what the read
    // fell short of or asked whether to continue it: he answers looking at it.
    using Show = std::function<void(const LoadedBoard&)>;

    // Job records are kept in `recordFolder` (the working folder).
    BoardLoader(Dialogs& dialogs, QString recordFolder, Show show);

    // The drill file `fileName`.
    BoardLoad load(const QString& fileName);
    // The whole of a drill file already read, by the drill-file library.
    BoardLoad loadWithLibrary(const QString& fileName, const QByteArray& bytes);

  private:
    BoardLoad finish(LoadedBoard board, const QByteArray& bytes);
    std::unique_ptr<JobRecord> openRecord(const LoadedBoard& board, const QByteArray& bytes) const;
    // Where the board lies (board/board_origin.h): as its record has it, or
    // as the operator chooses when it lies off the machine. False: he
    // cancelled.
    bool place(LoadedBoard& board, JobRecord* record);
    void resume(BoardLoad& load, const LoadedBoard& board);

    Dialogs& dialogs_;
    QString recordFolder_;
    Show show_;
};

}  // namespace qv
