// Videos of a run, decoded with FFmpeg's own ffmpeg: one frame per refresh,
// each the picture presented at it (enlarged, nothing blended), the sound
// the speaker's tones at their samples, and no file at all when writing
// fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/screen.h"
#include "hosts/video/video_writer.h"
#include "tests/replay_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int Width = 1600;
constexpr int Height = 1200;
constexpr std::size_t FrameBytes = std::size_t(Width) * Height * 3;

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// The video's frames (rgb24; only those asked for, when asked) and sound
// (16-bit samples at 48 kHz).
struct Decoded {
    std::size_t frameCount = 0;
    std::vector<std::size_t> kept;  // the frames in `frames`, in order
    std::string frames;
    std::vector<int16_t> samples;
    std::size_t FrameCount() const { return frameCount; }
    const uint8_t* Frame(std::size_t k) const {
        auto at = std::find(kept.begin(), kept.end(), k);
        if (at == kept.end() || frames.size() < std::size_t(at - kept.begin() + 1) * FrameBytes) return nullptr;
        return reinterpret_cast<const uint8_t*>(frames.data()) + std::size_t(at - kept.begin()) * FrameBytes;
    }
};

Decoded Decode(const ReplayFolder& folder, const std::string& video, std::vector<std::size_t> only = {}) {
    Decoded decoded;
    ReplayResult count = folder.Shell(
        "ffprobe -v error -count_frames -select_streams v -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        video + "' >count.txt");
    EXPECT_EQ(count.exitCode, 0) << count.errors;
    decoded.frameCount = std::stoul("0" + folder.Read("count.txt"));
    std::string select;
    if (!only.empty()) {
        for (std::size_t k : only)
            select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(k) + ")";
        select = " -vf \"select=" + select + "\" -fps_mode passthrough";
    } else {
        for (std::size_t k = 0; k < decoded.frameCount; ++k) only.push_back(k);
    }
    decoded.kept = only;
    ReplayResult result = folder.Shell("ffmpeg -v error -i '" + video + "' -map 0:v" + select +
                                       " -f rawvideo -pix_fmt rgb24 frames.rgb -map 0:a -f s16le -ac 1 "
                                       "-ar 48000 sound.pcm");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    decoded.frames = folder.Read("frames.rgb");
    std::string sound = folder.Read("sound.pcm");
    decoded.samples.resize(sound.size() / 2);
    std::memcpy(decoded.samples.data(), sound.data(), decoded.samples.size() * 2);
    for (const char* name : {"frames.rgb", "sound.pcm", "count.txt"}) fs::remove(folder / name);
    return decoded;
}

// A 320 x 200 picture with colours as the screen shows them, enlarged to
// the video's size by blocks of 5 x 6.
std::string Enlarged(const uint8_t* rgb) {
    std::string out(FrameBytes, '\0');
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            std::memcpy(&out[(std::size_t(y) * Width + x) * 3], rgb + (std::size_t(y / 6) * ScreenWidth + x / 5) * 3,
                        3);
        }
    }
    return out;
}

// A picture of indexes and its colour table, as the screen would show it.
std::string Shown(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& dac) {
    std::vector<uint8_t> rgb(ScreenBytes * 3);
    for (std::size_t i = 0; i < ScreenBytes; ++i) {
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = Dac6To8(dac[pixels[i] * 3 + c]);
    }
    return Enlarged(rgb.data());
}

bool FrameIs(const Decoded& video, std::size_t k, const std::string& picture) {
    const uint8_t* frame = video.Frame(k);
    return frame != nullptr && std::memcmp(frame, picture.data(), FrameBytes) == 0;
}

// The runs of sound: [first sample, end) of each stretch that is not
// silent, and the samples from one rise to the next in the first.
struct SoundRun {
    std::size_t from, to;
};
std::vector<SoundRun> Sounding(const std::vector<int16_t>& samples) {
    std::vector<SoundRun> runs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] == 0) continue;
        std::size_t from = i;
        while (i < samples.size() && samples[i] != 0) ++i;
        runs.push_back({from, i});
    }
    return runs;
}

TEST(VideoWriter, AFramePerRefreshAndEveryToneAtItsSample) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg to decode with";
    ReplayFolder folder(false);
    std::vector<uint8_t> dac(DacBytes, 0);
    for (int i = 0; i < 256; ++i) {
        dac[i * 3] = uint8_t(i % 64);
        dac[i * 3 + 1] = uint8_t((i * 7) % 64);
        dac[i * 3 + 2] = uint8_t(63 - i % 64);
    }
    std::vector<uint8_t> first(ScreenBytes), second(ScreenBytes);
    for (std::size_t i = 0; i < ScreenBytes; ++i) {
        first[i] = uint8_t(i % 251);
        second[i] = uint8_t((i / ScreenWidth + i) % 256);
    }
    VideoWriter writer;
    std::string error;
    VideoSetup setup;
    setup.path = (folder / "v.mkv").string();
    ASSERT_TRUE(writer.Open(setup, error)) << error;
    EXPECT_FALSE(fs::exists(folder / "v.mkv")) << "only a temporary file while it is written";
    // Refreshes 1 and 2 presented, 3 and 4 not (they show what stands), 5
    // the second picture; a click of 3 ms and a beep of 20 ms between.
    ASSERT_TRUE(writer.Picture(1, first.data(), dac.data(), error)) << error;
    ASSERT_TRUE(writer.Tone(20001, 1000, error)) << error;
    ASSERT_TRUE(writer.Tone(23001, 0, error)) << error;
    ASSERT_TRUE(writer.Picture(2, first.data(), dac.data(), error)) << error;
    ASSERT_TRUE(writer.Tone(50000, 2000, error)) << error;
    ASSERT_TRUE(writer.Tone(70000, 0, error)) << error;
    ASSERT_TRUE(writer.Picture(5, second.data(), dac.data(), error)) << error;
    // The end: at 100 ms, in refresh 7.
    ASSERT_TRUE(writer.Finish(100000, error)) << error;

    Decoded video = Decode(folder, "v.mkv");
    ASSERT_EQ(video.FrameCount(), 7u) << "a frame per refresh up to the end";
    std::string one = Shown(first, dac), two = Shown(second, dac);
    for (std::size_t k : {0, 1, 2, 3}) EXPECT_TRUE(FrameIs(video, k, one)) << "frame " << k;
    for (std::size_t k : {4, 5, 6}) EXPECT_TRUE(FrameIs(video, k, two)) << "frame " << k;

    ASSERT_EQ(video.samples.size(), 4800u);
    std::vector<SoundRun> runs = Sounding(video.samples);
    ASSERT_EQ(runs.size(), 2u);
    // 20001 us is past sample 960 (20000 us): the click starts at 961.
    EXPECT_EQ(runs[0].from, 961u);
    EXPECT_EQ(runs[0].to, 1105u);  // 23001 us
    EXPECT_EQ(runs[1].from, 2400u);
    EXPECT_EQ(runs[1].to, 3360u);
    // A square wave: 2000 Hz for 20 ms rises 40 times.
    int rises = 0;
    for (std::size_t i = runs[1].from + 1; i < runs[1].to; ++i)
        rises += video.samples[i] > 0 && video.samples[i - 1] < 0;
    EXPECT_NEAR(rises, 40, 1);
    EXPECT_EQ(std::vector<std::string>{}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
        std::erase_if(names, [](const std::string& name) { return name == "v.mkv" || name == "errors.txt"; });
        return names;
    }()) << "nothing beside the video";
}

// A short walk into a wall (a beep a frame) with shots: the lossless video
// holds the shots at their refreshes, a frame for every refresh of the run,
// and the beeps the dump counts.
TEST(ReplayVideo, ALosslessVideoHoldsTheShotsAndTheBeeps) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg to decode with";
    ReplayFolder folder;
    // A wall 10 ahead, drawn; Escape released at 250 ms; up held from 600
    // to 1500 ms.
    std::vector<std::pair<int, std::string>> events = {
        {0, "mouse 170 60"}, {50, "down right"},   {100, "up right"},    {120, "mouse 170 140"},
        {150, "down left"},  {180, "up left"},     {200, "press esc"},   {250, "release esc"},
        {600, "press up"},   {1500, "release up"}, {1510, "dump beeps"}, {1600, "press esc"},
    };
    // Shots 8 ms after refreshes, so at the next one.
    const int shotRefreshes[] = {5, 30, 60, 99};
    for (int k : shotRefreshes) events.push_back({k * 1000 / 70 + 8, "shot s" + std::to_string(k) + ".png"});
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    for (const auto& [ms, what] : events) script += "at " + std::to_string(ms) + " " + what + "\n";
    ReplayResult result = folder.RunWithOptions("--video v.mkv", script);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");

    Decoded video = Decode(folder, "v.mkv", {shotRefreshes, shotRefreshes + std::size(shotRefreshes)});
    // The run ended within the last sample's time: as many frames as
    // refreshes up to then.
    ASSERT_GT(video.samples.size(), 0u);
    uint64_t lastUs = (video.samples.size() - 1) * 1000000ull / 48000;
    uint64_t endUs = video.samples.size() * 1000000ull / 48000;
    EXPECT_GE(video.FrameCount(), VideoWriter::RefreshAt(lastUs));
    EXPECT_LE(video.FrameCount(), VideoWriter::RefreshAt(endUs));
    for (int k : shotRefreshes) {
        SCOPED_TRACE("shot at refresh " + std::to_string(k + 1));
        std::string name = "s" + std::to_string(k);
        ReplayResult png =
            folder.Shell("ffmpeg -v error -i " + name + ".png -f rawvideo -pix_fmt rgb24 " + name + ".rgb");
        ASSERT_EQ(png.exitCode, 0) << png.errors;
        std::string rgb = folder.Read(name + ".rgb");
        ASSERT_EQ(rgb.size(), ScreenBytes * 3);
        // Frame k shows refresh k + 1.
        EXPECT_TRUE(FrameIs(video, std::size_t(k), Enlarged(reinterpret_cast<const uint8_t*>(rgb.data()))));
    }

    // Each tone the dump heard is a run of sound as long (to the
    // millisecond), at its frequency.
    Json tones = folder.Dump("beeps")["tones"];
    std::vector<SoundRun> runs = Sounding(video.samples);
    ASSERT_GT(tones.size(), 10u) << "beeps while walking into the wall";
    ASSERT_EQ(runs.size(), tones.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("tone " + std::to_string(i));
        double ms = double(runs[i].to - runs[i].from) / 48.0;
        EXPECT_NEAR(ms, tones[i][1].num(), 0.5 + 1.0 / 48);
        int rises = 0;
        for (std::size_t s = runs[i].from + 1; s < runs[i].to; ++s) {
            rises += video.samples[s] > 0 && video.samples[s - 1] < 0;
        }
        EXPECT_NEAR(rises, tones[i][0].num() * ms / 1000.0, 1.0);
    }
}

// The lossy containers: the same frames and sound, their own encoders.
TEST(ReplayVideo, EveryContainerHasAFramePerRefreshAndSound) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg to decode with";
    ReplayFolder folder;
    const std::string script =
        "at 0 mouse 170 60\nat 50 down right\nat 100 up right\nat 150 down left\n"
        "at 180 up left\nat 200 press esc\nat 250 release esc\nat 600 press esc\n";
    ReplayResult lossless = folder.RunWithOptions("--video v.mkv", script);
    ASSERT_EQ(lossless.exitCode, 0) << lossless.errors;
    Decoded reference = Decode(folder, "v.mkv", {0});
    for (const char* name : {"v.mp4", "v.webm"}) {
        SCOPED_TRACE(name);
        ReplayResult result = folder.RunWithOptions(std::string("--video ") + name, script);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        Decoded video = Decode(folder, name, {0});
        EXPECT_EQ(video.FrameCount(), reference.FrameCount());
        // The lossy sound codecs pad and smooth; the length is kept to a
        // frame of theirs.
        EXPECT_NEAR(double(video.samples.size()), double(reference.samples.size()), 2048);
    }
    // A size of one's own, at 4:3 between bars.
    ReplayResult sized = folder.RunWithOptions("--video-size 800x480 --video s.mkv", script);
    ASSERT_EQ(sized.exitCode, 0) << sized.errors;
    ReplayResult probe = folder.Shell(
        "ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "
        "s.mkv >size.txt");
    ASSERT_EQ(probe.exitCode, 0) << probe.errors;
    EXPECT_EQ(folder.Read("size.txt"), "800,480\n");
}

// A disk that fills while the video is written, and a video that cannot
// even start: exit code 73, one line, no file under the name and no
// temporary file.
TEST(ReplayVideo, AVideoThatCannotBeWrittenLeavesNoFile) {
    if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no user and mount namespaces here";
    ReplayFolder folder;
    folder.Write("script.txt", "at 100 press esc\nat 150 release esc\nat 2000 press esc\n");
    fs::create_directory(folder / "small");
    std::string dir = folder.path().string();
    std::string command = "cd '" + dir +
                          "' && unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs \"$0\" && " WALLVIEW_REPLAY
                          " --video \"$0/v.mkv\" script.txt 2>errors.txt; rc=$?; ls -A \"$0\" >listing.txt; "
                          "exit $rc' '" +
                          dir + "/small'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 73);
    EXPECT_EQ(folder.Read("errors.txt"),
              "wallview-replay: cannot write " + dir + "/small/v.mkv: " + std::strerror(ENOSPC) + "\n");
    EXPECT_EQ(folder.Read("listing.txt"), "");

    ReplayResult result = folder.RunWithOptions("--video none/v.mkv", "at 100 press esc\n");
    EXPECT_EQ(result.exitCode, 73);
    EXPECT_EQ(result.errors, std::string("wallview-replay: cannot write none/v.mkv: ") + std::strerror(ENOENT) + "\n");
}

// Ctrl+C while a long video is written ends the run as a user break and
// keeps the video of the run so far, whole (and nothing beside it).
TEST(ReplayVideo, CtrlCKeepsTheVideoOfTheRunSoFar) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg to decode with";
    ReplayFolder folder;
    folder.Write("script.txt", "at 100 press esc\nat 150 release esc\nat 600000 press esc\n");
    ReplayResult result =
        folder.Shell("'" WALLVIEW_REPLAY "' --video v.mkv script.txt & pid=$!; sleep 0.7; kill -INT $pid; wait $pid");
    EXPECT_EQ(result.exitCode, 255) << result.errors;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        std::string name = entry.path().filename();
        if (name[0] == '.' || name == "v.mkv") names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"v.mkv"});
    // Whole: it decodes, to as many frames as were encoded by then.
    EXPECT_GT(Decode(folder, "v.mkv", {0}).FrameCount(), 0u);
}

// On a terminal, a progress line: frames written, of how many, time left.
TEST(ReplayVideo, ProgressOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give a terminal";
    ReplayFolder folder;
    folder.Write("script.txt", "at 100 press esc\nat 150 release esc\nat 500 press esc\n");
    ReplayResult result = folder.Shell("script -qec \"'" WALLVIEW_REPLAY
                                       "' --video-size 320x240 --video v.mkv script.txt\" /dev/null "
                                       ">terminal.txt");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::string terminal = folder.Read("terminal.txt");
    EXPECT_NE(terminal.find("wallview-replay: v.mkv: frame "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" of 735 at most, "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" s left"), std::string::npos) << terminal;
}

}  // namespace
