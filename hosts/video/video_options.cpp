/*
 * Parses the two video options into a VideoSetup, giving back an empty string when a value is
 * taken and a description of what was expected when it is not, with setup left as it was.
 */
#include "hosts/video/video_options.h"

#include <string>

namespace {
constexpr int MinVideoWidth = 320;
constexpr int MinVideoHeight = 240;
constexpr int MaxVideoSide = 7680;
}  // namespace

std::vector<OptionRow> VideoRows(VideoSetup& setup) {
    return {
        {"video", "FILE", "write a video of the run with its sound (.mkv, .mp4 or .webm)",
         [&setup](const std::string& v) {
             auto endsIn = [&v](const std::string& suffix) {
                 // The strict comparison refuses a bare ".mkv", which has a suffix but no name.
                 return v.size() > suffix.size() && v.compare(v.size() - suffix.size(), suffix.size(), suffix) == 0;
             };
             if (!endsIn(".mkv") && !endsIn(".mp4") && !endsIn(".webm")) {
                 return std::string("a file name ending in .mkv, .mp4 or .webm");
             }
             setup.path = v;
             return std::string();
         }},
        {"video-size", "WxH", "the video's picture size (default 1600x1200)",
         [&setup](const std::string& v) {
             int width = 0;
             int height = 0;
             // Both sides must be even because yuv420p, used for .mp4 and .webm, stores colour at
             // half the width and height.
             if (!ParseSize(v, MinVideoWidth, MinVideoHeight, MaxVideoSide, width, height) || width % 2 != 0 ||
                 height % 2 != 0) {
                 return std::string("WIDTHxHEIGHT, even numbers from 320x240 to 7680x7680");
             }
             setup.width = width;
             setup.height = height;
             return std::string();
         }},
    };
}
