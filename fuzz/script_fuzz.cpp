// Fuzz target: the replay script parser with any text. A script it takes has
// its events in time order; one it refuses names a line of the text.
#include <cstdlib>
#include <string>

#include "hosts/shared/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Script script;
    std::string error;
    if (ParseScript(text, script, error)) {
        for (std::size_t i = 1; i < script.events.size(); ++i) {
            if (script.events[i].timeUs < script.events[i - 1].timeUs) __builtin_trap();
        }
        if (!error.empty()) __builtin_trap();
    } else {
        std::size_t lines = 0;
        for (char c : text) lines += c == '\n';
        if (!text.empty() && text.back() != '\n') ++lines;
        if (error.compare(0, 5, "line ") != 0) __builtin_trap();
        long line = std::strtol(error.c_str() + 5, nullptr, 10);
        if (line < 1 || static_cast<std::size_t>(line) > lines) __builtin_trap();
    }
    return 0;
}
