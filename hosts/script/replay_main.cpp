// wallview-replay SCRIPT: the program headless, driven by a replay script.
// Exit code: the program's own; 64 for a bad command line or a bad script,
// 66 when the script cannot be read, 73 when a file it asks for cannot be
// written.
#include <cstdio>
#include <string>

#include "hosts/script/script_host.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/options.h"
#include "hosts/shared/standard_descriptors.h"

namespace {
constexpr int BadScriptExitCode = UsageExitCode;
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
    std::string error;
    Script script;
    {
        // The text is held only while it is parsed.
        std::string text;
        if (!ReadScriptFile(path, text, error)) {
            std::fprintf(stderr, "wallview-replay: %s\n", error.c_str());
            return CannotReadExitCode;
        }
        if (!ParseScript(text, script, error)) {
            std::fprintf(stderr, "wallview-replay: %s: %s\n", Printable(path).c_str(), error.c_str());
            return BadScriptExitCode;
        }
    }
    return RunScript(script, &breakRequested);
}
