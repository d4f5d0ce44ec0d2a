// Real-time moves through Qt SerialPort against grblsim on a pseudo-terminal:
// how long CNC_MoveTo (the move line plus the wait for idle) takes against
// the simulated motion time, and how much processor the program uses while
// it waits for the machine.
#include <QApplication>
#include <QElapsedTimer>

#include "real_time_rig.h"

using namespace qv::bench;

int main(int argc, char** argv) {
    return runRealTime(argc, argv, [](RealTimeRig& rig) {
        qv::TForm1& form = *rig.form;

        // Moves of 9 mm at the simulator's rapid rate of 500 mm/min, up to it
        // and down again at 10 mm/s²: 1913 ms of motion each.
        const int moves = 6;
        const double motionMs = trapezoidMs(9.0, 500.0);
        const double expectedMs = lineAndWaitMs(motionMs);
        QElapsedTimer t;
        const double cpu0 = cpuSeconds();
        t.start();
        for (int i = 1; i <= moves; ++i) form.CNC_MoveTo(i % 2 ? 9 : 0, 0);
        const double wallMs = double(t.elapsed());
        const double cpuMs = (cpuSeconds() - cpu0) * 1000.0;
        const double perMove = wallMs / moves;
        std::printf(
            "CNC_MoveTo + wait for idle: %.1f ms per move; motion %.0f ms + fixed waits %.0f ms = "
            "%.0f ms; ratio %.3f\n",
            perMove, motionMs, expectedMs - motionMs, expectedMs, perMove / expectedMs);
        std::printf("CPU while waiting for the machine: %.2f %% of one core\n",
                    100.0 * cpuMs / wallMs);
        return 0;
    });
}
