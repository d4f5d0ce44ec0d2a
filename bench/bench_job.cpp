// A real-time drilling job of 20 holes on a pseudo-terminal, against the real
// GRBL 1.1h firmware and against grblsim in one run: the job's time on each
// and their ratio, the time per hole against the motion time (GRBL's
// trapezoids at 10 mm/s², 500 mm/min) plus the fixed waits the protocol
// prescribes, and the processor used while the job waits.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTimer>

#include "real_time_rig.h"

using namespace qv::bench;

int main(int argc, char** argv) {
    double jobMs[2] = {-1, -1};  // firmware, grblsim
    const int status = runRealTimeOnBoth(argc, argv, [&](RealTimeRig& rig, Machine machine) {
        qv::TForm1& form = *rig.form;

        // 20 holes 2 mm apart in a row; short, fast strokes keep the run short
        // while every hole still makes each of its exchanges.
        const int holes = 20;
        QByteArray file;
        for (int i = 1; i <= holes; ++i) file += "X" + QByteArray::number(2 * i) + "Y0\r\n";
        QFile drl(rig.dir.filePath("row.drl"));
        if (!drl.open(QIODevice::WriteOnly) || drl.write(file) != file.size()) return 1;
        drl.close();
        form.LoadFile(drl.fileName());
        form.ZDrillDepth = "1.00";
        form.ZDNspeed = "F1000";
        form.ZUPspeed = "F1000";
        form.cbAutoCorrect->setChecked(false);

        // The operator confirms every prompt at once.
        QTimer confirm;
        confirmEveryPrompt(form, confirm);

        // The drilling of the holes: from the first hole's log line to the
        // spindle-off line after the last.
        QElapsedTimer t;
        double firstHoleMs = -1, lastMs = -1, cpuAtFirst = 0, cpuAtLast = 0;
        t.start();
        QObject::connect(form.Memo1, &QPlainTextEdit::textChanged, [&] {
            const QString last = form.Memo1->document()->lastBlock().text();
            if (firstHoleMs < 0 && last == QLatin1String("Drill Nr.: 1 from 20")) {
                firstHoleMs = double(t.elapsed());
                cpuAtFirst = cpuSeconds();
            } else if (firstHoleMs >= 0 && lastMs < 0 && last.startsWith(QLatin1String("M5 "))) {
                lastMs = double(t.elapsed());
                cpuAtLast = cpuSeconds();
            }
        });
        form.btRunJobClick();
        if (firstHoleMs < 0 || lastMs < 0) {
            std::fprintf(stderr, "the job did not drill\n");
            return 1;
        }

        // Per hole: the 2 mm move at 500 mm/min, the 1 mm plunge and retract at
        // 1000 mm/min (which the machine's 500 mm/min top rate cuts down), each
        // from rest to rest and waited for; the idle-speed line; then the
        // spindle-off line's 100 ms once.
        const double moveMs = trapezoidMs(2.0, 500.0), strokeMs = trapezoidMs(1.0, 500.0);
        const double motionMs = moveMs + 2 * strokeMs;
        const double expectedMs = lineAndWaitMs(moveMs) + 2 * lineAndWaitMs(strokeMs) + 100.0;
        const double perHole = (lastMs - firstHoleMs - 100.0) / holes;
        const double wallMs = lastMs - firstHoleMs;
        jobMs[machine == Machine::Firmware ? 0 : 1] = wallMs;
        std::printf(
            "%s: job of %d holes %.0f ms: %.1f ms per hole; motion %.0f ms + fixed waits %.0f ms "
            "= %.0f ms; ratio %.3f\n",
            machineName(machine), holes, wallMs, perHole, motionMs, expectedMs - motionMs,
            expectedMs, perHole / expectedMs);
        std::printf("CPU while the job waits for the machine: %.2f %% of one core\n",
                    100.0 * (cpuAtLast - cpuAtFirst) * 1000.0 / wallMs);
        std::printf("Job: %s\n", qPrintable(form.pnSTATUS2->caption()));
        return 0;
    });
    if (jobMs[0] > 0 && jobMs[1] > 0)
        std::printf("20-hole job: firmware %.0f ms, grblsim %.0f ms, grblsim/firmware %.3f\n",
                    jobMs[0], jobMs[1], jobMs[1] / jobMs[0]);
    return status;
}
