/*
 * Chooses tooltip texts from a snapshot of the program's activity that the caller passes in;
 * nothing is stored here, so a text is only as current as its snapshot. controlHint picks by
 * control and hands the texts that vary most to a helper, where the tests are ordered by priority
 * and the first match decides. leaveRefusal answers with an empty string when leaving is allowed,
 * and EXIT's tooltip is built on that answer.
 */
#include "ui/control_hints.h"

namespace qv {

namespace {

QString runHint(const Activity& now) {
    if (now.jobBusy()) return QStringLiteral("A job is running: PAUSE or STOP it");
    // Tested before the link and the file, so a stopped job shows RELEASE even when the connection
    // is gone.
    if (now.jobStopped)
        return QStringLiteral("RELEASE: end the stopped job; RUN then starts the job anew");
    // With neither a connection nor a file the operator reads CONNECT first; FILE is named only
    // once connected.
    if (!now.connected) return QStringLiteral("Start the job: CONNECT to the machine first");
    if (!now.haveFile) return QStringLiteral("Start the job: load a drill file with FILE first");
    return QStringLiteral("Start the job: drill the loaded board's holes");
}

QString pauseHint(const HintState& s) {
    // The pause flag counts only while a job runs: left true afterwards, it falls through to the
    // last text.
    if (s.now.jobRunning && s.paused)
        return QStringLiteral("CONTINUE: the job goes on with the next hole");
    if (s.now.jobRunning)
        return QStringLiteral("Pause the job before its next hole (the jog panel works meanwhile)");
    return QStringLiteral("Pause a running job before its next hole");
}

QString fileHint(const Activity& now) {
    if (now.jobBusy()) return QStringLiteral("Load a drill file: stop the job first");
    return QStringLiteral("Load a drill file (Excellon, or a CAD program's drill file)");
}

QString connectHint(const Activity& now) {
    if (now.jobBusy()) return QStringLiteral("The job uses the port: stop the job first");
    if (now.connecting) return QStringLiteral("The connection is being made");
    if (now.connected) return QStringLiteral("CLOSE: end the connection to the machine");
    return QStringLiteral("Connect to the machine on the port chosen in the list");
}

}  // namespace

QString controlHint(Control control, const HintState& state) {
    const Activity& now = state.now;
    switch (control) {
        case Control::Run:
            return runHint(now);
        case Control::Pause:
            return pauseHint(state);
        case Control::Stop:
            return QStringLiteral(
                "Stop the machine at once: the job, a jog step, the spindle (key: Esc)");
        case Control::File:
            return fileHint(now);
        case Control::Connect:
            return connectHint(now);
        case Control::Exit: {
            // While the program is already ending the refusal is empty, so the ordinary text
            // shows.
            const QString refusal = leaveRefusal(now);
            return refusal.isEmpty() ? QStringLiteral("Save the settings and end the program")
                                     : refusal;
        }
        case Control::AutoCorrect:
            return QStringLiteral(
                "At the job's start, jog to a second reference hole: the holes are\n"
                "corrected for the board's angle and size");
        case Control::Step:
            return QStringLiteral(
                "The distance of one jog step, by the arrows and by the arrow keys\n"
                "(Page Up / Page Down: Z); 50 mm moves no Z");
        case Control::Beep:
            return QStringLiteral("Beep when a jog step has ended");
        case Control::PortList:
            if (now.jobBusy()) return QStringLiteral("The job uses the port: stop the job first");
            return QStringLiteral("The machine's serial port: click to choose it for CONNECT");
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return QString();
}

QString leaveRefusal(const Activity& now) {
    // Must come first: once the exit is under way, neither a busy job nor a pending connection
    // refuses it.
    if (now.exiting) return QString();
    if (now.jobBusy()) return QStringLiteral("Stop the job first");
    if (now.connecting) return QStringLiteral("Wait until the connection is made");
    return QString();
}

}  // namespace qv
