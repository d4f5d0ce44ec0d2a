// The jog panel: the operator moves the machine by hand with the arrows,
// switches the spindle and chooses the step. The shapes are their own lamps:
// white ready, yellow busy (the spindle button: spindle on), clForm disabled,
// and every press is judged by the colour of its shape.

#include <QScopeGuard>
#include <optional>

#include "machine/grbl_protocol.h"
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
    JogPanelPress(btJOGDrillMotor, Operation::Spindle, [this] { SpindleNow(); });
}

void TForm1::SpindleNow() {
    const int epoch = link_.interrupts();
    // STOP, RUN or the machine may take over while the machine is awaited:
    // a spindle that starts after an emergency stop is the last thing wanted.
    if (!CNC_WaitFinished() || Interrupted(epoch)) return;
    const TColor fill = btJOGDrillMotor->brushColor();
    // The panel may have been switched off while the machine was awaited.
    if (fill == clForm) return;
    const bool on = fill == clWhite;
    if (!CNC_SendCommand(on ? DRLspeed + QStringLiteral("M4") : QStringLiteral("M5"))) return;
    if (btJOGDrillMotor->brushColor() != clForm && !Interrupted(epoch))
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

// A press on the jog panel. One operation of the panel runs at a time: a
// second one nested in the first one's waits would start from the position as
// it was before the first ended, or take its answers. So a press that comes
// while one runs is kept and carried out, in its turn, once the machine has
// finished what runs; a disabled panel refuses it visibly (its shapes are
// grey), and STOP, RUN or a lost machine drop what is kept.
void TForm1::JogPanelPress(TShape* shape, Operation kind, std::function<void()> operation) {
    if (shape->brushColor() == clForm || !MayStart(kind)) return;
    if (jogBusy_) {
        deferredPresses_.push_back({shape, kind, std::move(operation)});
        return;
    }
    RunJogPanelOperation(std::move(operation));
}

void TForm1::RunJogPanelOperation(std::function<void()> operation) {
    for (;;) {
        {
            jogBusy_ = true;
            const auto done = qScopeGuard([this] { jogBusy_ = false; });
            operation();
        }
        // The next press kept meanwhile, judged as it stands now.
        for (;;) {
            if (jogBusy_ || deferredPresses_.empty()) return;
            DeferredPress next = std::move(deferredPresses_.front());
            deferredPresses_.pop_front();
            if (next.shape->brushColor() == clForm || !MayStart(next.kind)) continue;
            operation = std::move(next.operation);
            break;
        }
    }
}

void TForm1::InterruptOperations() {
    link_.interrupt();
    deferredPresses_.clear();
    JogContinuous = false;
    // What was interrupted returns only after whatever runs now (a job
    // started inside a jog step's wait): the panel is free for it.
    jogBusy_ = false;
}

// One step of JogStep (left or middle button), or, with the right button, a
// stream of short moves for as long as the button is held on the arrow. The
// moves run inside this handler; mouse-up and mouse-leave arrive in the event
// pumps of the moves and end the stream.
void TForm1::JogXY(TShape* arrow, Qt::MouseButton button, int dx, int dy) {
    // Held from now on, whatever becomes of the press: its release may come
    // before the stream has begun, and must end it all the same.
    if (button == Qt::RightButton) heldArrow_ = arrow;
    JogPanelPress(arrow, Operation::JogXY,
                  [this, arrow, button, dx, dy] { JogXYNow(arrow, button, dx, dy); });
}

void TForm1::JogXYNow(TShape* arrow, Qt::MouseButton button, int dx, int dy) {
    const int epoch = link_.interrupts();
    if (!CNC_WaitFinished() || Interrupted(epoch)) return;
    // The link or the panel may have gone while the machine was awaited.
    if (!CNCConnected || LinkGone() || arrow->brushColor() == clForm) return;
    // After the controller restarted by itself its work position is its
    // machine position: read it, or the step would go from a stale one.
    if (!positionKnown_) {
        GetMachinePos();
        if (Interrupted(epoch)) return;
        PosX = MachineX;
        PosY = MachineY;
        positionKnown_ = true;
    }

    arrow->setBrushColor(clYellow);
    if (button == Qt::RightButton) {
        JogContinuous = true;
        streamArrow_ = arrow;
        JogStream(arrow, dx, dy, epoch);
        streamArrow_ = nullptr;
    } else {
        JogContinuous = false;
        const JogTarget t = jogTarget(PosX, PosY, dx, dy, JogStep);
        CNC_MoveTo(t.x, t.y);
    }
    // A panel switched off during the move stays off.
    if (arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
    if (cbBeep->isChecked() && !Interrupted(epoch)) tone.beep(kBeepHz, kBeepMs);
}

// The moves of a continuous jog, paced by the machine's status reports: the
// next move goes out only when the machine has no more than one step left to
// run. Sent faster than the machine carries them out, the moves would pile up
// in GRBL's planner (15 of them), and the machine would run on long after the
// operator lets go; with the planner full GRBL also holds its "ok" back.
void TForm1::JogStream(TShape* arrow, int dx, int dy, int epoch) {
    // Besides the release, a lost link, a switched panel (the arrow no longer
    // shows yellow), STOP, RUN and a reset of the controller end the stream:
    // nothing may go on feeding the machine moves that nobody asked for. A
    // press released before the stream began still makes its one step.
    bool stepped = false;
    const auto going = [&] {
        return (heldArrow_ == arrow || !stepped) && JogContinuous && CNCConnected &&
               link_.isOpen() && arrow->brushColor() == clYellow && !Interrupted(epoch);
    };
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
        stepped = true;
        CNC_MoveTo(t.x, t.y);
    }
    JogContinuous = false;
}

void TForm1::JogXYRelease(TShape* arrow) {
    if (heldArrow_ == arrow) heldArrow_ = nullptr;
    if (!CNCConnected || streamArrow_ != arrow) return;
    if (JogContinuous && arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
    JogContinuous = false;
}

// One relative Z move of JogStep at F100; it leaves the machine in relative
// mode, and the next XY move sets absolute mode again. No position changes.
void TForm1::JogZ(TShape* arrow, char direction) {
    if (JogStep > 10.0L) return;  // the 50 mm step is no Z step
    JogPanelPress(arrow, Operation::JogZ, [this, arrow, direction] { JogZNow(arrow, direction); });
}

void TForm1::JogZNow(TShape* arrow, char direction) {
    const int epoch = link_.interrupts();
    if (!CNC_WaitFinished() || Interrupted(epoch)) return;
    if (!CNCConnected || LinkGone() || arrow->brushColor() == clForm) return;
    arrow->setBrushColor(clYellow);
    CNC_SendCommand(zJogCommand(direction, JogStep));
    if (arrow->brushColor() != clForm) arrow->setBrushColor(clWhite);
}

}  // namespace qv
