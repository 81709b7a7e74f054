// The command lines of wallview and wallview-replay: every option in the
// usual long form, "--name value" or "--name=value". One parser for both
// programs; each takes only the options that make sense for it, and an
// option given twice takes its last value.
#pragma once
#include <string>

// How the window shows the 320 x 200 picture.
enum class Scaling {
    Sharp,    // by the largest whole number that fits, then to the 4:3 size
              // with one blended line where picture pixels meet
    Nearest,  // straight to the 4:3 size, each window pixel the picture
              // pixel under its centre
    Integer,  // whole multiples only, with black bars
};

// What a program was asked for on its command line. What a program does
// not take keeps its default.
struct HostOptions {
    bool help = false;     // --help: print the usage of every option, exit 0
    bool version = false;  // --version: print the version, exit 0

    // The window (wallview only).
    bool fullScreen = false;  // --fullscreen
    int scale = 0;            // --scale N: the window N times 320 x 240; 0 when not given
    int windowWidth = 0;      // --window WxH; 0 when not given
    int windowHeight = 0;
    Scaling scaling = Scaling::Sharp;  // --scaling sharp|nearest|integer

    // The speaker (wallview only).
    int volume = 50;    // --volume 0..100
    bool mute = false;  // --mute: no sound device is opened

    // Keeping what the user makes. Stored as given; the window host makes
    // a relative one absolute (from the folder it was started in) before it
    // may move into the installed data folder.
    std::string planFile;       // --plan FILE (wallview and wallview-replay)
    std::string recordFile;     // --record FILE (wallview only)
    bool continueLast = false;  // --continue: start from the newest kept plan (wallview only)
    std::string playFile;       // --play FILE: show a replay script (wallview only)

    std::string script;  // wallview-replay: the SCRIPT argument
};

enum class CommandLineOf { Window, Replay };

// The exit code of a refused command line (EX_USAGE).
constexpr int UsageExitCode = 64;

// Reads argv[1..argc-1] into options. On a bad command line returns false
// with error set to one line naming the option or argument and what is
// wrong with it (without the program's name).
bool ParseOptions(CommandLineOf program, int argc, const char* const* argv, HostOptions& options, std::string& error);

// "wallview" or "wallview-replay".
const char* ProgramName(CommandLineOf program);
// The usage line: "usage: wallview [--fullscreen] ...".
std::string UsageLine(CommandLineOf program);
// The usage line, then one line for every option (what --help prints).
std::string HelpText(CommandLineOf program);
// "wallview 1.0.0", then a line naming the vector targets the machine runs.
std::string VersionText(CommandLineOf program);

// What a program's main does with its command line: on a bad one, prints
// "PROGRAM: ERROR" and the usage line on standard error and returns
// UsageExitCode; for --help or --version prints the text on standard output
// and returns 0; otherwise returns -1 and the program goes on.
int HandleCommandLine(CommandLineOf program, int argc, const char* const* argv, HostOptions& options);
