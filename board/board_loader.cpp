#include "board/board_loader.h"

#include <QFile>
#include <QFileInfo>

#include "board/board_origin.h"
#include "board/cad_reading.h"
#include "board/plain_reading.h"
#include "board/plain_sizes.h"
#include "core/drill_file_kind.h"
#include "core/regular_file.h"
#include "core/text.h"

namespace qv {

BoardLoader::BoardLoader(Dialogs& dialogs, QString recordFolder, Show show)
    : dialogs_(dialogs), recordFolder_(std::move(recordFolder)), show_(std::move(show)) {}

BoardLoad BoardLoader::load(const QString& fileName) {
    QFile file;
    QString error;
    if (!openRegularFile(fileName, file, &error)) {
        dialogs_.message(error);
        return {};
    }
    // The whole file, read once.
    QByteArray bytes;
    QString readError;
    const bool whole = readDrillFileBytes(file, bytes, &readError);
    file.close();
    // Which reader takes the file: the plain reader wherever it reads the
    // file right.
    if (readsAsPlainMillimetres(bytes)) {
        LoadedBoard board = LoadedBoard::named(fileName);
        // The holes read before a failure or the table's end are kept and
        // shown; the operator is told how far the read got.
        const bool fits = readPlainHoles(bytes, board);
        if (!whole)
            board.problem = "Read error in " + board.shownName + ": " + readError + " - " +
                            QString::number(board.count) + " holes loaded.";
        else if (!fits)
            board.problem = "Only the first " + QString::number(MaxDrills) + " holes were loaded.";
        else {
            // The sizes of the file's tools, where the library's reading
            // finds the same holes.
            const QString noSizes = addLibrarySizes(fileName, bytes, board);
            if (!noSizes.isEmpty()) board.log << noSizes;
        }
        return finish(std::move(board), bytes);
    }
    // Inch, zeros left out, a stated format: the drill-file library reads it,
    // and only a whole file (a part may read otherwise).
    if (!whole) {
        dialogs_.message("Read error in " + shownFileName(fileName) + ": " + readError);
        return {};
    }
    return loadWithLibrary(fileName, bytes);
}

BoardLoad BoardLoader::loadWithLibrary(const QString& fileName, const QByteArray& bytes) {
    bool cancelled = false;
    std::optional<LoadedBoard> board = readWithLibrary(fileName, bytes, dialogs_, &cancelled);
    if (!board) {
        BoardLoad none;
        none.cancelled = cancelled;
        return none;
    }
    return finish(std::move(*board), bytes);
}

BoardLoad BoardLoader::finish(LoadedBoard board, const QByteArray& bytes) {
    BoardLoad load;
    if (!board.problem.isEmpty())
        board.log << board.problem;
    else
        load.record = openRecord(board, bytes);
    if (!place(board, load.record.get())) {
        // Cancel: nothing is shown, the window stays as it was.
        BoardLoad none;
        none.cancelled = true;
        return none;
    }
    if (load.record) board.log << load.record->summary().messages;
    load.loaded = true;
    show_(board);
    if (!board.problem.isEmpty())
        dialogs_.message(board.problem);
    else if (load.record)
        resume(load, board);
    return load;
}

bool BoardLoader::place(LoadedBoard& board, JobRecord* record) {
    // A board the operator may continue lies where its record says its
    // holes were drilled, unasked: any other place would put the rest of the
    // holes off those already drilled.
    const bool recorded = record && record->summary().worthAsking();
    std::optional<BoardPlacement> placement;
    if (recorded) {
        if (boardToPlace(board) || record->summary().placement.moves())
            placement = record->summary().placement;
    } else if (boardToPlace(board)) {
        placement = askPlacement(board, dialogs_);
        if (!placement) return false;
    }
    if (!placement) return true;
    placeBoard(board, holesOf(board), *placement);
    if (recorded) board.log << QStringLiteral("Board placed as its job record keeps it");
    if (record) record->setPlacement(*placement);
    return true;
}

std::unique_ptr<JobRecord> BoardLoader::openRecord(const LoadedBoard& board,
                                                   const QByteArray& bytes) const {
    if (board.count <= 0) return nullptr;
    // The record knows the board by the file's holes, as the file has them.
    JobBoard jobBoard = JobBoard::of(bytes, QFileInfo(board.fileName).fileName(),
                                     board.recordSize, board.points, board.count);
    jobBoard.placedBy = board.allHoles;
    auto record = std::make_unique<JobRecord>(recordFolder_, std::move(jobBoard));
    record->load();
    return record;
}

void BoardLoader::resume(BoardLoad& load, const LoadedBoard& board) {
    if (!load.record->summary().worthAsking()) return;
    // The question is there to continue: Enter continues. "No" (or Escape)
    // starts the board afresh and would drill again every hole already done.
    if (!dialogs_.question(resumeQuestion(load.record->summary()), QStringLiteral("&Yes"),
                           QStringLiteral("&No"), Dialogs::Default::Yes)) {
        const QString error = load.record->setAside();
        if (!error.isEmpty()) load.log << QStringLiteral("Job record not put aside: ") + error;
        return;
    }
    load.record->accept();
    const JobRecordSummary& s = load.record->summary();
    load.continued = true;
    load.flags = board.flags;
    for (int k = 1; k <= board.count; ++k) {
        std::int32_t& f = load.flags[std::size_t(k)];
        f &= ~(dfDrilled | dfIgnored);
        if (s.drilled.count(k)) f |= dfDrilled;
        if (s.ignored.count(k)) f |= dfIgnored;
    }
    load.nextDrill = s.nextDrill;
    load.log << QStringLiteral("Continuing the board: ") +
                    progressText(int(s.drilled.size()), s.total) + QStringLiteral(", next hole ") +
                    QString::number(s.nextDrill);
}

}  // namespace qv
