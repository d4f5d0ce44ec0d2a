// The jog panel: the operator moves the machine by hand with the arrows,
// switches the spindle and chooses the step. What a press does is the jog
// engine's (machine/jog_engine.h); the window maps its shapes to the
// engine's controls and their colours to its lamps.

#include <algorithm>
#include <iterator>

#include "form/job_host.h"
#include "form/unit2.h"
#include "machine/jog_engine.h"

namespace qv {

namespace {

// The panel's shapes and the engine's controls they stand for.
struct JogShape {
    JogControl control;
    TShape* TForm1::*shape;
};
constexpr JogShape kJogShapes[] = {
    {JogControl::XDn, &TForm1::btJOG_XDN},           {JogControl::XUp, &TForm1::btJOG_XUP},
    {JogControl::YDn, &TForm1::btJOG_YDN},           {JogControl::YUp, &TForm1::btJOG_YUP},
    {JogControl::ZUp, &TForm1::btJOG_ZUP},           {JogControl::ZDn, &TForm1::btJOG_ZDN},
    {JogControl::Spindle, &TForm1::btJOGDrillMotor},
};

// Checking one step button unchecks the other, and both report the change:
// only the one that ends up checked may set the step.
void takeStepOf(const QRadioButton* button, Real step, Real& jogStep) {
    if (button->isChecked()) jogStep = step;
}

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

void TForm1::btJOGDrillMotorMouseDown(Qt::MouseButton) {
    jog_->pressSpindle();
}

void TForm1::rbJOGG0001Change() {
    takeStepOf(rbJOGG0001, 0.1L, JogStep);
}
void TForm1::rbJOG0010Change() {
    takeStepOf(rbJOG0010, 1.0L, JogStep);
}
void TForm1::rbJOG00254Change() {
    takeStepOf(rbJOG00254, 5.0L, JogStep);
}
void TForm1::rbJOG0100Change() {
    takeStepOf(rbJOG0100, 10.0L, JogStep);
}
void TForm1::rbJOG1000Change() {
    takeStepOf(rbJOG1000, 50.0L, JogStep);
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
    const JogShape* found =
        std::find_if(std::begin(kJogShapes), std::end(kJogShapes),
                     [&](const JogShape& s) { return this->*s.shape == shape; });
    return found == std::end(kJogShapes) ? JogControl::Spindle : found->control;
}

TShape* TForm1::jogShapeOf(JogControl control) const {
    const JogShape* found = std::find_if(std::begin(kJogShapes), std::end(kJogShapes),
                                         [&](const JogShape& s) { return s.control == control; });
    return found == std::end(kJogShapes) ? btJOGDrillMotor : this->*found->shape;
}

void TForm1::CreateJogEngine() {
    jogHost_ = std::make_unique<WindowJogHost>(*this);
    jog_ = std::make_unique<JogEngine>(*this, link_, channel_, activities_, *jogHost_);
}

}  // namespace qv
