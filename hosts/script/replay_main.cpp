// wallview-replay [--plan FILE] SCRIPT: the program headless, driven by a
// replay script. With --plan, the editor starts with FILE's walls when FILE
// exists, and its walls are written to FILE when it ends.
// Exit code: the program's own; 64 for a bad command line or a bad script,
// 65 for a bad plan, 66 when the script or the plan cannot be read, 73 when
// a file the script asks for cannot be written.
#include <cstdio>
#include <string>

#include "hosts/script/script_driver.h"
#include "hosts/script/script_host.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/options.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/standard_descriptors.h"

namespace {
constexpr int BadScriptExitCode = UsageExitCode;
constexpr int BadPlanExitCode = 65;
constexpr int CannotReadExitCode = 66;

// Ctrl+C, a kill or a closed terminal: a user break (exit code 255, the
// keyboard put back, the exit record written).
volatile std::sig_atomic_t breakRequested = 0;
}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    TakeSignalsAsUserBreak(&breakRequested);
    HostOptions options;
    int handled = HandleCommandLine(CommandLineOf::Replay, argc, argv, options);
    if (handled >= 0) return handled;
    const char* path = options.script.c_str();
    const std::string& planPath = options.planFile;
    std::string error;
    Script script;
    int refused = LoadScriptFile("wallview-replay", path, script, error);
    if (refused != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return refused;
    }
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
    return RunScript(script, &breakRequested, planPath);
}
