// wallview-replay SCRIPT: the program headless, driven by a replay script.
// Exit code: the program's own; 64 for a bad script, 66 when it cannot be read.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "hosts/script/script_host.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wallview-replay SCRIPT\n");
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "wallview-replay: cannot read %s\n", argv[1]);
        return 66;
    }
    std::ostringstream text;
    text << in.rdbuf();
    Script script;
    std::string error;
    if (!ParseScript(text.str(), script, error)) {
        std::fprintf(stderr, "wallview-replay: %s: %s\n", argv[1], error.c_str());
        return 64;
    }
    return RunScript(script);
}
