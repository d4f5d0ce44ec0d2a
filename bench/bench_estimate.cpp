// The job's time estimate against a real-time job on grblsim: a board of 200
// holes in three sizes, drilled with the bit in the spindle in the file's
// order. Reported: the estimate made before RUN from the moves, the strokes
// and the protocol's waits (core/job_time.h, with grblsim's own rates) and
// the real time from the first hole to the machine back at the load
// position; then, half-way, the window's "left" in its title (which assumes
// GRBL's default rates and is corrected by the holes timed so far) against
// the time that was really left.
#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>

#include "core/job_time.h"
#include "real_time_rig.h"

using namespace qv::bench;

namespace {

// grblsim's motion, faster than GRBL's defaults so that 200 holes take
// minutes, not a quarter of an hour.
constexpr double kRapid = 3000;
constexpr double kAccel = 200;

// Three tools side by side, each a band of 2.54 mm grid rows written row by
// row back and forth; 0.8 mm 70 holes, 1.0 mm 70, 1.2 mm 60.
QByteArray board() {
    QByteArray file = "M48\r\nMETRIC\r\nT1C0.800\r\nT2C1.000\r\nT3C1.200\r\n%\r\n";
    const int columns[] = {7, 7, 6};
    int first = 0;
    for (int tool = 0; tool < 3; ++tool) {
        file += "T" + QByteArray::number(tool + 1) + "\r\n";
        for (int row = 0; row < 10; ++row)
            for (int k = 0; k < columns[tool]; ++k) {
                const int column = first + (row % 2 == 0 ? k : columns[tool] - 1 - k);
                file += "X" + QByteArray::number(2.54 * (column + 1), 'f', 2) + "Y" +
                        QByteArray::number(2.54 * (row + 1), 'f', 2) + "\r\n";
            }
        first += columns[tool] + 2;
    }
    return file + "M30\r\n";
}

// "about 0:01:05 left" in the title, in ms; -1 when it says none.
double titleLeftMs(const QString& title) {
    static const QRegularExpression left(QStringLiteral("about (\\d+):(\\d\\d):(\\d\\d) left"));
    const auto m = left.match(title);
    if (!m.hasMatch()) return -1;
    return 1000.0 * (m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 +
                     m.captured(3).toInt());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RealTimeRig rig;
    if (!rig.start({"--rapid", QString::number(kRapid), "--accel", QString::number(kAccel)}))
        return 1;
    qv::TForm1& form = *rig.form;
    QFile drl(rig.dir.filePath("three-sizes.drl"));
    const QByteArray file = board();
    if (!drl.open(QIODevice::WriteOnly) || drl.write(file) != file.size()) return 1;
    drl.close();
    form.LoadFile(drl.fileName());
    if (form.DrillCount != 200) {
        std::fprintf(stderr, "the board did not load: %d holes\n", form.DrillCount);
        return 1;
    }
    form.ZDrillDepth = "1.00";
    form.ZDNspeed = "F1000";
    form.ZUPspeed = "F1000";
    form.cbAutoCorrect->setChecked(false);

    // The estimate before RUN with the machine's own rates, from the first
    // hole (the spindle on) back to the load position, where the operator
    // confirmed the origin.
    const qv::JobTimeModel model(form, qv::MachineMotion{kRapid, kRapid, kAccel, kAccel});
    const auto holes = qv::holesStillToDrill(form.DrillSequence, form.DrillFlags, form.DrillCount);
    const double estimateMs = qv::jobTimeMs(model, form.DrillPoints, holes, {}, {}, true);

    QTimer confirm;
    confirmEveryPrompt(form, confirm);

    QElapsedTimer t;
    double firstHoleMs = -1, halfMs = -1, endMs = -1, halfTitleMs = -1;
    t.start();
    QObject::connect(form.Memo1, &QPlainTextEdit::textChanged, [&] {
        const QString last = form.Memo1->document()->lastBlock().text();
        if (firstHoleMs < 0 && last == QLatin1String("Drill Nr.: 1 from 200")) {
            firstHoleMs = double(t.elapsed());
        } else if (halfMs < 0 && last == QLatin1String("Drill Nr.: 101 from 200")) {
            // Hole 100 confirmed: the title says what is left.
            halfMs = double(t.elapsed());
            halfTitleMs = titleLeftMs(form.windowTitle());
        } else if (firstHoleMs >= 0 && endMs < 0 && last.startsWith(QLatin1String("G92X0Y0 "))) {
            endMs = double(t.elapsed());
        }
    });
    form.btRunJobClick();
    if (firstHoleMs < 0 || halfMs < 0 || endMs < 0) {
        std::fprintf(stderr, "the job did not drill the board\n");
        return 1;
    }
    const double realMs = endMs - firstHoleMs;
    std::printf("200 holes, 3 sizes, grblsim at %.0f mm/min and %.0f mm/s^2: estimate %.1f s, "
                "real %.1f s, error %+.1f %%\n",
                kRapid, kAccel, estimateMs / 1000, realMs / 1000,
                100.0 * (estimateMs - realMs) / realMs);
    const double leftMs = endMs - halfMs;
    std::printf("Half-way, the title's time left (GRBL's default rates assumed, corrected by the "
                "100 holes timed): %.0f s, really left %.1f s, error %+.1f %%\n",
                halfTitleMs / 1000, leftMs / 1000, 100.0 * (halfTitleMs - leftMs) / leftMs);
    std::printf("Job: %s\n", qPrintable(form.pnSTATUS2->caption()));
    return 0;
}
