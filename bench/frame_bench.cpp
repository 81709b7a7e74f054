// wallview-bench: the cost of one whole frame of the program (preparation,
// overlays, depth fill, columns, brightness, copy, meter, motion), beside a
// baseline that writes and copies 64000 bytes. Every case is run five times
// and its fastest run counts (other work on the machine only ever slows a
// run down); the ratio of each case to the baseline is printed at the end.
// The library's own options work as usual: --benchmark_filter picks cases
// (Baseline, Frame/NoWalls, Frame/Room12, Frame/Maze250,
// Frame/RandomWalls250), --benchmark_format=json or csv changes what goes to
// standard output, --benchmark_out=FILE writes a report file as well.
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
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/program.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/textures.h"
#include "input/keyboard.h"
#include "input/motion.h"
#include "platform/graphics.h"
#include "hosts/headless_host.h"
#include "platform/machine.h"
#include "render/angles.h"
#include "world/world.h"

namespace {

// The machine on a virtual clock: nothing sleeps. Console lines (an error
// stop while setting up) are shown.
class BenchHost : public HeadlessHost {
public:
    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }
};

BenchHost host;

void AddWall(float x1, float y1, float x2, float y2) {
    ++wallCount;
    WallTable[wallCount].mapX1 = x1;
    WallTable[wallCount].mapY1 = y1;
    WallTable[wallCount].mapX2 = x2;
    WallTable[wallCount].mapY2 = y2;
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
    machine::Attach(&host, machine::Options{});
    std::filesystem::current_path(WALLVIEW_RUN_DIR);
    BuildAngleTables();
    ClearKeyState();
    StartGraphics(0, "");
    LoadPalette();
    brightnessOffset = 0;
    std::memset(WallTable, 0, sizeof WallTable);
    wallCount = 0;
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
    InstallKeyboardHandler();
    SetViewerDefaults();
    LoadTextures();
    FrameBuffer = static_cast<uint8_t*>(GetMem(64000));
    frameCount = 0;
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
    // Every case has the same counters, as the CSV format needs.
    state.counters["walls"] = 0;
}
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(Baseline)->Repetitions(5)->ComputeStatistics("fastest", Fastest)->DisplayAggregatesOnly();

void Frame(benchmark::State& state, int scene) {
    SetUpProgram(scene);
    for (auto _ : state) {
        RunFrame();
        benchmark::ClobberMemory();
    }
    state.counters["walls"] = wallCount;
}

// Named for --benchmark_filter: Frame/NoWalls, Frame/Room12, Frame/Maze250,
// Frame/RandomWalls250.
BENCHMARK_CAPTURE(Frame, NoWalls, EmptyScene)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest)
    ->DisplayAggregatesOnly();
BENCHMARK_CAPTURE(Frame, Room12, RoomScene)->Repetitions(5)->ComputeStatistics("fastest", Fastest)->DisplayAggregatesOnly();
BENCHMARK_CAPTURE(Frame, Maze250, MazeScene)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest)
    ->DisplayAggregatesOnly();
BENCHMARK_CAPTURE(Frame, RandomWalls250, RandomScene)
    ->Repetitions(5)
    ->ComputeStatistics("fastest", Fastest)
    ->DisplayAggregatesOnly();

// The display options the library itself reads: --benchmark_format,
// --benchmark_color and --benchmark_counters_tabular (its flags are not
// visible from outside it, so they are read here the same way).
struct DisplayOptions {
    std::string format = "console";
    std::string color = "auto";
    bool tabular = false;
};

bool FlagValue(const char* argument, const char* name, std::string& value) {
    const char* text = argument;
    if (*text != '-') return false;
    ++text;
    if (*text == '-') ++text;
    const size_t length = std::strlen(name);
    if (std::strncmp(text, name, length) != 0) return false;
    text += length;
    if (*text == '\0') {
        value = "true";  // a bare boolean flag
        return true;
    }
    if (*text != '=') return false;
    value = text + 1;
    return true;
}

bool IsTrue(const std::string& value) {
    std::string lower;
    for (char ch : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower == "true" || lower == "yes" || lower == "1" || lower == "t" || lower == "y" || lower == "on";
}

DisplayOptions ReadDisplayOptions(int argc, char** argv) {
    DisplayOptions options;
    for (int n = 1; n < argc; ++n) {
        std::string value;
        if (FlagValue(argv[n], "benchmark_format", value)) options.format = value;
        if (FlagValue(argv[n], "benchmark_color", value)) options.color = value;
        if (FlagValue(argv[n], "benchmark_counters_tabular", value)) options.tabular = IsTrue(value);
    }
    return options;
}

bool ColourTerminal() {
    if (!isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// A reporter of the chosen format that also keeps each case's fastest time
// (or the time of its single run, when run with other options) for the
// ratios printed at the end.
template <class Base>
class Collecting : public Base {
public:
    using Base::Base;
    std::map<std::string, double>* times = nullptr;
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        using Run = benchmark::BenchmarkReporter::Run;
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "fastest") {
                const std::string& args = run.run_name.args;
                (*times)[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                (*times)[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        Base::ReportRuns(runs);
    }
};

std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(const DisplayOptions& options,
                                                           std::map<std::string, double>& times) {
    if (options.format == "json") {
        auto reporter = std::make_unique<Collecting<benchmark::JSONReporter>>();
        reporter->times = &times;
        return reporter;
    }
    if (options.format == "csv") {
        // Still offered by the library, though marked for removal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        auto reporter = std::make_unique<Collecting<benchmark::CSVReporter>>();
#pragma GCC diagnostic pop
        reporter->times = &times;
        return reporter;
    }
    int flags = benchmark::ConsoleReporter::OO_None;
    if (options.color == "auto" ? ColourTerminal() : IsTrue(options.color)) flags |= benchmark::ConsoleReporter::OO_Color;
    if (options.tabular) flags |= benchmark::ConsoleReporter::OO_Tabular;
    auto reporter = std::make_unique<Collecting<benchmark::ConsoleReporter>>(
        static_cast<benchmark::ConsoleReporter::OutputOptions>(flags));
    reporter->times = &times;
    return reporter;
}

}  // namespace

// The ratio table follows the console output on standard output; with JSON
// or CSV there it goes to standard error, so that the output stays one
// document a tool can read.
int main(int argc, char** argv) {
    const DisplayOptions options = ReadDisplayOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::map<std::string, double> times;
    std::unique_ptr<benchmark::BenchmarkReporter> reporter = MakeReporter(options, times);
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    std::fflush(stdout);
    std::cout.flush();
    FILE* table = options.format == "console" ? stdout : stderr;
    auto base = times.find("Baseline");
    if (base != times.end() && base->second > 0) {
        std::fprintf(table, "\nRatio to the baseline (write and copy 64000 bytes, %.0f ns), fastest of 5 runs each:\n",
                     base->second);
        for (const auto& [name, time] : times) {
            if (name != "Baseline") {
                std::fprintf(table, "  %-22s %8.2f   (%.0f ns)\n", name.c_str(), time / base->second, time);
            }
        }
    } else if (!times.empty()) {
        std::fprintf(table, "\nNo ratios: the baseline was not run (add Baseline to --benchmark_filter).\n");
    }
    benchmark::Shutdown();
    return 0;
}
