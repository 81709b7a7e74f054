#include "hosts/script/script_host.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/program.h"
#include "common/screen.h"
#include "hosts/shared/headless_host.h"
#include "platform/machine.h"

namespace {

// After the last event the program may run this long before it is ended as
// a user break.
constexpr uint64_t RunOnAfterLastEventUs = 10ull * 1000 * 1000;

class ScriptHost : public HeadlessHost {
public:
    explicit ScriptHost(const Script& script) : script_(script) {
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
            case EventKind::Shot: pendingShots_.push_back(event.path); break;
            case EventKind::Dump: pendingDumps_.push_back(event.path); break;
            case EventKind::Break: machine::UserBreak(); break;
            }
        }
        // Before the walk-through there is no frame to copy: a dump is
        // written at once, with an all-zero frame.
        if (!pendingDumps_.empty()) {
            ProgramSnapshot state;
            if (SnapshotProgram(state) && !state.walkThrough) {
                static const uint8_t noFrame[ScreenBytes] = {};
                FlushDumps(state, noFrame);
            }
        }
        if (nowUs >= endUs_) machine::UserBreak();
    }

    void Present(const uint8_t* pixels, const uint8_t* dac) override {
        for (const std::string& path : pendingShots_) {
            if (!WritePng(path, pixels, dac)) Fail("cannot write " + path);
        }
        pendingShots_.clear();
    }

    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }

    // Only this host looks at the frames copied.
    void FrameCopy(const uint8_t* frame) override {
        if (pendingDumps_.empty()) return;
        ProgramSnapshot state;
        if (SnapshotProgram(state)) FlushDumps(state, frame);
    }

private:
    void FlushDumps(const ProgramSnapshot& state, const uint8_t* frame) {
        for (const std::string& name : pendingDumps_) {
            if (!WriteDump(name, state, frame)) Fail("cannot write dump " + name);
        }
        pendingDumps_.clear();
    }
    void Fail(const std::string& why) {
        std::fprintf(stderr, "wallview-replay: %s\n", why.c_str());
    }

    const Script& script_;
    std::size_t next_ = 0;
    uint64_t endUs_ = 0;
    std::vector<std::string> pendingShots_;
    std::vector<std::string> pendingDumps_;
};

}  // namespace

int RunScript(const Script& script) {
    ScriptHost host(script);
    ProgramOptions options;
    options.mousePresent = script.mousePresent;
    options.heapBytes = script.heapBytes;
    ProgramSnapshot atExit;
    int exitCode = RunProgram(host, options, &atExit);
    if (!script.exitDump.empty() && !WriteExitDump(script.exitDump, exitCode, atExit)) {
        std::fprintf(stderr, "wallview-replay: cannot write %s.json\n", script.exitDump.c_str());
    }
    return exitCode;
}
