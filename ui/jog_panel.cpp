// The jog panel: the operator moves the machine by hand with the arrows,
// switches the spindle and chooses the step. The shapes are their own lamps:
// white ready, yellow busy (the spindle button: spindle on), clForm disabled,
// and every press is judged by the colour of its shape.

#include <QScopeGuard>

#include "machine/serial_port.h"
#include "ui/jog.h"
#include "ui/unit2.h"

namespace qv {

namespace {
constexpr int kBeepHz = 2500;
constexpr int kBeepMs = 50;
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

// The spindle button does not wait for the machine: the operator may switch
// the spindle off at any time the panel is on.
void TForm1::btJOGDrillMotorMouseDown(Qt::MouseButton) {
    const TColor fill = btJOGDrillMotor->brushColor();
    if (fill == clForm) return;
    if (fill == clWhite) {
        btJOGDrillMotor->setBrushColor(clYellow);
        CNC_SendCommand(DRLspeed + QStringLiteral("M4"));
    } else {
        btJOGDrillMotor->setBrushColor(clWhite);
        CNC_SendCommand(QStringLiteral("M5"));
    }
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
    if (!CNCConnected) return;
    if (arrow->brushColor() != clWhite) return;
    // One XY move at a time. A second one nested in the pumps of the first
    // would start from PosX/PosY as they were before the first move ended and
    // drive the machine back when the first one updates them.
    if (jogMoving_) return;
    jogMoving_ = true;
    const auto done = qScopeGuard([this] { jogMoving_ = false; });

    const auto linkUp = [this] { return CNCConnected && LazSerial1.active(); };
    if (!CNC_WaitFinished()) return;
    // The link or the panel may have gone while the machine was awaited.
    if (!linkUp() || arrow->brushColor() != clWhite) return;

    const auto move = [&](Real step) {
        const JogTarget t = jogTarget(PosX, PosY, dx, dy, step);
        CNC_MoveTo(t.x, t.y);
    };
    arrow->setBrushColor(clYellow);
    if (button == Qt::RightButton) {
        JogContinuous = true;
    } else {
        JogContinuous = false;
        move(JogStep);
    }
    // Besides the release, a lost link, a switched panel (the arrow no longer
    // shows yellow) and STOP end the stream: nothing may go on feeding the
    // machine moves that nobody asked for, and a JogContinuous left true
    // would keep later moves from waiting for the machine.
    while (JogContinuous) {
        if (!linkUp() || arrow->brushColor() != clYellow || JobStopped) {
            JogContinuous = false;
            break;
        }
        move(continuousJogStep(JogStep));
    }
    // A panel switched off during the move stays off.
    if (arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
    if (cbBeep->isChecked()) tone.beep(kBeepHz, kBeepMs);
}

void TForm1::JogXYRelease(TShape* arrow) {
    if (!CNCConnected) return;
    if (JogContinuous && arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
    JogContinuous = false;
}

// One relative Z move of JogStep at F100; it leaves the machine in relative
// mode, and the next XY move sets absolute mode again. No position changes.
void TForm1::JogZ(TShape* arrow, char direction) {
    if (!CNCConnected) return;
    if (JogStep > 10.0L) return;  // the 50 mm step is no Z step
    // Refused at once, before waiting for the machine: a busy or disabled
    // arrow, and any press during an XY move, which a Z move nested in its
    // pumps would hold up (a continuous jog) or mix with.
    if (jogMoving_ || arrow->brushColor() != clWhite) return;
    if (!CNC_WaitFinished()) return;
    if (!CNCConnected || arrow->brushColor() != clWhite) return;
    arrow->setBrushColor(clYellow);
    CNC_SendCommand(zJogCommand(direction, JogStep));
    if (arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
}

}  // namespace qv
