// The jog panel.
#include "ui/unit2.h"

namespace qv {

void TForm1::btJOG_XDNMouseDown(Qt::MouseButton) {}
void TForm1::btJOG_XUPMouseDown(Qt::MouseButton) {}
void TForm1::btJOG_YDNMouseDown(Qt::MouseButton) {}
void TForm1::btJOG_YUPMouseDown(Qt::MouseButton) {}
void TForm1::btJOG_XDNMouseUp(Qt::MouseButton) {}
void TForm1::btJOG_XUPMouseUp(Qt::MouseButton) {}
void TForm1::btJOG_YDNMouseUp(Qt::MouseButton) {}
void TForm1::btJOG_YUPMouseUp(Qt::MouseButton) {}
void TForm1::btJOG_XDNMouseLeave() {}
void TForm1::btJOG_XUPMouseLeave() {}
void TForm1::btJOG_YDNMouseLeave() {}
void TForm1::btJOG_YUPMouseLeave() {}
void TForm1::btJOG_ZUPMouseDown(Qt::MouseButton) {}
void TForm1::btJOG_ZDNMouseDown(Qt::MouseButton) {}
void TForm1::btJOGDrillMotorMouseDown(Qt::MouseButton) {}
void TForm1::rbJOGG0001Change() {}
void TForm1::rbJOG0010Change() {}
void TForm1::rbJOG00254Change() {}
void TForm1::rbJOG0100Change() {}
void TForm1::rbJOG1000Change() {}
void TForm1::JogXY(TShape*, Qt::MouseButton, int, int) {}
void TForm1::JogXYRelease(TShape*) {}
void TForm1::JogZ(TShape*, const char*) {}

}  // namespace qv
