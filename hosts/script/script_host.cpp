#include "hosts/script/script_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/program.h"
#include "common/screen.h"
#include "hosts/shared/headless_host.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/shot.h"
#include "hosts/video/video_writer.h"
#include "platform/machine.h"

namespace {

// After the last event the program may run this long before it is ended as
// a user break.
constexpr uint64_t RunOnAfterLastEventUs = 10ull * 1000 * 1000;

class ScriptHost : public HeadlessHost {
public:
    ScriptHost(const Script& script, const volatile std::sig_atomic_t* breakFlag, VideoWriter* video)
        : script_(script), breakFlag_(breakFlag), video_(video) {
        startTimeOfDay = script.startTimeOfDay;
        endUs_ = (script.events.empty() ? 0 : script.events.back().timeUs) + RunOnAfterLastEventUs;
    }

    void PumpInput() override {
        while (next_ < script_.events.size() && script_.events[next_].timeUs <= nowUs) {
            const ScriptEvent& event = script_.events[next_++];
            switch (event.kind) {
            case EventKind::Mouse: machine::MouseMove(event.x, event.y); break;
            case EventKind::Button: machine::MouseButton(event.button, event.down); break;
            case EventKind::KeyPress: machine::KeyDown(event.scanCode, event.extended); break;
            case EventKind::KeyRelease: machine::KeyUp(event.scanCode, event.extended); break;
            case EventKind::Pause: machine::PauseKey(); break;
            case EventKind::Byte: machine::KeyboardByte(event.byte); break;
            case EventKind::Shot: pendingShots_.push_back(&event); break;
            case EventKind::Dump: pendingDumps_.push_back(&event); break;
            case EventKind::Break: machine::UserBreak(); break;
            }
        }
        // Before the walk-through there is no frame to copy: a dump is
        // written at once, with an all-zero frame. Once the walk-through has
        // begun it lasts, and the dumps wait for the next frame copy.
        if (!pendingDumps_.empty() && !walkThrough_) {
            ProgramSnapshot state;
            if (SnapshotProgram(state)) {
                walkThrough_ = state.walkThrough;
                static const uint8_t noFrame[ScreenBytes] = {};
                if (!walkThrough_) FlushDumps(state, noFrame);
            }
        }
        if (nowUs >= endUs_ || (breakFlag_ != nullptr && *breakFlag_ != 0)) machine::UserBreak();
    }

    // The latest time the run may last.
    uint64_t EndUs() const { return endUs_; }

    void Present(const uint8_t* pixels, const uint8_t* dac) override {
        std::string error;
        if (video_ != nullptr && !video_->Picture(machine::LastRefresh(), pixels, dac, error)) Fail(error);
        while (!pendingShots_.empty()) {
            const ScriptEvent& shot = *pendingShots_.front();
            pendingShots_.erase(pendingShots_.begin());
            if (!WriteShot(script_.paths[shot.path], pixels, dac, error)) Fail(error);
        }
    }

    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }

    // The tones are kept for the dumps.
    void ToneOn(uint16_t frequencyHz) override {
        tones_.On(frequencyHz, nowUs);
        Sound(frequencyHz);
    }
    void ToneOff() override {
        tones_.Off(nowUs);
        Sound(0);
    }

    // Only this host looks at the frames copied.
    void FrameCopy(const uint8_t* frame) override {
        if (pendingDumps_.empty()) return;
        ProgramSnapshot state;
        if (SnapshotProgram(state)) FlushDumps(state, frame);
    }

    // After the run: the shots and dumps that were due but waited for a
    // picture or a frame copy that never came, said on standard error.
    // (Those timed after the end are not: a script may well run on.)
    void ReportUnwritten() const {
        std::vector<const ScriptEvent*> unwritten = pendingShots_;
        unwritten.insert(unwritten.end(), pendingDumps_.begin(), pendingDumps_.end());
        std::sort(unwritten.begin(), unwritten.end(),
                  [](const ScriptEvent* a, const ScriptEvent* b) { return a->line < b->line; });
        for (const ScriptEvent* event : unwritten) {
            bool shot = event->kind == EventKind::Shot;
            std::fprintf(stderr, "wallview-replay: line %u: %s %s not %s: the program ended first\n", event->line,
                         shot ? "shot" : "dump", Printable(script_.paths[event->path]).c_str(),
                         shot ? "taken" : "written");
        }
    }

private:
    void Sound(uint16_t frequencyHz) {
        std::string error;
        if (video_ != nullptr && !video_->Tone(nowUs, frequencyHz, error)) Fail(error);
    }
    void FlushDumps(const ProgramSnapshot& state, const uint8_t* frame) {
        std::string error;
        while (!pendingDumps_.empty()) {
            const ScriptEvent& dump = *pendingDumps_.front();
            pendingDumps_.erase(pendingDumps_.begin());
            if (!WriteDump(script_.paths[dump.path], state, frame, tones_, error)) Fail(error);
        }
    }
    // A file the script asked for cannot be written: the run ends here.
    [[noreturn]] void Fail(const std::string& error) {
        std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
        machine::Stop(CannotWriteExitCode);
    }

    const Script& script_;
    const volatile std::sig_atomic_t* breakFlag_ = nullptr;
    VideoWriter* video_ = nullptr;
    std::size_t next_ = 0;
    uint64_t endUs_ = 0;
    std::vector<const ScriptEvent*> pendingShots_;
    std::vector<const ScriptEvent*> pendingDumps_;
    bool walkThrough_ = false;  // the program has its frame buffer
    ToneLog tones_;
};

}  // namespace

int RunScript(const Script& script, const volatile std::sig_atomic_t* breakFlag, const std::string& planPath,
              const VideoSetup* videoSetup) {
    VideoWriter video;
    std::string error;
    ScriptHost host(script, breakFlag, videoSetup != nullptr ? &video : nullptr);
    if (videoSetup != nullptr) {
        VideoSetup setup = *videoSetup;
        setup.expectedRefreshes = VideoWriter::RefreshAt(host.EndUs());
        if (!video.Open(setup, error)) {
            std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
            return CannotWriteExitCode;
        }
    }
    ProgramOptions options;
    options.mousePresent = script.mousePresent;
    options.heapBytes = script.heapBytes;
    options.startWalls = script.startWalls;
    bool planFailed = false;
    if (!planPath.empty()) {
        options.editorEnded = [&planPath, &planFailed](const std::vector<EditorWall>& walls) {
            std::string error;
            if (!WritePlanFile(planPath, walls, error)) {
                std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
                planFailed = true;
            }
        };
    }
    ProgramSnapshot atExit;
    int exitCode = RunProgram(host, options, &atExit);
    host.ReportUnwritten();
    // The video of the run, however it ended (unless the video itself
    // failed: then it is gone already).
    bool videoFailed = false;
    error.clear();
    if (videoSetup != nullptr && !video.Finish(host.nowUs, error)) {
        if (!error.empty()) std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
        videoFailed = true;
    }
    if (!script.exitDump.empty() && !WriteExitDump(script.exitDump, exitCode, atExit, error)) {
        std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
        return CannotWriteExitCode;
    }
    return planFailed || videoFailed ? CannotWriteExitCode : exitCode;
}
