#pragma once
// A loaded board, the simulated machine connected, and an operator who acts
// at every 10 ms step of the program's waits: by default the operator
// confirms every prompt as soon as it shows; a test adds what else the
// operator does, and when.

#include <QTest>
#include <functional>

#include "support/sim_serial.h"

namespace qv::test {

// Three holes; with the defaults none of them is a double.
inline const QByteArray kThreeHoles =
    "M48\r\nMETRIC\r\n%\r\nT01\r\nX10.16Y5.08\r\nX20.0Y5.0\r\nX30.0Y15.0\r\nM30\r\n";

// What the simulated controller receives of a job on kThreeHoles with the
// default settings: RUN's reset, the start up to the spindle, each hole, the
// return to the load position, and STOP's reset followed by the bringing up.
inline const QStringList kInit{"[RESET]", "$X", "G21F200M5"};
inline const QStringList kStart{"[RESET]", "$X",        "G21F200M5", "G91F200G1Z+2.00",
                                "G92X0Y0Z0", "M3S750"};
inline const QStringList kReturn{"G91F200G1Z+8.00", "G53F400G0Y0.000", "G53F400G0X0.000",
                                 "G92X0Y0"};
inline const QStringList kStopped{"[RESET]", "[RESET]", "$X", "G21F200M5"};
inline const char* const kMove1 = "G90F400G0X10.160Y5.080";
inline const char* const kMove2 = "G90F400G0X20.000Y5.000";
inline const char* const kMove3 = "G90F400G0X30.000Y15.000";
inline const char* const kPlunge = "S1000F100G91G1Z-5.00";
inline const char* const kRetract = "G91F200G1Z+5.00";

// One hole: moved to, plunged, retracted, and back to the idle speed.
inline QStringList hole(const char* move) {
    return {move, kPlunge, kRetract, "S750"};
}

inline bool drilled(const TForm1& f, int i) {
    return f.DrillFlags[i] & dfDrilled;
}

struct JobRig : SimRig {
    bool confirmPrompts = true;
    // While this holds, the operator does not confirm yet.
    std::function<bool(TForm1&)> holdConfirm = [](TForm1&) { return false; };

    // `options` set up the simulated controller, faults included.
    explicit JobRig(const QByteArray& drillFile = kThreeHoles, grblsim::Options options = {}) {
        serial.sim = grblsim::Controller(options);
        otherwise = [this] { confirm(); };
        // Started as the program starts: the first activation connects to
        // the configured port.
        writeFile(path("QUORVANDEL.SET"), "COMport=ttyUSB0\r\n");
        f().FormActivate();
        serial.logStart = serial.sim.log().size();
        writeFile(path("board.drl"), drillFile);
        f().LoadFile(path("board.drl"));
        f().cbAutoCorrect->setChecked(false);
        QFile::remove(path("QUORVANDEL.SET"));
    }

    // A click as the operator's act (see SimRig::when): posted, so that it
    // arrives through the event queue as real ones do.
    void click(QWidget* w) {
        QMetaObject::invokeMethod(
            w, [w] { QTest::mouseClick(w, Qt::LeftButton); }, Qt::QueuedConnection);
    }
    // An X+ jog step is under way: the arrow busy and the RUN panel showing
    // the wait for the machine.
    static bool xStepUnderWay(TForm1& f) {
        return f.btJOG_XUP->brushColor() == clYellow && f.pnRUN->color() == clYellow;
    }
    static auto showing(const char* caption) {
        return [caption](TForm1& f) { return f.pnSTATUS2->caption() == QLatin1String(caption); };
    }
    // Runs RUN's click to its end, as the operator's click would.
    void run() { QTest::mouseClick(form->btRunJob, Qt::LeftButton); }
    // The lines the controller received since the connection, status
    // queries left out.
    QStringList lines() const { return serial.lines(); }
    // The log lines from `from` on.
    QStringList logSince(qsizetype from) const { return form->LogLines().mid(from); }

  private:
    // At a step where nothing else is due, the operator confirms a prompt
    // that shows.
    void confirm() {
        TPanel* prompt = form->pnSTATUS2;
        if (confirmPrompts && !holdConfirm(*form) && !form->UserConfirmed &&
            prompt->frameColor() == clYellow &&
            prompt->caption().startsWith(QLatin1String("Click HERE")) && !confirmPosted_) {
            confirmPosted_ = true;
            QMetaObject::invokeMethod(
                prompt,
                [this, prompt] {
                    confirmPosted_ = false;
                    QTest::mouseClick(prompt, Qt::LeftButton);
                },
                Qt::QueuedConnection);
        }
    }
    bool confirmPosted_ = false;
};

}  // namespace qv::test
