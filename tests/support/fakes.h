#pragma once
// Stand-ins for the platform parts: a virtual clock, dialogs that answer and
// record, a tone that records, and a serial port whose answers a test scripts.

#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

#include "machine/serial_port.h"
#include "ui/platform.h"

namespace qv::test {

// Time passes only when the program sleeps: every 10 ms step of a wait
// advances it, and whatever is attached (the simulated controller) with it.
class VirtualClock : public Clock {
  public:
    void sleepMs(int ms) override {
        now += ms;
        ++sleeps;
        if (onSleep) onSleep(ms);
    }
    qint64 nowMs() override { return now; }

    qint64 now = 0;
    int sleeps = 0;
    std::function<void(int)> onSleep;
};

class RecordingDialogs : public Dialogs {
  public:
    void message(const QString& text) override {
        messages << text;
        if (onMessage) onMessage(text);
    }
    QString openFile(const QString& filter, const QString& folder) override {
        filters << filter;
        folders << folder;
        return nextFile;
    }
    bool question(const QString& text, const QString& yes, const QString& no,
                  Default preferred) override {
        questions << QStringList{text, yes, no};
        defaults << (preferred == Default::Yes ? yes : no);
        return onQuestion ? onQuestion(text) : answerYes;
    }

    int choose(const QString& text, const QStringList& options, const QString& cancel) override {
        choices << (QStringList{text, cancel} + options);
        return onChoose ? onChoose(text, options) : choice;
    }

    // Recorded as a choice too: text, cancel, the options, then "[x] " and
    // the check box, then the options as they read with it ticked.
    Chosen chooseWithCheck(const CheckedChoice& c) override {
        choices << (QStringList{c.text, c.cancel} + c.options + QStringList{"[x] " + c.check} +
                    c.optionsChecked);
        preferred << c.preferred;
        return onChooseWithCheck ? onChooseWithCheck(c) : checkedChoice;
    }

    QStringList messages;
    QList<QStringList> questions;  // text, yes button, no button
    QStringList defaults;          // of each question, the button Enter chooses
    QList<QStringList> choices;    // text, cancel button, the options
    int choice = -1;               // the option chosen; the box's default is cancel
    std::function<int(const QString&, const QStringList&)> onChoose;
    QList<int> preferred;  // of each choice with a check box, the option Enter takes
    Chosen checkedChoice;  // the answer to a choice with a check box: cancel
    std::function<Chosen(const CheckedChoice&)> onChooseWithCheck;
    bool answerYes = false;        // the operator's answer
    std::function<bool(const QString&)> onQuestion;
    QStringList filters;
    QStringList folders;  // where each dialog opened
    QString nextFile;  // what the operator picks; empty = cancel
    std::function<void(const QString&)> onMessage;
};

class RecordingTone : public Tone {
  public:
    void beep(int hz, int ms) override {
        beeps << qMakePair(hz, ms);
        if (onBeep) onBeep();
    }
    QList<QPair<int, int>> beeps;
    std::function<void()> onBeep;  // to look at the machine when it sounds
};

// A port whose other end is the test: it records every write and answers
// through `onWrite`, or from bytes the test queues with `feed`.
class ScriptedSerial : public SerialPort {
  public:
    void setDevice(const QString& name) override { device_ = name; }
    QString device() const override { return device_; }
    void setFlowControlNone() override { ++flowControlNoneCalls; }
    bool open(QString* error) override {
        if (!openSucceeds) {
            if (error) *error = QStringLiteral("No such file or directory");
            return false;
        }
        open_ = true;
        inbox.clear();
        ++opens;
        return true;
    }
    bool active() const override { return open_; }
    void close() override {
        open_ = false;
        inbox.clear();
    }
    void write(const QByteArray& bytes) override {
        if (!open_) return;
        written << bytes;
        if (onWrite) onWrite(bytes);
    }
    QByteArray read() override {
        if (!open_) return {};
        QByteArray out = inbox;
        inbox.clear();
        return out;
    }
    QString portNames() override { return ports; }

    void feed(const QByteArray& bytes) { inbox += bytes; }

    bool openSucceeds = true;
    int opens = 0;
    int flowControlNoneCalls = 0;
    QString ports;
    QByteArray inbox;
    QByteArrayList written;
    std::function<void(const QByteArray&)> onWrite;

  private:
    QString device_;
    bool open_ = false;
};

}  // namespace qv::test
