// A video of a session with its sound, as the screen and the speaker of the
// emulated PC gave it: one video frame per refresh of the screen (at the
// refresh rate, 70 frames a second), each the picture presented at that
// refresh, or the one before it when none was presented then (black before
// the first); the sound the speaker's square wave at 48 kHz, each tone
// change at the sample of the program time it was made at.
//
// The container goes by the file's name: .mkv lossless (FFV1 and FLAC),
// .mp4 (H.264 and AAC), .webm (VP9 and Opus). The picture is scaled to the
// video's size as the window's sharp scaling does it, at 4:3 between black
// bars; at 1600 x 1200 each picture pixel is a block of 5 x 6.
//
// Like every file the programs write, the video is whole or absent: it is
// written to a temporary file beside its name, which becomes the video only
// when Finish succeeds.
//
// Any host can drive it: Picture at each refresh it presents, Tone at each
// tone change, Finish when the program has ended, all in the order of the
// program's time (a picture of refresh r comes once the program has reached
// that refresh's time, so no tone change before it comes after it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct VideoSetup {
    std::string path;
    int width = 1600;  // even
    int height = 1200;
    // The refreshes the run is expected to last at most (for the progress
    // line; 0 when not known), and whether to show that line on standard
    // error.
    uint64_t expectedRefreshes = 0;
    bool progress = false;
};

class VideoWriter {
public:
    static constexpr int SampleRate = 48000;

    VideoWriter();
    ~VideoWriter();  // a video not finished is removed
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Every call below returns false with error set to one line naming the
    // file and the reason ("cannot write v.mkv: No space left on device");
    // after that the writer is done with, its temporary file gone.

    // Creates the temporary file and sets up the encoders.
    bool Open(const VideoSetup& setup, std::string& error);
    // The picture (320 x 200 colour indexes) with the colour table (768
    // six-bit values) presented at refresh number `refresh` (the first
    // refresh is 1; numbers only grow).
    bool Picture(uint64_t refresh, const uint8_t* pixels, const uint8_t* dac, std::string& error);
    // The speaker sounds frequencyHz (0: silent) from program time timeUs on.
    bool Tone(uint64_t timeUs, uint16_t frequencyHz, std::string& error);
    // The program ended at program time endUs: the frames of every refresh
    // up to then and the sound up to then are written, and the video takes
    // its name.
    bool Finish(uint64_t endUs, std::string& error);
    // Drops the video (its temporary file removed).
    void Abandon();

    // The refresh that shows program time timeUs (the last at or before it).
    static uint64_t RefreshAt(uint64_t timeUs);
    // The first sound sample at or after program time timeUs.
    static uint64_t SampleAt(uint64_t timeUs);

private:
    struct Encoding;
    std::unique_ptr<Encoding> encoding_;
};
