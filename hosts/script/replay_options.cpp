#include "hosts/script/replay_options.h"

namespace {
constexpr int MinVideoWidth = 320;
constexpr int MinVideoHeight = 240;
constexpr int MaxVideoSide = 7680;
}  // namespace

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
             if (v.empty()) return std::string("a file name");
             options.planFile = v;
             return std::string();
         }},
        {"video", "FILE", "write a video of the run with its sound (.mkv, .mp4 or .webm)",
         [&options](const std::string& v) {
             auto endsIn = [&v](const std::string& suffix) {
                 return v.size() > suffix.size() && v.compare(v.size() - suffix.size(), suffix.size(), suffix) == 0;
             };
             if (!endsIn(".mkv") && !endsIn(".mp4") && !endsIn(".webm")) {
                 return std::string("a file name ending in .mkv, .mp4 or .webm");
             }
             options.videoFile = v;
             return std::string();
         }},
        {"video-size", "WxH", "the video's picture size (default 1600x1200)",
         [&options](const std::string& v) {
             int width = 0;
             int height = 0;
             if (!ParseSize(v, MinVideoWidth, MinVideoHeight, MaxVideoSide, width, height) || width % 2 != 0 ||
                 height % 2 != 0) {
                 return std::string("WIDTHxHEIGHT, even numbers from 320x240 to 7680x7680");
             }
             options.videoWidth = width;
             options.videoHeight = height;
             return std::string();
         }},
    };
}

bool ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options, std::string& error) {
    return ParseProgramOptions(DescribeReplayOptions, argc, argv, options, error);
}

int HandleReplayCommandLine(int argc, const char* const* argv, ReplayOptions& options) {
    CommandLine line;
    DescribeReplayOptions(options, line);
    return HandleCommandLine(line, argc, argv);
}
