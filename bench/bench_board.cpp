// Speed of the board: loading and drawing a full drill table (a plain file,
// and a CAD file read by the drill-file library), and one mouse move over it
// (every move scans all holes).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "core/drill_file_kind.h"
#include "form/unit2.h"
#include "support/fakes.h"
#include "ui/board_geometry.h"

using namespace qv;

namespace {

struct Window {
    test::ScriptedSerial serial;
    test::VirtualClock clock;
    test::RecordingDialogs dialogs;
    test::RecordingTone tone;
    TForm1 f{Platform{serial, clock, dialogs, tone}};
    Window() { f.Timer1->stop(); }
};

// A file of `header`, then the 1500 holes of a board of 60 x 25 on a 2.54 mm
// grid (about 152 x 64 mm), each line as `hole` writes it from the hole's
// index, column and row, then `footer`.
template <typename HoleLine>
QString writeBoard(const QTemporaryDir& dir, const char* name, QByteArray text, HoleLine hole,
                   const char* footer) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    for (int i = 0; i < MaxDrills; ++i) text += hole(i, i % 60, i / 60);
    text += footer;
    file.write(text);
    return path;
}

QString writeFullBoard(const QTemporaryDir& dir) {
    return writeBoard(
        dir, "full.drl", "M48\r\nMETRIC\r\nT01C0.8\r\n%\r\nT01\r\n",
        [](int, int col, int row) {
            return "X" + QByteArray::number(2.54 * col, 'f', 2) + "Y" +
                   QByteArray::number(2.54 * row, 'f', 2) + "\r\n";
        },
        "M30\r\n");
}

void BM_LoadAndDraw1500(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeFullBoard(dir);
    Window w;
    for (auto _ : state) {
        w.f.LoadFile(path);
        benchmark::DoNotOptimize(w.f.DrillCount);
    }
    if (w.f.DrillCount != MaxDrills) state.SkipWithError("the board did not load");
}
BENCHMARK(BM_LoadAndDraw1500)->Unit(benchmark::kMillisecond);

// The same board as Eagle 9 writes it (mm, three decimals, leading zeros
// left out) with two drill sizes: FILE hands it to the drill-file library,
// whose holes then fill the table with their sizes.
QString writeFullCadBoard(const QTemporaryDir& dir) {
    return writeBoard(
        dir, "full-eagle.drl",
        "M48\n;GenerationSoftware,Autodesk,EAGLE,9.6.2*%\nFMAT,2\nICI,OFF\n"
        "METRIC,TZ,000.000\nT1C0.800\nT2C1.000\n%\nG90\nM71\nT1\n",
        [](int i, int col, int row) {
            return QByteArray(i == MaxDrills / 2 ? "T2\n" : "") + "X" +
                   QByteArray::number(2540 * col) + "Y" + QByteArray::number(2540 * row) + "\n";
        },
        "M30\n");
}

void BM_LoadCadFileAndDraw1500(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeFullCadBoard(dir);
    Window w;
    for (auto _ : state) {
        w.f.LoadFile(path);
        benchmark::DoNotOptimize(w.f.DrillCount);
    }
    if (w.f.DrillCount != MaxDrills || w.f.cbDrillSize->count() != 3)
        state.SkipWithError("the board did not load with its two sizes");
}
BENCHMARK(BM_LoadCadFileAndDraw1500)->Unit(benchmark::kMillisecond);

// The look at the whole file that chooses the reader, part of every FILE.
void BM_ReaderChoice1500(benchmark::State& state) {
    QTemporaryDir dir;
    QFile file(writeFullBoard(dir));
    if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("no board");
    const QByteArray bytes = file.readAll();
    for (auto _ : state) benchmark::DoNotOptimize(readsAsPlainMillimetres(bytes));
    if (!readsAsPlainMillimetres(bytes)) state.SkipWithError("the plain board was not plain");
}
BENCHMARK(BM_ReaderChoice1500)->Unit(benchmark::kMicrosecond);

void BM_MouseMoveOver1500(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeFullBoard(dir);
    Window w;
    w.f.LoadFile(path);
    // Alternate between two neighbouring holes, so that every move takes the
    // ring off one hole and puts it on the other.
    const int x1 = 4 + 10 * 8, x2 = 4 + 11 * 8, y = 351 - 5 * 8;
    bool first = true;
    for (auto _ : state) {
        w.f.PlatineMouseMove(first ? x1 : x2, y);
        first = !first;
    }
    if (w.f.HoverDrill == 0) state.SkipWithError("no hole was ringed");
}
BENCHMARK(BM_MouseMoveOver1500)->Unit(benchmark::kMicrosecond);

// The two parts of a move: the scan of all holes, and one ring.
void BM_NearestOnly(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeFullBoard(dir);
    Window w;
    w.f.LoadFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(nearestDrill(w.f.DrillPoints.data(), 1500, 84, 311, 8, 355));
}
BENCHMARK(BM_NearestOnly)->Unit(benchmark::kMicrosecond);

void BM_RingOnly(benchmark::State& state) {
    QImage img(508, 355, QImage::Format_RGB32);
    for (auto _ : state) drawHoverRing(img, 84, 311, 8);
}
BENCHMARK(BM_RingOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
