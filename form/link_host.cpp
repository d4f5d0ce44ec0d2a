// The window as the link's host: how the link waits while the window stays
// alive, and the port's open, read and write, one line at a time to the
// controller. The exchange itself is the link's (machine/grbl_link.h); what
// the controller did on its own goes to the connection (machine/connection.h).

#include "form/unit2.h"
#include "machine/grbl_protocol.h"

namespace qv {

// The link waits as the window does (its events run in every 10 ms step), by
// the window's clock, is connected while the window is, and ends its waits
// when a stopped job unwinds. What the controller says unasked goes to the log.
GrblLink::Host TForm1::LinkHost() {
    return {
        .wait = [this](int ms) { Delay(ms); },
        .connected = [this] { return CNCConnected; },
        .stopped = [this] { return WaitsEnd(); },
        .alarmed = [this](const QString& alarm) { CNC_NoteAlarm(alarm); },
        .restarted = [this](const QString& banner) { CNC_NoteRestart(banner); },
        .lost = [this] { CNC_ConnectionLost(); },
        .noProgress = [this] { CNC_NoteNoProgress(); },
        .now = [this] { return clock.nowMs(); },
        // The controller's own words, as the log shows its banner: the line as it came.
        .said = [this](const QString& line) { AddLog(line); },
        .noise = [this](const QString& line) { AddLog(unknownLineLog(line)); },
    };
}

bool TForm1::OpenCOMport(const QString& device) {
    return connection_->open(device);
}

QString TForm1::ReadCOMport() {
    return connection_->read();
}

QString TForm1::CNC_StreamStatus() {
    return connection_->streamStatus();
}

// What the controller does on its own is the connection's to judge
// (machine/connection.h): an alarm, a restart, a machine that does not move.
void TForm1::CNC_NoteAlarm(const QString& alarm) {
    connection_->noteAlarm(alarm);
}

void TForm1::CNC_NoteRestart(const QString& banner) {
    connection_->noteRestart(banner);
}

void TForm1::CNC_NoteNoProgress() {
    connection_->noteNoProgress();
}

void TForm1::WriteCOMport(const QByteArray& bytes) {
    connection_->write(bytes);
}

bool TForm1::CNC_SendCommand(const QString& command) {
    return channel_.send(command);
}

}  // namespace qv
