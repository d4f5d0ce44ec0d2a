// Connecting, initialising and watching the machine's port.
#include "ui/unit2.h"

namespace qv {

bool TForm1::CNC_MachineInit() { return false; }
void TForm1::CNC_Connect() {}
void TForm1::ListCOMPorts() {}
void TForm1::Timer1Timer() {}
void TForm1::liCOMPORTClick() {}
void TForm1::btCONNECTClick() {}

}  // namespace qv
