#pragma once
// The window built on the platform parts a rig gives it, in a fresh working
// folder of its own (the settings file lives in the working folder).

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "form/unit2.h"
#include "support/fakes.h"

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (const QString& s : l) *os << " \"" << s.toStdString() << "\"";
    *os << " }";
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << '"';
}

namespace qv::test {

// The window on the given serial port and clock, with dialogs and a tone
// that record. The port and the clock must outlive the rig: a rig that owns
// them holds them in a base class listed before this one.
struct BasicRig {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    RecordingDialogs dialogs;
    RecordingTone tone;
    std::unique_ptr<TForm1> form;

    BasicRig(SerialPort& serial, Clock& clock) {
        QDir::setCurrent(dir.path());
        form = std::make_unique<TForm1>(Platform{serial, clock, dialogs, tone});
        // The port watch is driven by the tests, not by real time.
        form->Timer1->stop();
    }
    ~BasicRig() {
        form.reset();
        QDir::setCurrent(oldCwd);
    }
    BasicRig(const BasicRig&) = delete;
    BasicRig& operator=(const BasicRig&) = delete;
    TForm1& f() { return *form; }
    // A file in the working folder.
    QString path(const QString& name) const { return dir.filePath(name); }
};

// A serial port of the tests' own and the virtual clock.
template <typename Serial>
struct FakeParts {
    Serial serial;
    VirtualClock clock;
};

// The window on a test serial port and the virtual clock.
template <typename Serial = ScriptedSerial>
struct FakeRig : FakeParts<Serial>, BasicRig {
    FakeRig() : BasicRig(this->serial, this->clock) {}
};

using Rig = FakeRig<>;

// Writes `bytes` to `path`, replacing it.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace qv::test
