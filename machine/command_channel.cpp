// The command channel: one G-code line at a time, answer judged by ok/error.
#include "ui/unit2.h"

namespace qv {

bool TForm1::OpenCOMport(const QString&) { return false; }
QString TForm1::ReadCOMport() { return {}; }
bool TForm1::CNC_SendCommand(const QString&) { return false; }
void TForm1::WriteCOMport(const QByteArray&) {}

}  // namespace qv
