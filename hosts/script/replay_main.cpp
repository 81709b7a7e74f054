// wallview-replay SCRIPT: the program headless, driven by a replay script.
// Exit code: the program's own; 64 for a bad script, 66 when it cannot be
// read, 73 when a file it asks for cannot be written.
#include <cstdio>
#include <string>

#include "hosts/script/script_host.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/standard_descriptors.h"

namespace {
constexpr int BadScriptExitCode = 64;
constexpr int CannotReadExitCode = 66;

// Ctrl+C, a kill or a closed terminal: a user break (exit code 255, the
// keyboard put back, the exit record written).
volatile std::sig_atomic_t breakRequested = 0;
}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    TakeSignalsAsUserBreak(&breakRequested);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallview-replay SCRIPT\n");
        return BadScriptExitCode;
    }
    std::string error;
    Script script;
    {
        // The text is held only while it is parsed.
        std::string text;
        if (!ReadScriptFile(argv[1], text, error)) {
            std::fprintf(stderr, "wallview-replay: %s\n", error.c_str());
            return CannotReadExitCode;
        }
        if (!ParseScript(text, script, error)) {
            std::fprintf(stderr, "wallview-replay: %s: %s\n", Printable(argv[1]).c_str(), error.c_str());
            return BadScriptExitCode;
        }
    }
    return RunScript(script, &breakRequested);
}
