// The jog panel: the operator moves the machine by hand with the arrows,
// switches the spindle and chooses the step. What a press does is the jog
// engine's (machine/jog_engine.h); the window maps its shapes to the
// engine's controls and their colours to its lamps.

#include "form/job_host.h"
#include "form/unit2.h"
#include "machine/jog_engine.h"

namespace qv {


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

void TForm1::btJOGDrillMotorMouseDown(Qt::MouseButton) {
    jog_->pressSpindle();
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

void TForm1::InterruptOperations() {
    link_.interrupt();
    jog_->interrupt();
}

// One step of JogStep (left or middle button), or, with the right button, a
// stream of short moves for as long as the button is held on the arrow. The
// moves run inside this handler; mouse-up and mouse-leave arrive in the event
// pumps of the moves and end the stream.
void TForm1::JogXY(TShape* arrow, Qt::MouseButton button, int dx, int dy) {
    jog_->pressXY(jogControlOf(arrow), button == Qt::RightButton, dx, dy);
}

void TForm1::JogXYRelease(TShape* arrow) {
    jog_->releaseXY(jogControlOf(arrow));
}

void TForm1::JogZ(TShape* arrow, char direction) {
    jog_->pressZ(jogControlOf(arrow), direction);
}

JogControl TForm1::jogControlOf(const TShape* shape) const {
    if (shape == btJOG_XDN) return JogControl::XDn;
    if (shape == btJOG_XUP) return JogControl::XUp;
    if (shape == btJOG_YDN) return JogControl::YDn;
    if (shape == btJOG_YUP) return JogControl::YUp;
    if (shape == btJOG_ZUP) return JogControl::ZUp;
    if (shape == btJOG_ZDN) return JogControl::ZDn;
    return JogControl::Spindle;
}

TShape* TForm1::jogShapeOf(JogControl control) const {
    switch (control) {
        case JogControl::XDn: return btJOG_XDN;
        case JogControl::XUp: return btJOG_XUP;
        case JogControl::YDn: return btJOG_YDN;
        case JogControl::YUp: return btJOG_YUP;
        case JogControl::ZUp: return btJOG_ZUP;
        case JogControl::ZDn: return btJOG_ZDN;
        case JogControl::Spindle: return btJOGDrillMotor;
    }
    return btJOGDrillMotor;
}

void TForm1::CreateJogEngine() {
    jogHost_ = std::make_unique<WindowJogHost>(*this);
    jog_ = std::make_unique<JogEngine>(*this, link_, channel_, activities_, *jogHost_);
}

}  // namespace qv
