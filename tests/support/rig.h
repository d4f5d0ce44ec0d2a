#pragma once
// The window built with test platform parts, in a fresh working folder of its
// own (the settings file lives in the working folder).

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "support/fakes.h"
#include "ui/unit2.h"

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

template <typename Serial = ScriptedSerial>
struct BasicRig {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    Serial serial;
    VirtualClock clock;
    RecordingDialogs dialogs;
    RecordingTone tone;
    std::unique_ptr<TForm1> form;

    BasicRig() {
        QDir::setCurrent(dir.path());
        form = std::make_unique<TForm1>(Platform{serial, clock, dialogs, tone});
        // The port watch is driven by the tests, not by real time.
        form->Timer1->stop();
    }
    ~BasicRig() {
        form.reset();
        QDir::setCurrent(oldCwd);
    }
    TForm1& f() { return *form; }
    // A file in the working folder.
    QString path(const QString& name) const { return dir.filePath(name); }
};

using Rig = BasicRig<>;

// Writes `bytes` to `path`, replacing it.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace qv::test
