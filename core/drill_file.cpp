// Reading an Excellon drill file into the drill table.
#include "ui/unit2.h"

namespace qv {

void TForm1::LoadFile(const QString&) {}
void TForm1::AnalyzeGCode(const QString&) {}

}  // namespace qv
