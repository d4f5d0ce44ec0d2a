// The command channel: one line at a time to the controller, a fixed 100 ms
// wait while the window stays alive, then whatever has arrived is the answer.

#include "machine/grbl_protocol.h"
#include "machine/serial_port.h"
#include "ui/unit2.h"

namespace qv {

bool TForm1::OpenCOMport(const QString& device) {
    if (!CNCConnected) {
        LazSerial1.setDevice(device);
        LazSerial1.setFlowControlNone();
        LazSerial1.open();  // a failure shows as an inactive port; Connect reports it
    }
    return LazSerial1.active();
}

QString TForm1::ReadCOMport() {
    if (!CNCConnected) return QString();
    return QString::fromLatin1(LazSerial1.read());
}

void TForm1::WriteCOMport(const QByteArray& bytes) {
    LazSerial1.write(bytes);
}

bool TForm1::CNC_SendCommand(const QString& command) {
    if (!CNCConnected || !LazSerial1.active()) return false;
    LazSerial1.write(command.toLatin1() + '\r');
    Delay(100);
    const QString answer = ReadCOMport();
    const bool accepted = answerAccepted(answer);
    AddLog(command + QLatin1Char(' ') + answerForLog(answer));
    return accepted;
}

}  // namespace qv
