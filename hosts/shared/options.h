// The command lines of wallview and wallview-replay: every option in the
// usual long form, "--name value" or "--name=value". One parser for both
// programs, driven by a table of options that each program keeps of its
// own (hosts/window/parts/window_options.h, hosts/script/replay_options.h);
// an option given twice takes its last value.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

// The exit code of a refused command line (EX_USAGE).
constexpr int UsageExitCode = 64;
// The exit code when --help or --version cannot write its text (EX_IOERR).
constexpr int OutputFailedExitCode = 74;

// One option of a program.
struct OptionRow {
    const char* name = "";            // without the leading "--"
    const char* valueName = nullptr;  // nullptr for an option that takes no value
    const char* help = "";
    // Takes the option's value ("" for one without): returns "" when it is
    // good, or what a good value looks like.
    std::function<std::string(const std::string&)> set;
    // A setting (an option the settings file may hold as well) says its
    // value in force, as the file writes it; the others have none. A
    // setting that takes no value on the command line is a switch: the
    // file writes it "yes" or "no", and the command line takes --no-NAME
    // to turn it off.
    std::function<std::string()> show = nullptr;
    bool namesFile = false;          // its value is a file name
    const char* excludes = nullptr;  // the options it cannot be given with, between spaces
};

// What a program's table describes, with the flags every program has.
struct CommandLine {
    const char* program = "";        // "wallview"
    std::string usage;               // "usage: wallview ..."
    std::string about;               // the lines --help prints after the usage line
    std::vector<OptionRow> options;  // in the order --help lists them
    // A program that takes one argument (wallview-replay's SCRIPT): its
    // name in messages, and where it goes.
    const char* operandName = nullptr;
    std::string* operand = nullptr;
    // Options of the suite's other programs that this one does not take:
    // refused as not this program's rather than as unknown.
    std::vector<std::string> othersOptions;
    bool help = false;     // --help: print the usage of every option, exit 0
    bool version = false;  // --version: print the version, exit 0
    // The names of the options the last parse was given (by their rows).
    std::set<std::string> given;
};

// Reads argv[1..argc-1] into the program's options. On a bad command line
// returns false with error set to one line naming the option or argument
// and what is wrong with it (without the program's name; control bytes
// shown as \xNN).
bool ParseCommandLine(CommandLine& line, int argc, const char* const* argv, std::string& error);

// The row of a name, or null.
OptionRow* FindOption(CommandLine& line, const std::string& name);
// Whether a row is a switch setting ("yes"/"no" in the settings file).
bool IsSwitch(const OptionRow& row);
// Of the options given, the first pair that excludes each other: false
// with error naming them as `before NAME and before OTHER`.
bool CheckExclusions(const CommandLine& line, const std::set<std::string>& given, const char* before,
                     std::string& error);

// The usage line, then the about lines and one line for every option
// (what --help prints).
std::string HelpText(const CommandLine& line);
// "wallview 1.0.0": the program and its version, one line.
std::string VersionText(const char* program);
// What --version prints: VersionText, then a line naming the vector targets
// the machine runs.
std::string VersionOutput(const char* program);
// The vector target WALLVIEW_TARGET asks for: -1 when the machine has it
// (or none is asked for), else its exit code after a line on standard error.
int CheckVectorTarget(const char* program);

// What a program's main does with its command line: on a bad one, prints
// "PROGRAM: ERROR" and the usage line on standard error and returns
// UsageExitCode; for --help or --version prints the text on standard output
// and returns 0 (OutputFailedExitCode when it cannot be written); refuses a
// WALLVIEW_TARGET the machine lacks (CheckVectorTarget); otherwise returns
// -1 and the program goes on.
int HandleCommandLine(CommandLine& line, int argc, const char* const* argv);
// Prints "PROGRAM: ERROR" and the usage line on standard error; returns
// UsageExitCode.
int RefuseCommandLine(const CommandLine& line, const std::string& error);
// Writes text on standard output, whole: 0, or OutputFailedExitCode with a
// line on standard error when it cannot be written.
int WriteStandardOutput(const char* program, const std::string& text);

// A program's command line alone into its options: describe(options, line)
// gives the program's table; --help and --version land in options.help and
// options.version.
template <typename Options>
bool ParseProgramOptions(void (*describe)(Options&, CommandLine&), int argc, const char* const* argv, Options& options,
                         std::string& error) {
    CommandLine line;
    describe(options, line);
    bool parsed = ParseCommandLine(line, argc, argv, error);
    options.help = line.help;
    options.version = line.version;
    return parsed;
}

// A whole number of decimal digits only, within min..max.
bool ParseWhole(const std::string& text, int min, int max, int& value);
// "WxH" (or "WXH"), each side a whole number from minWidth or minHeight to
// maxSide.
bool ParseSize(const std::string& text, int minWidth, int minHeight, int maxSide, int& width, int& height);
