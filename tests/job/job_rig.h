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

struct JobRig : SimRig {
    // Called at every 10 ms step, before the default confirmation. Return
    // true to skip the default for this step.
    std::function<bool(JobRig&)> operatorAct;
    bool confirmPrompts = true;

    explicit JobRig(const QByteArray& drillFile = kThreeHoles) {
        clock.onSleep = [this](int ms) {
            serial.sim.advance(ms);
            if (acting_) return;  // the operator's own clicks wait too
            acting_ = true;
            act();
            acting_ = false;
        };
        writeFile(path("board.drl"), drillFile);
        f().LoadFile(path("board.drl"));
        f().AutoCorrect = false;
        f().cbAutoCorrect->setChecked(false);
        connect();
    }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    bool prompting(const char* prompt) const {
        return form->pnSTATUS2->caption() == QLatin1String(prompt) && !form->UserConfirmed;
    }
    // The lines the controller received since the connection, status
    // queries left out.
    QStringList lines() const { return serial.lines(); }
    // The log lines from `from` on.
    QStringList logSince(qsizetype from) const { return form->LogLines().mid(from); }

private:
    void act() {
        if (operatorAct && operatorAct(*this)) return;
        if (confirmPrompts && form->pnSTATUS2->frameColor() == clYellow &&
            form->pnSTATUS2->caption().startsWith(QLatin1String("Click HERE")) && !form->UserConfirmed)
            click(form->pnSTATUS2);
    }
    bool acting_ = false;
};

}  // namespace qv::test
