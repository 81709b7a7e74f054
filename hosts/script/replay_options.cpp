/*
 * Describes the replay's command line once, as a table whose entries write straight into a
 * ReplayOptions, and lets the shared option code do the reading. Both entry points use that same
 * table, so parsing alone and the full handling in main accept the same options.
 */
#include "hosts/script/replay_options.h"

#include <utility>

#include "hosts/video/video_options.h"

// line keeps the address of options.script, and the handler below keeps a reference to options, so
// options must not be moved or destroyed while line is in use.
void DescribeReplayOptions(ReplayOptions& options, CommandLine& line) {
    line.program = "wallview-replay";
    line.usage = "usage: wallview-replay [--plan FILE] [--video FILE [--video-size WxH]] SCRIPT | --help | --version";
    line.about =
        "Runs the program headless on a virtual clock, driven by the replay script SCRIPT,\n"
        "in the current folder; the exit code is the program's.\n";
    line.operandName = "SCRIPT";
    line.operand = &options.script;
    line.othersOptions = {"fullscreen",
                          "scale",
                          "window",
                          "scaling",
                          "volume",
                          "mute",
                          "record",
                          "config",
                          "no-config",
                          "print-config",
                          "pause-when-inactive",
                          "mute-when-inactive",
                          "continue",
                          "play"};
    line.options = {
        {"plan", "FILE", "the floor plan to start from and to keep",
         [&options](const std::string& v) {
             // An empty value leaves planFile untouched and returns a text instead of the empty
             // string that follows a stored name. An empty planFile can therefore keep meaning
             // that no plan was given.
             if (v.empty()) return std::string("a file name");
             options.planFile = v;
             return std::string();
         }},
    };
    for (OptionRow& row : VideoRows(options.video)) line.options.push_back(std::move(row));
}

bool ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options, std::string& error) {
    return ParseProgramOptions(DescribeReplayOptions, argc, argv, options, error);
}

// The table lives only for this call, while the values it stores remain in options for the caller.
int HandleReplayCommandLine(int argc, const char* const* argv, ReplayOptions& options) {
    CommandLine line;
    DescribeReplayOptions(options, line);
    return HandleCommandLine(line, argc, argv);
}
