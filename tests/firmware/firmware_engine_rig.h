#pragma once
// The engines on the real GRBL 1.1h firmware, without a window: the
// program's own serial port (Qt SerialPort) on the relay's pseudo-terminal,
// the real clock, the connection, the command channel, the job and the jog
// panel's engines (tests/support/job_engine_rig.h), and an operator who acts
// at the 10 ms steps of their waits. The port watch runs every 2 s, as the
// window's timer does. What the machine did is read from the firmware's own
// logs (tests/support/firmware.h).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <iostream>

#include "firmware_rig.h"
#include "support/job_engine_rig.h"

namespace qv::test {

struct FirmwareEngineRig : FirmwareParts, JobEngines {
    QTemporaryDir dir;
    fw::Machine machine;
    // Whether the operator confirms the prompt showing now; by default he
    // confirms every prompt at once.
    std::function<bool()> mayConfirm = [] { return true; };
    // Called just before a prompt is confirmed, with the prompt's
    // instruction (the upper panel).
    std::function<void(const QString&)> onConfirm;

    FirmwareEngineRig() : JobEngines(*serial, clock) {
        s.CNCConnected = false;
        s.JobRunning = false;
        // The scenarios' short strokes (firmware_rig.h).
        s.ZPCBDistance = QString::fromLatin1(kZPCBDistance);
        s.ZDrillDepth = QString::fromLatin1(kZDrillDepth);
        s.ZDNspeed = QString::fromLatin1(kZDNspeed);
        s.ZUPspeed = QString::fromLatin1(kZUPspeed);
        s.ZDrillIdle = QString::fromLatin1(kZDrillIdle);
        confirmPrompts = false;
        clock.onSleep = [this](int) {
            QCoreApplication::processEvents();
            portWatch();
            operatorTurn();
        };
        during = [this] { confirm(); };
    }
    ~FirmwareEngineRig() {
        if (s.CNCConnected) connection.connectOrClose();  // CLOSE
        machine.stop();
        if (::testing::Test::HasFailure()) {
            report();
            dir.setAutoRemove(false);
            std::cerr << "--- the run folder is kept: " << machine.dir().toStdString() << "\n";
        }
    }

    // Starts the firmware (built by the level's fixture) behind the relay in
    // this test's own folder and connects to its link as CONNECT does.
    // Fails, never skips, when the firmware is missing.
    void start() {
        ASSERT_TRUE(QFileInfo(QStringLiteral(QV_FIRMWARE_EXE)).isExecutable())
            << "\n*** THE FIRMWARE LEVEL CANNOT RUN: no firmware program at " QV_FIRMWARE_EXE
               " ***";
        QString why;
        ASSERT_TRUE(machine.start(QStringLiteral(QV_FIRMWARE_EXE),
                                  QStringLiteral(QV_FIRMWARE_DIR "/relay.py"),
                                  dir.filePath(QStringLiteral("machine")), &why))
            << why.toStdString();
        s.COMport = machine.link();
        connection.connectOrClose();
        ASSERT_TRUE(s.CNCConnected) << logLines.join("\n").toStdString();
        lastWatchNs_ = fw::monotonicNs();
    }

    // The holes of a plain drill file ("X2Y2" a line, in mm), as FILE loads them.
    void load(const QByteArray& drillFile, bool autoCorrect) {
        static const QRegularExpression xy(QStringLiteral("^X([-0-9.]+)Y([-0-9.]+)$"));
        std::vector<TDrillPoint> points;
        for (const QByteArray& line : drillFile.split('\n')) {
            const auto m = xy.match(QString::fromLatin1(line).trimmed());
            if (m.hasMatch()) points.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
        }
        setHoles(points);
        s.DrillFileName = QStringLiteral("board.drl");
        s.AutoCorrect = autoCorrect;
    }

    // Waits outside the engines, the port watch running, until `pred` holds
    // or `limitMs` has passed.
    bool waitUntil(const std::function<bool()>& pred, int limitMs) {
        const qint64 end = fw::monotonicNs() + qint64(limitMs) * 1000000;
        while (!pred()) {
            if (fw::monotonicNs() > end) return false;
            QCoreApplication::processEvents();
            portWatch();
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
                fw::StepsLog& st = machine.steps();
                const fw::Sample now = st.last();
                if (st.state() != fw::kStateIdle && st.state() != fw::kStateAlarm) since = 0;
                else if (since == 0 || now.x != at.x || now.y != at.y || now.z != at.z) {
                    since = fw::monotonicNs();
                    at = now;
                }
                return since != 0 && fw::monotonicNs() - since > qint64(quietMs) * 1000000;
            },
            limitMs);
    }

  private:
    // The window's port watch: every 2 s of real time.
    void portWatch() {
        if (!s.CNCConnected && lastWatchNs_ == 0) return;
        const qint64 now = fw::monotonicNs();
        if (now - lastWatchNs_ < 2000000000LL) return;
        lastWatchNs_ = now;
        connection.watch();
    }
    // A prompt showing is confirmed once the operator may; a scenario that
    // never ends fails, and STOP unwinds it.
    void confirm() {
        if (!overdue_ && fw::monotonicNs() > deadlineNs_) {
            overdue_ = true;
            ADD_FAILURE() << "the scenario did not end within " << kScenarioLimitS << " s";
            mayConfirm = [] { return true; };
            if (s.JobRunning) job.stopByOperator();
            return;
        }
        if (s.UserConfirmed || !lower.startsWith(QLatin1String("Click HERE")) || !mayConfirm())
            return;
        if (onConfirm) onConfirm(upper);
        s.UserConfirmed = true;
    }
    // What the machine and the engines said, for a failed test.
    void report() {
        std::cerr << "--- the log (last lines):\n";
        for (qsizetype i = std::max<qsizetype>(0, logLines.size() - 40); i < logLines.size(); ++i)
            std::cerr << "  " << logLines[i].toStdString() << "\n";
        std::cerr << "--- the machine received (last lines):\n";
        const QStringList lines = fw::hostLines(machine.wire());
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - 40); i < lines.size(); ++i)
            std::cerr << "  " << lines[i].toStdString() << "\n";
        std::cerr << "--- the machine's stats: " << machine.steps().stats().toStdString() << "\n";
    }

    static constexpr int kScenarioLimitS = 200;
    qint64 deadlineNs_ = fw::monotonicNs() + qint64(kScenarioLimitS) * 1000000000;
    bool overdue_ = false;
    qint64 lastWatchNs_ = 0;
};

}  // namespace qv::test
