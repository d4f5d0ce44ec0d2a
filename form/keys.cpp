// The window's keys and its tooltips. Escape is STOP wherever the focus is:
// the machine's stop must be one key away, whatever the operator last
// clicked. The arrow keys and Page Up / Page Down press the jog panel's
// arrows, each exactly as a left click on it, unless the control with the
// focus uses that key itself (the drill list, the log, the size choice).

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>

#include "form/unit2.h"
#include "ui/control_hints.h"

namespace qv {

namespace {

// The jog keys and the arrows they press: a press and its release, as a
// left click brings them.
struct JogKey {
    int key;
    void (TForm1::*down)(Qt::MouseButton);
    void (TForm1::*up)(Qt::MouseButton);  // none for Z: its arrows know no release
};
constexpr JogKey kJogKeys[] = {
    {Qt::Key_Left, &TForm1::btJOG_XDNMouseDown, &TForm1::btJOG_XDNMouseUp},
    {Qt::Key_Right, &TForm1::btJOG_XUPMouseDown, &TForm1::btJOG_XUPMouseUp},
    {Qt::Key_Up, &TForm1::btJOG_YUPMouseDown, &TForm1::btJOG_YUPMouseUp},
    {Qt::Key_Down, &TForm1::btJOG_YDNMouseDown, &TForm1::btJOG_YDNMouseUp},
    {Qt::Key_PageUp, &TForm1::btJOG_ZUPMouseDown, nullptr},
    {Qt::Key_PageDown, &TForm1::btJOG_ZDNMouseDown, nullptr},
};

const JogKey* jogKeyOf(int key) {
    for (const JogKey& k : kJogKeys)
        if (k.key == key) return &k;
    return nullptr;
}

// A control that moves its own selection, text cursor or view with the
// arrow and page keys: while it has the focus, those keys are its own.
bool usesNavigationKeys(const QWidget* w) {
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w))
            return true;
    return false;
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::ToolTip) return false;
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Only this window's own controls: a dialog it opened keeps its keys.
    if (!widget || widget->window() != this) return false;
    if (type == QEvent::ToolTip) {
        ShowHints();
        return false;  // the control shows its tooltip, now up to date
    }
    return FormKeyDown(static_cast<const QKeyEvent&>(*e));
}

bool TForm1::FormKeyDown(const QKeyEvent& key) {
    const JogKey* jog = jogKeyOf(key.key());
    if (key.key() != Qt::Key_Escape && !jog) return false;
    // Escape stops with whatever else is held; a jog key only on its own.
    if (jog && ((key.modifiers() & ~Qt::KeypadModifier) ||
                usesNavigationKeys(QApplication::focusWidget())))
        return false;
    // A held key is one press: its repeats would pile up steps the operator
    // cannot count, or a second STOP on the first one's reset.
    if (key.isAutoRepeat()) return true;
    if (!jog) {
        btSTOP->click();
        return true;
    }
    (this->*jog->down)(Qt::LeftButton);
    if (jog->up) (this->*jog->up)(Qt::LeftButton);
    return true;
}

void TForm1::ShowHints() {
    const HintState state{activityNow(activities_, *this), JobPaused};
    const std::pair<QWidget*, Control> controls[] = {
        {btRunJob, Control::Run},       {btPAUSE, Control::Pause},
        {btSTOP, Control::Stop},        {btFILE, Control::File},
        {btCONNECT, Control::Connect},  {btEXIT, Control::Exit},
        {cbAutoCorrect, Control::AutoCorrect}, {rbJOGG0001, Control::Step},
        {rbJOG0010, Control::Step},     {rbJOG00254, Control::Step},
        {rbJOG0100, Control::Step},     {rbJOG1000, Control::Step},
        {cbBeep, Control::Beep},        {liCOMPORT, Control::PortList},
    };
    for (const auto& [widget, control] : controls) widget->setToolTip(controlHint(control, state));
}

void TForm1::LogLeaveRefused() {
    const LeaveRefusal now{leaveRefusal(activityNow(activities_, *this)),
                           activities_.runOf(Busy::Job), activities_.runOf(Busy::Stopping),
                           activities_.runOf(Busy::Connecting)};
    if (now.why.isEmpty() || now == leaveRefusalLogged_) return;
    leaveRefusalLogged_ = now;
    AddLog(QStringLiteral("EXIT refused: ") + now.why);
}

}  // namespace qv
