#include "core/drill_order_choice.h"

#include "core/work_file.h"

namespace qv {

namespace {

// The one word the file holds for the shortest order.
constexpr char kShortest[] = "shortest";
// More than the word and its line end is no file we wrote.
constexpr qint64 kLongest = 64;

}  // namespace

bool readShortestOrderChosen(const QString& workFolder) {
    return readWorkFile(workFolder, kDrillOrderFileName, kLongest).trimmed() == kShortest;
}

QString writeShortestOrderChosen(const QString& workFolder, bool shortest) {
    return writeWorkFile(workFolder, kDrillOrderFileName,
                         QByteArray(shortest ? kShortest : "file") + '\n');
}

}  // namespace qv
