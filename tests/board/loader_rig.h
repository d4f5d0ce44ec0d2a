#pragma once
// The board loader without a window: a folder of its own for the drill files
// and the job records, dialogs that answer and record, and every board the
// loader showed, with what the operator had been asked by then.

#include <QFile>
#include <QTemporaryDir>
#include <ostream>
#include <vector>

#include "board/board_loader.h"
#include "support/fakes.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (const QString& s : l) *os << " \"" << s.toStdString() << "\"";
    *os << " }";
}

namespace qv::test {

struct LoaderRig {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    // Each board shown, and how many boxes the operator had seen when it was.
    std::vector<LoadedBoard> shown;
    std::vector<int> boxesBeforeShow;

    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    int boxes() const {
        return int(dialogs.messages.size() + dialogs.questions.size() + dialogs.choices.size());
    }
    BoardLoader loader() {
        return BoardLoader(dialogs, dir.path(), [this](const LoadedBoard& b) {
            shown.push_back(b);
            boxesBeforeShow.push_back(boxes());
        });
    }
    // Loads the file `path` as FILE does.
    BoardLoad loadPath(const QString& p) { return loader().load(p); }
    // Writes `bytes` as `name` in the folder and loads it.
    BoardLoad load(const QByteArray& bytes, const QString& name = "board.drl") {
        write(name, bytes);
        return loadPath(path(name));
    }
    // The board shown last.
    const LoadedBoard& board() const { return shown.back(); }
};

}  // namespace qv::test
