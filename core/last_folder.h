#pragma once
// The folder of the last drill file chosen with FILE, kept across restarts
// in a small file of its own in the working folder, beside the job records:
// the settings file keeps only what it always held. The demo's launcher
// writes it once, naming the demo folder with its example boards.

#include <QString>

namespace qv {

inline constexpr const char* kLastFolderFileName = "QUORVANDEL-FOLDER.TXT";

// The folder kept in `workFolder`; empty when none is kept or it cannot be
// read.
QString readLastFolder(const QString& workFolder);

// Keeps `folder` in `workFolder`: an empty text, or why it could not.
QString writeLastFolder(const QString& workFolder, const QString& folder);

}  // namespace qv
