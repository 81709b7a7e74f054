// wallview-replay SCRIPT: the program headless, driven by a replay script.
// Exit code: the program's own; 64 for a bad command line or a bad script,
// 66 when the script cannot be read.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "hosts/script/script_host.h"
#include "hosts/shared/options.h"

int main(int argc, char** argv) {
    HostOptions options;
    int handled = HandleCommandLine(CommandLineOf::Replay, argc, argv, options);
    if (handled >= 0) return handled;
    const char* path = options.script.c_str();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wallview-replay: cannot read %s\n", path);
        return 66;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Script script;
    std::string error;
    if (!ParseScript(text.str(), script, error)) {
        std::fprintf(stderr, "wallview-replay: %s: %s\n", path, error.c_str());
        return UsageExitCode;
    }
    return RunScript(script);
}
