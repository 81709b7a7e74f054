// wallview-replay [--plan FILE] [--video FILE [--video-size WxH]] SCRIPT:
// the program headless, driven by a replay script. With --plan, the editor
// starts with FILE's walls when FILE exists, and its walls are written to
// FILE when it ends. With --video, a video of the whole run with its sound
// is written to FILE as well.
// Exit code: the program's own; 64 for a bad command line or a bad script,
// 65 for a bad plan, 66 when the script or the plan cannot be read, 73 when
// a file the script asks for, the plan or the video cannot be written. Two
// outputs that would write one file are refused (64) before anything runs.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "hosts/script/replay_options.h"
#include "hosts/script/script_driver.h"
#include "hosts/script/script_host.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/data_files.h"
#include "hosts/shared/options.h"
#include "hosts/shared/output_file.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/standard_descriptors.h"

namespace {
constexpr int BadScriptExitCode = UsageExitCode;
constexpr int BadPlanExitCode = 65;
constexpr int CannotReadExitCode = 66;

// The outputs of the command line, and one of them and a file the script
// writes, that would write one file: said, and true.
bool RefuseSharedOutputs(const ReplayOptions& options, const Script& script) {
    std::vector<NamedOutput> outputs;
    if (!options.planFile.empty()) outputs.push_back({"--plan", options.planFile});
    if (!options.video.path.empty()) outputs.push_back({"--video", options.video.path});
    std::size_t given = outputs.size();
    for (const char* name : DataFileNames) outputs.push_back({"the data file", name});
    AddScriptOutputs(script, outputs);
    std::string error;
    if (!OutputsClash(outputs, given, error)) return false;
    std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
    return true;
}

// Ctrl+C, a kill or a closed terminal: a user break (exit code 255, the
// keyboard put back, the exit record written).
volatile std::sig_atomic_t breakRequested = 0;
}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    TakeSignalsAsUserBreak(&breakRequested);
    ReplayOptions options;
    int handled = HandleReplayCommandLine(argc, argv, options);
    if (handled >= 0) return handled;
    const char* path = options.script.c_str();
    const std::string& planPath = options.planFile;
    std::string error;
    Script script;
    int refused = LoadScriptFile("wallview-replay", path, script, error, &breakRequested);
    if (refused != 0) {
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        return refused;
    }
    if (RefuseSharedOutputs(options, script)) return UsageExitCode;
    if (!planPath.empty()) {
        std::vector<PlanWall> walls;
        switch (ReadPlanFile(planPath, walls, error)) {
        case PlanRead::Loaded:
            if (!script.startWalls.empty()) {
                std::fprintf(stderr,
                             "wallview-replay: %s: line %d: the script gives the editor's first walls, and so "
                             "does the plan %s\n",
                             Printable(path).c_str(), script.firstWallLine, Printable(planPath).c_str());
                return BadScriptExitCode;
            }
            script.startWalls = walls;
            break;
        case PlanRead::Missing: break;
        case PlanRead::Unreadable:
            std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
            return CannotReadExitCode;
        case PlanRead::Bad:
            std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
            return BadPlanExitCode;
        }
    }
    VideoSetup& video = options.video;
    video.progress = ::isatty(STDERR_FILENO) != 0;
    return RunScript(script, &breakRequested, planPath, video.path.empty() ? nullptr : &video);
}
