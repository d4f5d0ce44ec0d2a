#pragma once
// The window on the real GRBL 1.1h firmware: the program's own serial port
// (Qt SerialPort) on the relay's pseudo-terminal, a real clock, and an
// operator who acts at the 10 ms steps of the program's waits, as a person
// acts on the window while a job or a jog runs. What the machine did is read
// from the firmware's own logs (tests/support/firmware.h).

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <functional>
#include <iostream>
#include <vector>

#include "machine/serial_port.h"
#include "support/firmware.h"
#include "support/rig.h"

namespace qv::test {

namespace fw = qv::firmware;

// The real clock; after every sleep step of a wait, the operator's turn.
class ActingClock : public Clock {
  public:
    void startWait() override { real_->startWait(); }
    void sleepMs(int ms) override {
        real_->sleepMs(ms);
        if (onSleep) onSleep(ms);
    }
    qint64 nowMs() override { return real_->nowMs(); }
    std::function<void(int)> onSleep;

  private:
    std::unique_ptr<Clock> real_ = makeRealClock();
};

struct FirmwareParts {
    std::unique_ptr<SerialPort> serial = makeQtSerialPort();
    ActingClock clock;
};

// The settings the scenarios run with: GRBL's defaults on the machine, and
// shorter strokes than the program's defaults so that a ten-hole job takes
// well under a minute. The drill travels 1 mm above the board between holes
// (ZPCBDistance) and goes 1 mm into it (ZDrillDepth 2 mm).
inline const QByteArray kSettings =
    "ZPCBDistance=1.00\r\nZDrillDepth=2.00\r\nZDNspeed=F150\r\nZUPspeed=F400\r\n"
    "ZDrillIdle=2.00\r\n";
inline constexpr int kTravelSteps = 1 * 250;   // above the board origin's Z
inline constexpr int kBottomSteps = -1 * 250;  // the plunge's bottom, from the origin's Z

struct FirmwareRig : FirmwareParts, BasicRig {
    fw::Machine machine;

    FirmwareRig() : BasicRig(*serial, clock) {
        clock.onSleep = [this](int) { operatorTurn(); };
    }
    ~FirmwareRig() {
        form->Timer1->stop();
        if (form->CNCConnected) form->CNC_Connect();  // CLOSE
        machine.stop();
        if (::testing::Test::HasFailure()) {
            report();
            dir.setAutoRemove(false);
            std::cerr << "--- the run folder is kept: " << machine.dir().toStdString() << "\n";
        }
    }

    // Builds nothing: the firmware was built by the level's fixture (CTest's
    // firmware.build). Starts it behind the relay in this test's own folder
    // and connects the window to its link. Fails, never skips, when the
    // firmware is missing.
    void start() {
        ASSERT_TRUE(QFileInfo(QStringLiteral(QV_FIRMWARE_EXE)).isExecutable())
            << "\n*** THE FIRMWARE LEVEL CANNOT RUN: no firmware program at " QV_FIRMWARE_EXE
               "\n    (CTest builds it in the firmware.build fixture from " QV_FIRMWARE_DIR
               "; run ctest, or " QV_FIRMWARE_DIR "/build OUT) ***";
        QString why;
        ASSERT_TRUE(machine.start(QStringLiteral(QV_FIRMWARE_EXE),
                                  QStringLiteral(QV_FIRMWARE_DIR "/relay.py"), path("machine"), &why))
            << why.toStdString();
        // Started as the program starts: its settings name the machine's
        // port, and the window's first activation connects to it.
        writeFile(path("QUORVANDEL.SET"),
                  "COMport=" + machine.link().toUtf8() + "\r\n" + kSettings);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->FormActivate();
        ASSERT_TRUE(form->CNCConnected) << form->pnSTATUS2->caption().toStdString();
        ASSERT_EQ(form->ZDrillDepth, "2.00");
        // The port watch runs as in the program: it reads what the
        // controller says while nothing waits for it.
        form->Timer1->start();
    }

    // Loads a drill file written into the working folder.
    void load(const QByteArray& drillFile, bool autoCorrect) {
        writeFile(path("board.drl"), drillFile);
        form->LoadFile(path("board.drl"));
        form->cbAutoCorrect->setChecked(autoCorrect);
    }

    // --- the operator ------------------------------------------------------

    // `act` once, at the first step where `condition` holds; one act a step,
    // the earliest scripted first.
    void when(std::function<bool()> condition, std::function<void()> act) {
        acts_.push_back({std::move(condition), std::move(act), false});
    }
    // Whether the operator confirms the prompt showing now; by default he
    // confirms every prompt at once.
    std::function<bool()> mayConfirm = [] { return true; };
    // Called just before a prompt is confirmed, with the prompt's
    // instruction (pnSTATUS1).
    std::function<void(const QString&)> onConfirm;

    // A click as the operator's: posted, so that it arrives through the
    // event queue as real ones do.
    static void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
        QMetaObject::invokeMethod(
            w, [w, button] { QTest::mouseClick(w, button); }, Qt::QueuedConnection);
    }
    void run() { QTest::mouseClick(form->btRunJob, Qt::LeftButton); }

    // Waits outside the program, its events running, until `pred` holds or
    // `limitMs` has passed.
    bool waitUntil(const std::function<bool()>& pred, int limitMs) {
        const qint64 end = fw::monotonicNs() + qint64(limitMs) * 1000000;
        while (!pred()) {
            if (fw::monotonicNs() > end) return false;
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return true;
    }
    // Until the machine has stood idle for `quietMs`.
    bool waitStanding(int quietMs = 300, int limitMs = 15000) {
        qint64 since = 0;
        fw::Sample at;
        return waitUntil(
            [&] {
                fw::StepsLog& s = machine.steps();
                const fw::Sample now = s.last();
                if (s.state() != fw::kStateIdle && s.state() != fw::kStateAlarm) since = 0;
                else if (since == 0 || now.x != at.x || now.y != at.y || now.z != at.z) {
                    since = fw::monotonicNs();
                    at = now;
                }
                return since != 0 && fw::monotonicNs() - since > qint64(quietMs) * 1000000;
            },
            limitMs);
    }

    QStringList logSince(qsizetype from) const { return form->LogLines().mid(from); }

  private:
    struct Act {
        std::function<bool()> condition;
        std::function<void()> act;
        bool done;
    };

    void operatorTurn() {
        // A scenario that never ends (a prompt the script waits on forever)
        // fails here, and STOP unwinds it, rather than hanging until CTest
        // kills the run.
        if (!overdue_ && fw::monotonicNs() > deadlineNs_) {
            overdue_ = true;
            ADD_FAILURE() << "the scenario did not end within " << kScenarioLimitS << " s";
            mayConfirm = [] { return true; };
            click(form->btSTOP);
            return;
        }
        for (Act& a : acts_)
            if (!a.done && a.condition()) {
                a.done = true;
                a.act();
                return;
            }
        TPanel* prompt = form->pnSTATUS2;
        if (!confirmPosted_ && !form->UserConfirmed && prompt->frameColor() == clYellow &&
            prompt->caption().startsWith(QLatin1String("Click HERE")) && mayConfirm()) {
            confirmPosted_ = true;
            if (onConfirm) onConfirm(form->pnSTATUS1->caption());
            QMetaObject::invokeMethod(
                prompt,
                [this, prompt] {
                    confirmPosted_ = false;
                    QTest::mouseClick(prompt, Qt::LeftButton);
                },
                Qt::QueuedConnection);
        }
    }

    // What the machine and the window said, for a failed test.
    void report() {
        std::cerr << "--- the program's log (last lines):\n";
        const QStringList log = form->LogLines();
        for (qsizetype i = std::max<qsizetype>(0, log.size() - 40); i < log.size(); ++i)
            std::cerr << "  " << log[i].toStdString() << "\n";
        std::cerr << "--- the machine received (last lines):\n";
        const QStringList lines = fw::hostLines(machine.wire());
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
            std::cerr << "  " << lines[i].toStdString() << "\n";
        std::cerr << "--- the machine's stats: " << machine.steps().stats().toStdString() << "\n";
    }

    static constexpr int kScenarioLimitS = 200;
    std::vector<Act> acts_;
    bool confirmPosted_ = false;
    qint64 deadlineNs_ = fw::monotonicNs() + qint64(kScenarioLimitS) * 1000000000;
    bool overdue_ = false;
};

// Millimetres from steps.
inline double mm(int steps) {
    return steps / fw::kStepsPerMm;
}

}  // namespace qv::test
