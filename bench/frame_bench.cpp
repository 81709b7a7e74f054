// wallview-bench: the cost of one whole frame of the program (preparation,
// overlays, depth fill, columns, brightness, copy, meter, motion), beside a
// baseline that writes and copies 64000 bytes. Every case is run five times
// and its fastest run counts (other work on the machine only ever slows a
// run down); the ratio of each case to the baseline is printed at the end.
//
// Scenes: bench/frame_scenes.h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "app/program_state.h"
#include "bench/frame_scenes.h"
#include "hosts/shared/headless_host.h"

namespace {

// The machine on a virtual clock: nothing sleeps. Console lines (an error
// stop while setting up) are shown.
class BenchHost : public HeadlessHost {
public:
    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }
};

BenchHost host;
ProgramState program;

// The program at the start of the walk-through, its data files from the run
// folder.
void SetUpProgram(int scene) {
    std::filesystem::current_path(WALLVIEW_RUN_DIR);
    SetUpScene(host, program, scene);
}

void Baseline(benchmark::State& state) {
    static uint8_t picture[64000];
    static uint8_t screen[64000];
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(picture, value++, sizeof picture);
        benchmark::DoNotOptimize(picture);
        std::memcpy(screen, picture, sizeof screen);
        // The copy is kept: the screen is seen to be used.
        benchmark::DoNotOptimize(screen);
        benchmark::ClobberMemory();
    }
}
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(Baseline)->Repetitions(5)->ComputeStatistics("fastest", Fastest)->DisplayAggregatesOnly();

void RunScene(benchmark::State& state, int scene) {
    SetUpProgram(scene);
    for (auto _ : state) {
        RunFrame(program);
        benchmark::ClobberMemory();
    }
    state.counters["walls"] = program.world.wallCount;
}

void WholeFrame(benchmark::State& state) { RunScene(state, static_cast<int>(state.range(0))); }
BENCHMARK(WholeFrame)
    ->Arg(EmptyScene)
    ->Arg(RoomScene)
    ->Arg(MazeScene)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest)
    ->DisplayAggregatesOnly();

void RandomWalls250(benchmark::State& state) { RunScene(state, RandomScene); }
BENCHMARK(RandomWalls250)->Repetitions(5)->ComputeStatistics("fastest", Fastest)->DisplayAggregatesOnly();

// Collects each case's fastest time so that the ratios can be printed at the
// end (or the time of its single run, when run with other options).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "fastest") {
                const std::string& args = run.run_name.args;
                times[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Colours only on a terminal.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto base = reporter.times.find("Baseline");
    if (base != reporter.times.end() && base->second > 0) {
        std::printf("\nRatio to the baseline (write and copy 64000 bytes, %.0f ns), fastest of 5 runs each:\n",
                    base->second);
        for (const auto& [name, time] : reporter.times) {
            if (name != "Baseline") std::printf("  %-20s %8.2f   (%.0f ns)\n", name.c_str(), time / base->second, time);
        }
    }
    benchmark::Shutdown();
    return 0;
}
