// The serial port on Qt SerialPort: 115200 baud, 8 data bits, no parity, one
// stop bit, no flow control.

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

#include "machine/serial_port.h"

namespace qv {

namespace {

class QtSerialPort : public SerialPort {
  public:
    QtSerialPort() {
        // When the device goes away under an open port Qt keeps reporting
        // errors in a tight loop and leaves the port open: close it at the
        // first such error; the port watch reports the loss at its next tick.
        QObject::connect(&port_, &QSerialPort::errorOccurred,
                         [this](QSerialPort::SerialPortError e) {
                             if (e == QSerialPort::ReadError || e == QSerialPort::WriteError ||
                                 e == QSerialPort::ResourceError)
                                 closeAfterError();
                         });
    }

    void setDevice(const QString& name) override { device_ = name; }
    QString device() const override { return device_; }
    void setFlowControlNone() override { port_.setFlowControl(QSerialPort::NoFlowControl); }

    bool open(QString* error) override {
        if (port_.isOpen()) return true;
        port_.setPortName(device_);
        port_.setBaudRate(QSerialPort::Baud115200);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (device_.isEmpty() || !port_.open(QIODevice::ReadWrite)) {
            if (error)
                *error = device_.isEmpty() ? QStringLiteral("No port name") : port_.errorString();
            port_.clearError();
            return false;
        }
        // A pseudo-terminal has no modem lines: that error is no error here.
        port_.setDataTerminalReady(true);
        port_.setRequestToSend(true);
        port_.clear(QSerialPort::AllDirections);
        port_.clearError();
        return true;
    }

    bool active() const override { return port_.isOpen(); }

    void close() override {
        if (!port_.isOpen()) return;
        port_.clear(QSerialPort::AllDirections);
        port_.close();
        port_.clearError();
    }

    void write(const QByteArray& bytes) override {
        if (!port_.isOpen()) return;
        port_.write(bytes);
        if (port_.isOpen()) port_.waitForBytesWritten(30000);
        if (port_.error() == QSerialPort::TimeoutError) port_.clearError();
    }

    QByteArray read() override {
        if (!port_.isOpen()) return {};
        // Take what the system holds but the event loop has not delivered yet;
        // a zero wait never blocks and reports a timeout when nothing is there.
        port_.waitForReadyRead(0);
        if (port_.error() == QSerialPort::TimeoutError) port_.clearError();
        if (!port_.isOpen()) return {};
        return port_.readAll();
    }

    QString portNames() override {
        QStringList names;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            names << info.portName();
        // A device given by path (the simulator's pseudo-terminal, a udev link)
        // is not listed by Qt: list it while it exists.
        if (device_.startsWith(QLatin1Char('/')) && !names.contains(device_) &&
            QFileInfo::exists(device_))
            names << device_;
        return names.join(QLatin1Char(','));
    }

  private:
    void closeAfterError() {
        if (closing_ || !port_.isOpen()) return;
        closing_ = true;
        port_.close();
        port_.clearError();
        closing_ = false;
    }

    QSerialPort port_;
    QString device_;
    bool closing_ = false;
};

}  // namespace

std::unique_ptr<SerialPort> makeQtSerialPort() {
    return std::make_unique<QtSerialPort>();
}

}  // namespace qv
