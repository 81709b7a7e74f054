#include "hosts/shared/options.h"

#include "common/vector_target.h"

#include <cstdio>
#include <cstring>

#ifndef WALLVIEW_VERSION
#define WALLVIEW_VERSION "unknown"
#endif

namespace {

constexpr unsigned ForWindow = 1;
constexpr unsigned ForReplay = 2;

constexpr int MaxScale = 16;
constexpr int MinWindowWidth = 320;
constexpr int MinWindowHeight = 240;
constexpr int MaxWindowSide = 16384;

// A whole number of decimal digits only, within min..max.
bool ParseWhole(const std::string& text, int min, int max, int& value) {
    if (text.empty() || text.size() > 9) return false;
    int parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + (c - '0');
    }
    if (parsed < min || parsed > max) return false;
    value = parsed;
    return true;
}

// Each option's setter returns "" when the value is good, or what a good
// value looks like.
using Setter = std::string (*)(HostOptions&, const std::string&);

struct OptionEntry {
    const char* name;       // without the leading "--"
    const char* valueName;  // nullptr for an option that takes no value
    unsigned programs;
    const char* help;
    Setter set;
};

const OptionEntry Entries[] = {
    {"fullscreen", nullptr, ForWindow, "start in full screen (F11 or Alt+Enter toggles it)",
     [](HostOptions& o, const std::string&) {
         o.fullScreen = true;
         return std::string();
     }},
    {"scale", "N", ForWindow, "open the window N times 320 x 240 (1 to 16)",
     [](HostOptions& o, const std::string& v) {
         return ParseWhole(v, 1, MaxScale, o.scale) ? std::string() : std::string("a whole number from 1 to 16");
     }},
    {"window", "WxH", ForWindow, "open the window W x H pixels (at least 320x240)",
     [](HostOptions& o, const std::string& v) {
         std::size_t x = v.find_first_of("xX");
         int width = 0;
         int height = 0;
         if (x == std::string::npos || !ParseWhole(v.substr(0, x), MinWindowWidth, MaxWindowSide, width) ||
             !ParseWhole(v.substr(x + 1), MinWindowHeight, MaxWindowSide, height)) {
             return std::string("WIDTHxHEIGHT, from 320x240 to 16384x16384");
         }
         o.windowWidth = width;
         o.windowHeight = height;
         return std::string();
     }},
    {"scaling", "MODE", ForWindow, "sharp (the default), nearest or integer",
     [](HostOptions& o, const std::string& v) {
         if (v == "sharp") o.scaling = Scaling::Sharp;
         else if (v == "nearest") o.scaling = Scaling::Nearest;
         else if (v == "integer") o.scaling = Scaling::Integer;
         else return std::string("sharp, nearest or integer");
         return std::string();
     }},
    {"volume", "N", ForWindow, "the speaker's volume, 0 to 100 (default 50)",
     [](HostOptions& o, const std::string& v) {
         return ParseWhole(v, 0, 100, o.volume) ? std::string() : std::string("a whole number from 0 to 100");
     }},
    {"mute", nullptr, ForWindow, "no sound (no sound device is opened)",
     [](HostOptions& o, const std::string&) {
         o.mute = true;
         return std::string();
     }},
    {"plan", "FILE", ForWindow | ForReplay, "the floor plan to start from and to keep",
     [](HostOptions& o, const std::string& v) {
         if (v.empty()) return std::string("a file name");
         o.planFile = v;
         return std::string();
     }},
    {"record", "FILE", ForWindow, "record the session as a replay script",
     [](HostOptions& o, const std::string& v) {
         if (v.empty()) return std::string("a file name");
         o.recordFile = v;
         return std::string();
     }},
    {"continue", nullptr, ForWindow, "start the editor from the newest kept plan",
     [](HostOptions& o, const std::string&) {
         o.continueLast = true;
         return std::string();
     }},
    {"play", "FILE", ForWindow, "show the replay script FILE in the window, as recorded",
     [](HostOptions& o, const std::string& v) {
         if (v.empty()) return std::string("a file name");
         o.playFile = v;
         return std::string();
     }},
    {"help", nullptr, ForWindow | ForReplay, "print this help and exit",
     [](HostOptions& o, const std::string&) {
         o.help = true;
         return std::string();
     }},
    {"version", nullptr, ForWindow | ForReplay, "print the version and exit",
     [](HostOptions& o, const std::string&) {
         o.version = true;
         return std::string();
     }},
};

unsigned Bit(CommandLineOf program) { return program == CommandLineOf::Window ? ForWindow : ForReplay; }

const OptionEntry* Find(const std::string& name) {
    for (const OptionEntry& entry : Entries) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

}  // namespace

const char* ProgramName(CommandLineOf program) {
    return program == CommandLineOf::Window ? "wallview" : "wallview-replay";
}

bool ParseOptions(CommandLineOf program, int argc, const char* const* argv, HostOptions& options, std::string& error) {
    bool optionsEnded = false;
    bool scaleGiven = false;
    bool windowGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i] != nullptr ? argv[i] : "";
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            if (program == CommandLineOf::Replay && options.script.empty() && !word.empty()) {
                options.script = word;
                continue;
            }
            error = "unexpected argument '" + word + "'";
            return false;
        }
        if (word.compare(0, 2, "--") != 0) {
            error = "unknown option '" + word + "'";
            return false;
        }
        std::string name = word.substr(2);
        std::string value;
        bool valueGiven = false;
        std::size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
            valueGiven = true;
        }
        const OptionEntry* entry = Find(name);
        if (entry == nullptr) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        if ((entry->programs & Bit(program)) == 0) {
            error = "option --" + name + " is not one of " + ProgramName(program) + "'s";
            return false;
        }
        if (entry->valueName == nullptr) {
            if (valueGiven) {
                error = "option --" + name + " takes no value";
                return false;
            }
        } else if (!valueGiven) {
            // The next argument, unless there is none or it is another option.
            if (i + 1 >= argc || argv[i + 1] == nullptr || std::strncmp(argv[i + 1], "--", 2) == 0) {
                error = "option --" + name + " needs a value (" + entry->valueName + ")";
                return false;
            }
            value = argv[++i];
        }
        std::string expected = entry->set(options, value);
        if (!expected.empty()) {
            error = "bad value '" + value + "' for --" + name + ": expected " + expected;
            return false;
        }
        scaleGiven = scaleGiven || name == "scale";
        windowGiven = windowGiven || name == "window";
    }
    if (scaleGiven && windowGiven) {
        error = "options --scale and --window cannot both be given";
        return false;
    }
    // A played script brings its own walls and input; --continue its own plan.
    const char* apart = nullptr;
    if (!options.playFile.empty() &&
        (options.continueLast || !options.planFile.empty() || !options.recordFile.empty())) {
        apart = "option --play cannot be given with --continue, --plan or --record";
    } else if (options.continueLast && !options.planFile.empty()) {
        apart = "options --continue and --plan cannot both be given";
    }
    if (apart != nullptr) {
        error = apart;
        return false;
    }
    if (program == CommandLineOf::Replay && options.script.empty() && !options.help && !options.version) {
        error = "no SCRIPT given";
        return false;
    }
    return true;
}

std::string UsageLine(CommandLineOf program) {
    if (program == CommandLineOf::Replay) return "usage: wallview-replay [--plan FILE] SCRIPT | --help | --version";
    return "usage: wallview [--fullscreen] [--scale N | --window WxH] [--scaling sharp|nearest|integer] "
           "[--volume 0..100] [--mute] [--plan FILE | --continue] [--record FILE] | --play FILE | --help | --version";
}

std::string HelpText(CommandLineOf program) {
    std::string text = UsageLine(program) + "\n";
    if (program == CommandLineOf::Replay) {
        text +=
            "Runs the program headless on a virtual clock, driven by the replay script SCRIPT,\n"
            "in the current folder; the exit code is the program's.\n";
    } else {
        text +=
            "Draw a floor plan with the mouse, release Escape, and walk through it.\n"
            "The data files are read from the current folder, or from the installed set when it has none.\n";
    }
    for (const OptionEntry& entry : Entries) {
        if ((entry.programs & Bit(program)) == 0) continue;
        std::string left = std::string("  --") + entry.name;
        if (entry.valueName != nullptr) left += std::string(" ") + entry.valueName;
        if (left.size() < 20) left.resize(20, ' ');
        text += left + "  " + entry.help + "\n";
    }
    return text;
}

std::string VersionText(CommandLineOf program) {
    return std::string(ProgramName(program)) + " " + WALLVIEW_VERSION +
           "\nvector targets: " + AvailableVectorTargetNames();
}

int HandleCommandLine(CommandLineOf program, int argc, const char* const* argv, HostOptions& options) {
    std::string error;
    if (!ParseOptions(program, argc, argv, options, error)) {
        std::fprintf(stderr, "%s: %s\n%s\n", ProgramName(program), error.c_str(), UsageLine(program).c_str());
        return UsageExitCode;
    }
    if (options.help) {
        std::fputs(HelpText(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", VersionText(program).c_str());
        return 0;
    }
    // WALLVIEW_TARGET is refused before anything runs.
    if (!VectorTargetFromEnvironment(error)) {
        std::fprintf(stderr, "%s: %s\n", ProgramName(program), error.c_str());
        return VectorTargetExitCode;
    }
    return -1;
}
