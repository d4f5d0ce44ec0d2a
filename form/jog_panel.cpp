// The jog panel: the operator moves the machine by hand with the arrows,
// switches the spindle and chooses the step. The shapes are their own lamps:
// white ready, yellow busy (the spindle button: spindle on), clForm disabled,
// and every press is judged by the colour of its shape.

#include <QScopeGuard>
#include <optional>

#include "machine/grbl_protocol.h"
#include "machine/serial_port.h"
#include "ui/jog.h"
#include "ui/unit2.h"

namespace qv {

namespace {
constexpr int kBeepHz = 2500;
constexpr int kBeepMs = 50;
// A continuous jog asks the machine where it is about every 50 ms while it
// waits for room for the next move.
constexpr int kPaceMs = 40;
// Status queries in a row without a readable report that end a continuous jog.
constexpr int kSilentQueries = 3;
}  // namespace

// X to the left and right, Y to the back (smaller Y) and to the front.
void TForm1::btJOG_XDNMouseDown(Qt::MouseButton button) {
    JogXY(btJOG_XDN, button, -1, 0);
}
void TForm1::btJOG_XUPMouseDown(Qt::MouseButton button) {
    JogXY(btJOG_XUP, button, +1, 0);
}
void TForm1::btJOG_YDNMouseDown(Qt::MouseButton button) {
    JogXY(btJOG_YDN, button, 0, +1);
}
void TForm1::btJOG_YUPMouseDown(Qt::MouseButton button) {
    JogXY(btJOG_YUP, button, 0, -1);
}

void TForm1::btJOG_XDNMouseUp(Qt::MouseButton) {
    JogXYRelease(btJOG_XDN);
}
void TForm1::btJOG_XUPMouseUp(Qt::MouseButton) {
    JogXYRelease(btJOG_XUP);
}
void TForm1::btJOG_YDNMouseUp(Qt::MouseButton) {
    JogXYRelease(btJOG_YDN);
}
void TForm1::btJOG_YUPMouseUp(Qt::MouseButton) {
    JogXYRelease(btJOG_YUP);
}
void TForm1::btJOG_XDNMouseLeave() {
    JogXYRelease(btJOG_XDN);
}
void TForm1::btJOG_XUPMouseLeave() {
    JogXYRelease(btJOG_XUP);
}
void TForm1::btJOG_YDNMouseLeave() {
    JogXYRelease(btJOG_YDN);
}
void TForm1::btJOG_YUPMouseLeave() {
    JogXYRelease(btJOG_YUP);
}

void TForm1::btJOG_ZUPMouseDown(Qt::MouseButton) {
    JogZ(btJOG_ZUP, '+');
}
void TForm1::btJOG_ZDNMouseDown(Qt::MouseButton) {
    JogZ(btJOG_ZDN, '-');
}

// The spindle button shows what the controller accepted. GRBL answers "M3",
// "M4" and "M5" only once the machine stands, so, as the arrows do, the
// button first waits for the machine; then the line goes out, and only its
// "ok" changes the colour. Without a connection nothing is sent and the
// colour stays.
void TForm1::btJOGDrillMotorMouseDown(Qt::MouseButton) {
    const TColor fill = btJOGDrillMotor->brushColor();
    if (fill == clForm) return;
    if (!MayStart(Operation::Spindle)) return;
    spindleSwitching_ = true;
    const auto done = qScopeGuard([this] { spindleSwitching_ = false; });
    if (!CNC_WaitFinished()) return;
    // The panel may have been switched off while the machine was awaited.
    if (btJOGDrillMotor->brushColor() == clForm) return;
    const bool on = fill == clWhite;
    if (!CNC_SendCommand(on ? DRLspeed + QStringLiteral("M4") : QStringLiteral("M5"))) return;
    if (btJOGDrillMotor->brushColor() != clForm)
        btJOGDrillMotor->setBrushColor(on ? clYellow : clWhite);
}

// Checking one step button unchecks the other, and both report the change:
// only the one that ends up checked may set the step.
void TForm1::rbJOGG0001Change() {
    if (rbJOGG0001->isChecked()) JogStep = 0.1L;
}
void TForm1::rbJOG0010Change() {
    if (rbJOG0010->isChecked()) JogStep = 1.0L;
}
void TForm1::rbJOG00254Change() {
    if (rbJOG00254->isChecked()) JogStep = 5.0L;
}
void TForm1::rbJOG0100Change() {
    if (rbJOG0100->isChecked()) JogStep = 10.0L;
}
void TForm1::rbJOG1000Change() {
    if (rbJOG1000->isChecked()) JogStep = 50.0L;
}

// One step of JogStep (left or middle button), or, with the right button, a
// stream of short moves for as long as the button is held on the arrow. The
// moves run inside this handler; mouse-up and mouse-leave arrive in the event
// pumps of the moves and end the stream through JogContinuous.
void TForm1::JogXY(TShape* arrow, Qt::MouseButton button, int dx, int dy) {
    if (arrow->brushColor() != clWhite) return;
    if (!MayStart(Operation::JogXY)) return;
    jogMoving_ = true;
    const auto done = qScopeGuard([this] { jogMoving_ = false; });

    if (!CNC_WaitFinished()) return;
    // The link or the panel may have gone while the machine was awaited.
    if (!CNCConnected || !LazSerial1.active() || arrow->brushColor() != clWhite) return;

    arrow->setBrushColor(clYellow);
    if (button == Qt::RightButton) {
        JogContinuous = true;
        JogStream(arrow, dx, dy);
    } else {
        JogContinuous = false;
        const JogTarget t = jogTarget(PosX, PosY, dx, dy, JogStep);
        CNC_MoveTo(t.x, t.y);
    }
    // A panel switched off during the move stays off.
    if (arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
    if (cbBeep->isChecked()) tone.beep(kBeepHz, kBeepMs);
}

// The moves of a continuous jog, paced by the machine's status reports: the
// next move goes out only when the machine has no more than one step left to
// run. Sent faster than the machine carries them out, the moves would pile up
// in GRBL's planner (15 of them), and the machine would run on long after the
// operator lets go; with the planner full GRBL also holds its "ok" back.
void TForm1::JogStream(TShape* arrow, int dx, int dy) {
    // Besides the release, a lost link, a switched panel (the arrow no longer
    // shows yellow), STOP and a reset of the controller (STOP outside a job)
    // end the stream: nothing may go on feeding the machine moves that nobody
    // asked for, and a JogContinuous left true would keep later moves from
    // waiting for the machine.
    const int resets = link_.resets();
    const auto going = [&] {
        return JogContinuous && CNCConnected && LazSerial1.active() &&
               arrow->brushColor() == clYellow && !JobStopped && link_.resets() == resets;
    };
    link_.startStream();
    const JogTarget commandedFrom{PosX, PosY};
    std::optional<JogTarget> machineFrom;
    int silentQueries = 0;
    while (going()) {
        const StatusPosition report = parseStatusPosition(CNC_StreamStatus());
        if (!report.x || !report.y) {
            // Without reports the stream cannot know what the machine still
            // has to do, and must not feed it more.
            if (++silentQueries >= kSilentQueries) break;
            continue;
        }
        silentQueries = 0;
        const JogTarget here{*report.x, *report.y};
        if (!machineFrom) machineFrom = here;
        const Real step = continuousJogStep(JogStep);
        const Real left = jogDistanceLeft(commandedFrom, {PosX, PosY}, *machineFrom, here, dx, dy);
        if (!jogHasRoom(left, step)) {
            Delay(kPaceMs);
            continue;
        }
        if (!going()) break;
        const JogTarget t = jogTarget(PosX, PosY, dx, dy, step);
        CNC_MoveTo(t.x, t.y);
    }
    JogContinuous = false;
}

void TForm1::JogXYRelease(TShape* arrow) {
    if (!CNCConnected) return;
    if (JogContinuous && arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
    JogContinuous = false;
}

// One relative Z move of JogStep at F100; it leaves the machine in relative
// mode, and the next XY move sets absolute mode again. No position changes.
void TForm1::JogZ(TShape* arrow, char direction) {
    if (JogStep > 10.0L) return;  // the 50 mm step is no Z step
    // Refused at once, before waiting for the machine: a busy or disabled
    // arrow, and any press the jog panel's state refuses.
    if (arrow->brushColor() != clWhite || !MayStart(Operation::JogZ)) return;
    if (!CNC_WaitFinished()) return;
    if (!CNCConnected || arrow->brushColor() != clWhite) return;
    arrow->setBrushColor(clYellow);
    CNC_SendCommand(zJogCommand(direction, JogStep));
    if (arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
}

}  // namespace qv
