// Speed of quorvandel-prep: reading and writing a 10,000-hole drill file,
// ordering 1,500 holes for a short travel (with the travel it saves against
// nearest neighbour alone, as counters), and ordering 10,000 and 100,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "prep/cli.h"
#include "prep/excellon.h"
#include "prep/geometry.h"
#include "prep/output.h"
#include "prep/plan.h"

using namespace qv::prep;

namespace {

// An Altium-style inch file (INCH,LZ, 2:5, X or Y alone where it repeats) of
// `count` holes over a 150 x 90 mm board in four tools.
std::string altiumFile(int count) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> x(10000, 590000), y(10000, 350000);
    std::string out =
        "M48\n;Layer_Color=9474304\n;FILE_FORMAT=2:5\nINCH,LZ\n;TYPE=PLATED\n"
        "T1F00S00C0.0120\nT2F00S00C0.0320\nT3F00S00C0.0400\nT4F00S00C0.1260\n%\n";
    auto number = [](int v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%07d", v);
        std::string s = buf;
        while (s.size() > 2 && s.back() == '0') s.pop_back();  // trailing zeros left out
        return s;
    };
    int lastX = -1, lastY = -1;
    for (int i = 0; i < count; ++i) {
        if (i % (count / 4) == 0) out += "T0" + std::to_string(1 + i / (count / 4)) + "\n";
        const int hx = x(rng), hy = i % 3 == 0 && lastY >= 0 ? lastY : y(rng);
        out += (hx != lastX ? "X" + number(hx) : "") + (hy != lastY ? "Y" + number(hy) : "") + "\n";
        lastX = hx;
        lastY = hy;
    }
    return out + "M30\n";
}

void BM_Read10000(benchmark::State& state) {
    const std::string text = altiumFile(10000);
    for (auto _ : state) {
        const DrillReading r = readDrillFile(text);
        benchmark::DoNotOptimize(r.holes.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Read10000)->Unit(benchmark::kMillisecond);

void BM_Write10000(benchmark::State& state) {
    const DrillReading r = readDrillFile(altiumFile(10000));
    const Plan plan = makePlan(r, {});
    for (auto _ : state) {
        const std::string text = drillFileText(plan.jobs.front(), r, plan, "board.txt");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Write10000)->Unit(benchmark::kMillisecond);

// The whole program on files: read, guess nothing (the header says it all),
// plan, summary, write through a temporary file and rename.
void BM_Program10000(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "bench_prep";
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "board.txt").string(), out = (dir / "board-mm.drl").string();
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        const std::string text = altiumFile(10000);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        std::ostringstream o, e;
        if (runPrep({in, "-o", out}, o, e) != 0) state.SkipWithError(e.str().c_str());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Program10000)->Unit(benchmark::kMillisecond);

// 1,500 holes as a board has them: 60 chips of two rows of 8 pins on a
// 2.54 mm pitch, and 540 vias, on 150 x 90 mm, in the order a CAD program
// lists them (chip by chip, then the vias).
std::vector<Point> board1500() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(5, 130), y(5, 75), vx(0, 150), vy(0, 90);
    std::vector<Point> p;
    for (int chip = 0; chip < 60; ++chip) {
        const double cx = x(rng), cy = y(rng);
        for (int row = 0; row < 2; ++row)
            for (int pin = 0; pin < 8; ++pin) p.push_back({cx + 2.54 * pin, cy + 7.62 * row});
    }
    while (p.size() < 1500) p.push_back({vx(rng), vy(rng)});
    return p;
}

void BM_OrderShortest1500(benchmark::State& state) {
    const std::vector<Point> p = board1500();
    const Point origin{0, 0};
    std::vector<std::size_t> fileOrder(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) fileOrder[i] = i;
    std::vector<std::size_t> order;
    for (auto _ : state) {
        order = shortOrder(p, origin);
        benchmark::DoNotOptimize(order.data());
    }
    const double file = pathLength(p, fileOrder, origin);
    const double nn = pathLength(p, nearestNeighbourOrder(p, origin), origin);
    const double opt = pathLength(p, order, origin);
    state.counters["travel_file_mm"] = file;
    state.counters["travel_nn_mm"] = nn;
    state.counters["travel_2opt_mm"] = opt;
    state.counters["saved_vs_nn_pct"] = 100.0 * (nn - opt) / nn;
}
BENCHMARK(BM_OrderShortest1500)->Unit(benchmark::kMillisecond);

void BM_NearestNeighbourOnly1500(benchmark::State& state) {
    const std::vector<Point> p = board1500();
    for (auto _ : state) {
        auto order = nearestNeighbourOrder(p, {0, 0});
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_NearestNeighbourOnly1500)->Unit(benchmark::kMillisecond);

// `count` holes as a large board has them: rows of pins on a 2.54 mm pitch
// and vias between, on 300 x 200 mm, listed chip by chip as a CAD program
// does.
std::vector<Point> largeBoard(std::size_t count) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> x(5, 270), y(5, 185), vx(0, 300), vy(0, 200);
    std::vector<Point> p;
    while (p.size() < count * 2 / 3) {
        const double cx = x(rng), cy = y(rng);
        for (int row = 0; row < 2; ++row)
            for (int pin = 0; pin < 10; ++pin) p.push_back({cx + 2.54 * pin, cy + 7.62 * row});
    }
    p.resize(count * 2 / 3);
    while (p.size() < count) p.push_back({vx(rng), vy(rng)});
    return p;
}

void BM_NearestNeighbour(benchmark::State& state) {
    const std::vector<Point> p = largeBoard(std::size_t(state.range(0)));
    for (auto _ : state) {
        auto order = nearestNeighbourOrder(p, {0, 0});
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NearestNeighbour)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What --order shortest does: nearest neighbour, then 2-opt.
void BM_OrderShortest(benchmark::State& state) {
    const std::vector<Point> p = largeBoard(std::size_t(state.range(0)));
    std::vector<std::size_t> order;
    for (auto _ : state) {
        order = shortOrder(p, {0, 0});
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["travel_nn_mm"] = pathLength(p, nearestNeighbourOrder(p, {0, 0}), {0, 0});
    state.counters["travel_2opt_mm"] = pathLength(p, order, {0, 0});
}
BENCHMARK(BM_OrderShortest)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
