#pragma once
// The serial port as the program needs it: the machine's only link. The real
// one is Qt SerialPort at 115200 8N1 without flow control; the tests put the
// simulated controller behind the same interface.

#include <QByteArray>
#include <QString>
#include <memory>

namespace qv {

class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // The device to open next (a short name such as ttyUSB0, or a path).
    virtual void setDevice(const QString& name) = 0;
    virtual QString device() const = 0;
    // No hardware or XON/XOFF handshake.
    virtual void setFlowControlNone() = 0;
    // Opens the device, switches DTR and RTS on where the device has them and
    // discards anything queued. On failure returns false and, when asked,
    // gives the system's error text.
    virtual bool open(QString* error = nullptr) = 0;
    // True exactly while the port is open.
    virtual bool active() const = 0;
    // Discards whatever is queued and releases the device; nothing on a closed port.
    virtual void close() = 0;
    // Sends every byte unchanged, adding nothing; dropped on a closed port.
    virtual void write(const QByteArray& bytes) = 0;
    // Every byte received and not yet read, without waiting; empty when closed.
    virtual QByteArray read() = 0;
    // The system's serial port names, comma-separated, in the system's order.
    virtual QString portNames() = 0;
};

// The real port (Qt SerialPort). Its port names are those Qt lists, plus the
// device name in use when it is an absolute path to an existing device, so that
// a pseudo-terminal (the simulator, or a udev link) is listed and watched too.
std::unique_ptr<SerialPort> makeQtSerialPort();

}  // namespace qv
