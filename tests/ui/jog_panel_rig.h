#pragma once
// The window connected to the simulated controller with the jog panel on, for
// what only the window shows of the jog panel: its shapes and their colours,
// the step buttons, the beep box, the mouse on the arrows. The engine behind
// the panel is tested without the window (tests/support/jog_rig.h). The
// operator's later actions are scripted to happen inside the program's waits,
// where they happen on the real window.

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <vector>

#include "support/sim_serial.h"

namespace qv::test {

struct JogPanelRig : SimRig {
    enum class Window { Hidden, Shown };

    // A shown window has run its start-up sequence at its first activation
    // before the connection is made, as on the desktop.
    explicit JogPanelRig(grblsim::Options options = {}, Window window = Window::Hidden) {
        serial.sim = grblsim::Controller(options);
        if (window == Window::Shown) {
            f().show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&f()));
            f().COMport = QStringLiteral("ttyUSB0");
        }
        f().JogStep = 0.1L;  // as the start-up sequence leaves it, with "0.1" checked
        if (!f().CNCConnected) f().CNC_Connect();
        serial.logStart = serial.sim.log().size();
        logStart = f().LogLines().size();
        const auto step = clock.onSleep;
        clock.onSleep = [this, step](int ms) {
            step(ms);
            // A jog that never ends fails here instead of hanging the run.
            if (clock.now > 600000 && f().JogContinuous) {
                ADD_FAILURE() << "the continuous jog did not end";
                f().JogContinuous = false;
            }
        };
    }
    // `act` once, in the first 10 ms step of a wait in which the machine has
    // received at least `n` lines since the connection.
    void afterLines(int n, std::function<void()> act) {
        when([this, n] { return serial.lines().size() >= n; }, std::move(act));
    }
    // Everything the machine received since the connection, status queries included.
    QStringList raw() const {
        QStringList out;
        const auto& log = serial.sim.log();
        for (size_t i = serial.logStart; i < log.size(); ++i) out << QString::fromStdString(log[i]);
        return out;
    }
    // The log lines written since the connection.
    QStringList log() { return f().LogLines().mid(logStart); }
    void press(TShape* s, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(s, b); }
    void release(TShape* s, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(s, b); }
    static void leave(TShape* s) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(s, &e);
    }
    QList<TShape*> shapes() {
        return {f().btJOG_ZUP, f().btJOG_ZDN, f().btJOG_YUP,      f().btJOG_YDN,
                f().btJOG_XUP, f().btJOG_XDN, f().btJOGDrillMotor};
    }

    qsizetype logStart = 0;
};

}  // namespace qv::test
