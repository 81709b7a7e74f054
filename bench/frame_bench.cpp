// wallview-bench: the cost of one whole frame of the program (preparation,
// overlays, depth fill, columns, brightness, copy, meter, motion), beside a
// baseline that writes and copies 64000 bytes. Every case is run five times
// and its fastest run counts (other work on the machine only ever slows a
// run down); the ratio of each case to the baseline is printed at the end.
//
// Scenes: no walls; a twelve-sided room seen from inside; a maze of 250
// walls round the viewer (the most walls the table holds, laid out as a
// floor plan would be); and, for comparison, 250 walls with random ends
// anywhere on the map, crossing each other and the viewer's surroundings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "app/program_state.h"
#include "common/screen.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/textures.h"
#include "hosts/shared/headless_host.h"
#include "input/keyboard.h"
#include "platform/pc.h"
#include "world/world.h"

namespace {

// The machine on a virtual clock: nothing sleeps. Console lines (an error
// stop while setting up) are shown.
class BenchHost : public HeadlessHost {
public:
    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }
};

BenchHost host;
ProgramState program;

void AddWall(float x1, float y1, float x2, float y2) {
    World& world = program.world;
    ++world.wallCount;
    WallRecord& wall = world.WallTable[world.wallCount];
    wall.mapX1 = x1;
    wall.mapY1 = y1;
    wall.mapX2 = x2;
    wall.mapY2 = y2;
}

constexpr int EmptyScene = 0;
constexpr int RoomScene = 12;
constexpr int MazeScene = 250;
constexpr int RandomScene = -250;

// A maze of 9 x 24 cells of 10 x 10 with the viewer in the middle of a cell
// (cell edges at 35, 45, .. across and 55, 65, .. down): a perfect maze (one
// way between any two cells, dug by a depth-first walk with a fixed seed)
// leaves (9 + 1) x (24 + 1) = 250 walls, outer ones included.
void AddMaze() {
    constexpr int Rows = 9;
    constexpr int Columns = 24;
    constexpr float Cell = 10.0f;
    constexpr float Left = 35.0f;
    constexpr float Top = 55.0f;
    // Wall on the east side of (row, column) and on its south side.
    bool east[Rows][Columns];
    bool south[Rows][Columns];
    bool visited[Rows][Columns] = {};
    for (auto& row : east) std::fill(std::begin(row), std::end(row), true);
    for (auto& row : south) std::fill(std::begin(row), std::end(row), true);
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int stack[Rows * Columns][2];
    int depth = 0;
    stack[depth][0] = Rows / 2;
    stack[depth][1] = Columns / 2;
    ++depth;
    visited[Rows / 2][Columns / 2] = true;
    while (depth > 0) {
        const int r = stack[depth - 1][0];
        const int c = stack[depth - 1][1];
        int choices[4][2];
        int count = 0;
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& step : steps) {
            const int nr = r + step[0];
            const int nc = c + step[1];
            if (nr >= 0 && nr < Rows && nc >= 0 && nc < Columns && !visited[nr][nc]) {
                choices[count][0] = nr;
                choices[count][1] = nc;
                ++count;
            }
        }
        if (count == 0) {
            --depth;
            continue;
        }
        const int* to = choices[next(static_cast<uint32_t>(count))];
        if (to[0] != r) {
            south[std::min(r, to[0])][c] = false;
        } else {
            east[r][std::min(c, to[1])] = false;
        }
        visited[to[0]][to[1]] = true;
        stack[depth][0] = to[0];
        stack[depth][1] = to[1];
        ++depth;
    }
    for (int c = 0; c < Columns; ++c) AddWall(Left + c * Cell, Top, Left + (c + 1) * Cell, Top);
    for (int r = 0; r < Rows; ++r) AddWall(Left, Top + r * Cell, Left, Top + (r + 1) * Cell);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const float x = Left + c * Cell;
            const float y = Top + r * Cell;
            if (east[r][c]) AddWall(x + Cell, y, x + Cell, y + Cell);
            if (south[r][c]) AddWall(x, y + Cell, x + Cell, y + Cell);
        }
    }
}

// The program as it stands when the walk-through begins, with the walls the
// scene asks for.
void SetUpProgram(int scene) {
    PrepareMachine(host, ProgramOptions{});
    program = ProgramState{};
    std::filesystem::current_path(WALLVIEW_RUN_DIR);
    StartGraphics(0, "");
    LoadPalette(program.palette);
    if (scene == RoomScene) {
        // A twelve-sided room round the start point.
        const float xs[12] = {110, 150, 190, 230, 250, 250, 230, 190, 150, 110, 90, 90};
        const float ys[12] = {50, 40, 40, 50, 80, 120, 150, 160, 160, 150, 120, 80};
        for (int i = 0; i < 12; ++i) AddWall(xs[i], ys[i], xs[(i + 1) % 12], ys[(i + 1) % 12]);
    } else if (scene == MazeScene) {
        AddMaze();
    } else if (scene == RandomScene) {
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 16) % 64) * 5.0f;
        };
        for (int i = 0; i < 250; ++i) AddWall(next(), next() * 0.625f, next(), next() * 0.625f);
    }
    InstallKeyboardHandler(program.keyboard);
    SetViewerDefaults(program.scene);
    LoadTextures(program.textures);
    program.FrameBuffer = static_cast<uint8_t*>(GetMem(ScreenBytes));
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
