// wallview-replay's command line:
// wallview-replay [--plan FILE] [--video FILE [--video-size WxH]] SCRIPT.
#pragma once
#include <string>

#include "hosts/shared/options.h"
#include "hosts/video/video_writer.h"

struct ReplayOptions {
    std::string planFile;  // --plan FILE: the floor plan to start from and to keep
    // --video FILE: a video of the run (.mkv, .mp4 or .webm), path "" for
    // none; --video-size WxH (each pixel a 5 x 6 block by default).
    VideoSetup video;
    std::string script;    // the SCRIPT argument
    bool help = false;     // --help
    bool version = false;  // --version
};

// The replay's table of options, writing into options (which must outlive
// line).
void DescribeReplayOptions(ReplayOptions& options, CommandLine& line);

// Reads argv into options; false with error set to one line on a bad
// command line.
bool ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options, std::string& error);

// What the replay's main does with its command line (HandleCommandLine).
int HandleReplayCommandLine(int argc, const char* const* argv, ReplayOptions& options);
