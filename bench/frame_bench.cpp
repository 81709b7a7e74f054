// wallview-bench: the cost of one whole frame of the program (preparation,
// overlays, depth fill, columns, brightness, copy, meter, motion), beside a
// baseline that writes and copies 64000 bytes. Prints each case's ratio to
// the baseline at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "app/program.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/textures.h"
#include "input/keyboard.h"
#include "input/motion.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "render/angles.h"
#include "world/world.h"

namespace {

// A host whose clock only moves when the machine waits: nothing sleeps.
class BenchHost : public Host {
public:
    uint64_t now = 0;
    uint64_t NowUs() override { return now; }
    uint32_t StartTimeOfDay() override { return 12u * 360000u; }
    void WaitUntil(uint64_t untilUs) override {
        if (untilUs > now) now = untilUs;
    }
    void Idle(uint64_t) override {}
    void PollCost() override { now += 10; }
    void PumpInput() override {}
    bool OpenDisplay(char*, uint32_t) override { return true; }
    void Present(const uint8_t*, const uint8_t*) override {}
    void ToneOn(uint16_t) override {}
    void ToneOff() override {}
    void ConsoleClear() override {}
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
    if (scene == 12) {
        // A twelve-sided room round the start point.
        const float xs[12] = {110, 150, 190, 230, 250, 250, 230, 190, 150, 110, 90, 90};
        const float ys[12] = {50, 40, 40, 50, 80, 120, 150, 160, 160, 150, 120, 80};
        for (int i = 0; i < 12; ++i) AddWall(xs[i], ys[i], xs[(i + 1) % 12], ys[(i + 1) % 12]);
    } else if (scene == 250) {
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 16) % 64) * 5.0f;
        };
        for (int i = 0; i < 250; ++i) AddWall(next(), next() * 0.625f, next(), next() * 0.625f);
    }
    InstallKeyboardHandler();
    playerX = 160.0f;
    playerY = 100.0f;
    eyeHeight = 9.52f;
    focalLength = 165.993f;
    heading = 0;
    DeriveViewFromHeading();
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
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Baseline);

void WholeFrame(benchmark::State& state) {
    SetUpProgram(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RunFrame();
        benchmark::ClobberMemory();
    }
    state.counters["walls"] = wallCount;
}
BENCHMARK(WholeFrame)->Arg(0)->Arg(12)->Arg(250);

// Collects each case's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto base = reporter.times.find("Baseline");
    if (base != reporter.times.end() && base->second > 0) {
        std::printf("\nRatio to the baseline (write and copy 64000 bytes):\n");
        for (const auto& [name, time] : reporter.times) {
            if (name != "Baseline") std::printf("  %-20s %8.2f\n", name.c_str(), time / base->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
