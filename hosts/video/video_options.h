// The options that ask for a video of a run, as every program that writes
// one takes them: --video FILE (.mkv, .mp4 or .webm) and --video-size WxH.
// Neither is a setting of the settings file: a video is of one run.
#pragma once
#include <vector>

#include "hosts/shared/options.h"
#include "hosts/video/video_writer.h"

// The rows of --video and --video-size, writing into setup's path, width
// and height (setup must outlive the rows).
std::vector<OptionRow> VideoRows(VideoSetup& setup);
