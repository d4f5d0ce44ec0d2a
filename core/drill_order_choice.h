#pragma once
// Whether the holes are drilled in the shortest order or in the file's, kept
// across restarts in a small file of its own in the working folder, beside
// the job records: the settings file keeps only what it always held.

#include <QString>

namespace qv {

inline constexpr const char* kDrillOrderFileName = "QUORVANDEL-ORDER.TXT";

// True when `workFolder` keeps the shortest order; the file's order (false)
// when it keeps nothing, or anything else, or cannot be read.
bool readShortestOrderChosen(const QString& workFolder);

// Keeps the choice in `workFolder`: an empty text, or why it could not.
QString writeShortestOrderChosen(const QString& workFolder, bool shortest);

}  // namespace qv
