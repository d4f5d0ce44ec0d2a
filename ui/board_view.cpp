// The board view: markers, the hover ring and the board clicks.
#include "ui/unit2.h"

namespace qv {

void TForm1::MarkDrillPoint(int, TColor, Real, Real) {}
void TForm1::ShowDrillpoints() {}
void TForm1::ClearBoard() { Platine->clear(clOlive); }
void TForm1::PlatinePaint() {}
void TForm1::PlatineMouseMove(int, int) {}
void TForm1::PlatineMouseDown(Qt::MouseButton) {}
void TForm1::PlatineMouseUp(Qt::MouseButton) {}
void TForm1::PlatineMouseLeave() {}

}  // namespace qv
