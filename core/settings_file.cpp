// The settings file QUORVANDEL.SET.
#include "ui/unit2.h"

namespace qv {

void TForm1::LoadSettings() {}
bool TForm1::SaveSettings() { return true; }

}  // namespace qv
