// The drill list and its coordinate labels.
#include "ui/unit2.h"

namespace qv {

void TForm1::liNEXTDRILLSelectionChange() {}
void TForm1::liNEXTDRILLClick() {}
void TForm1::liNEXTDRILLMouseDown(Qt::MouseButton) {}
void TForm1::liNEXTDRILLKeyPress(QChar) {}

}  // namespace qv
