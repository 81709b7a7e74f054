// wallview-bench: the cost of one whole frame of the program (preparation,
// overlays, depth fill, columns, brightness, copy, meter, motion), beside a
// baseline that writes and copies 64000 bytes, on the vector target chosen
// for the process (WALLVIEW_TARGET, else the widest this processor runs;
// named in the context lines and above the ratios). Unless told otherwise
// every case is run five times, only the aggregates shown, and its fastest
// run counts (other work on the machine only ever slows a run down); the
// ratio of each case to the baseline is printed at the end. The library's
// own options work as usual: --benchmark_filter picks cases (Baseline,
// Frame/NoWalls, Frame/Room12, Frame/Maze250, Frame/RandomWalls250),
// --benchmark_repetitions=N runs each case N times (the ratios then take the
// fastest of the N, or the one run), --benchmark_display_aggregates_only and
// --benchmark_report_aggregates_only choose what is shown,
// --benchmark_time_unit the unit of the library's lines (the ratio table is
// in nanoseconds whatever it is), --benchmark_format=json or csv changes
// what goes to standard output, --benchmark_out=FILE writes a report file as
// well.
//
// Scenes: bench/frame_scenes.h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

#include "app/program_state.h"
#include "bench/frame_scenes.h"
#include "common/vector_target.h"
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
    // Every case has the same counters, as the CSV format needs.
    state.counters["walls"] = 0;
}
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(Baseline)->ComputeStatistics("fastest", Fastest);

void Frame(benchmark::State& state, int scene) {
    SetUpProgram(scene);
    for (auto _ : state) {
        RunFrame(program);
        benchmark::ClobberMemory();
    }
    state.counters["walls"] = program.world.wallCount;
}

// Named for --benchmark_filter: Frame/NoWalls, Frame/Room12, Frame/Maze250,
// Frame/RandomWalls250.
BENCHMARK_CAPTURE(Frame, NoWalls, EmptyScene)->ComputeStatistics("fastest", Fastest);
BENCHMARK_CAPTURE(Frame, Room12, RoomScene)->ComputeStatistics("fastest", Fastest);
BENCHMARK_CAPTURE(Frame, Maze250, MazeScene)->ComputeStatistics("fastest", Fastest);
BENCHMARK_CAPTURE(Frame, RandomWalls250, RandomScene)->ComputeStatistics("fastest", Fastest);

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
    int64_t* repetitions = nullptr;  // the most runs a fastest time was taken of
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        using Run = benchmark::BenchmarkReporter::Run;
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // The library gives times in the run's unit.
            const double nanoseconds =
                run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "fastest") {
                const std::string& args = run.run_name.args;
                (*times)[run.run_name.function_name + (args.empty() ? "" : "/" + args)] = nanoseconds;
                *repetitions = std::max<int64_t>(*repetitions, run.repetitions);
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                (*times)[run.benchmark_name()] = nanoseconds;
            }
        }
        Base::ReportRuns(runs);
    }
};

// The times the ratios are worked out from, in nanoseconds, by case.
struct Collected {
    std::map<std::string, double> times;
    int64_t repetitions = 1;
};

template <class Reporter>
std::unique_ptr<benchmark::BenchmarkReporter> Collect(std::unique_ptr<Reporter> reporter, Collected& collected) {
    reporter->times = &collected.times;
    reporter->repetitions = &collected.repetitions;
    return reporter;
}

std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(const DisplayOptions& options, Collected& collected) {
    if (options.format == "json") return Collect(std::make_unique<Collecting<benchmark::JSONReporter>>(), collected);
    if (options.format == "csv") {
        // Still offered by the library, though marked for removal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        auto reporter = std::make_unique<Collecting<benchmark::CSVReporter>>();
#pragma GCC diagnostic pop
        return Collect(std::move(reporter), collected);
    }
    int flags = benchmark::ConsoleReporter::OO_None;
    if (options.color == "auto" ? ColourTerminal() : IsTrue(options.color))
        flags |= benchmark::ConsoleReporter::OO_Color;
    if (options.tabular) flags |= benchmark::ConsoleReporter::OO_Tabular;
    return Collect(std::make_unique<Collecting<benchmark::ConsoleReporter>>(
                       static_cast<benchmark::ConsoleReporter::OutputOptions>(flags)),
                   collected);
}

// The library's flags, with this program's defaults in front of those
// given (the last of a flag counts): five runs of each case, only their
// aggregates shown, unless a flag given says otherwise.
std::vector<char*> WithDefaults(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> arguments(argv, argv + argc);
    bool repetitionsGiven = false, aggregatesGiven = false;
    for (int n = 1; n < argc; ++n) {
        std::string value;
        repetitionsGiven |= FlagValue(argv[n], "benchmark_repetitions", value);
        aggregatesGiven |= FlagValue(argv[n], "benchmark_display_aggregates_only", value) ||
                           FlagValue(argv[n], "benchmark_report_aggregates_only", value);
    }
    if (!aggregatesGiven) arguments.insert(arguments.begin() + 1, aggregates);
    if (!repetitionsGiven) arguments.insert(arguments.begin() + 1, repetitions);
    arguments.push_back(nullptr);
    return arguments;
}

void PrintRatios(const Collected& collected, FILE* table) {
    auto base = collected.times.find("Baseline");
    if (base == collected.times.end() || base->second <= 0) {
        if (!collected.times.empty()) {
            std::fprintf(table, "\nNo ratios: the baseline was not run (add Baseline to --benchmark_filter).\n");
        }
        return;
    }
    const std::string runs = collected.repetitions > 1
                                 ? "fastest of " + std::to_string(collected.repetitions) + " runs each"
                                 : "one run each";
    std::fprintf(table, "\nRatio to the baseline (write and copy 64000 bytes, %.0f ns), %s, vector target %s:\n",
                 base->second, runs.c_str(), ChosenVectorTarget().name.c_str());
    for (const auto& [name, time] : collected.times) {
        if (name != "Baseline")
            std::fprintf(table, "  %-22s %8.2f   (%.0f ns)\n", name.c_str(), time / base->second, time);
    }
}

}  // namespace

// The ratio table follows the console output on standard output; with JSON
// or CSV there it goes to standard error, so that the output stays one
// document a tool can read.
int main(int argc, char** argv) {
    std::string targetError;
    if (!VectorTargetFromEnvironment(targetError)) {
        std::fprintf(stderr, "wallview-bench: %s\n", targetError.c_str());
        return VectorTargetExitCode;
    }
    const DisplayOptions options = ReadDisplayOptions(argc, argv);
    std::vector<char*> arguments = WithDefaults(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::AddCustomContext("vector target", ChosenVectorTarget().name);
    Collected collected;
    std::unique_ptr<benchmark::BenchmarkReporter> reporter = MakeReporter(options, collected);
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    std::fflush(stdout);
    std::cout.flush();
    PrintRatios(collected, options.format == "console" ? stdout : stderr);
    benchmark::Shutdown();
    return 0;
}
