// The emulated PC as a whole: attaching a host, running the program, and the
// pacing of the picture. The monitor refreshes at 70 Hz; the host is shown
// the picture at a refresh, never in between:
//  - a whole-frame copy into video memory first waits for the next refresh
//    and presents video memory as it stands (MoveDWords);
//  - the graphics library waits for the next refresh before it repeats an
//    XOR line (the editor's rubber band is seen between its two drawings);
//  - any other poll presents when a refresh is overdue, and idles the host
//    when the program spins with nothing changing.
#include <cstring>

#include "platform/pc/machine_state.h"

namespace machine::detail {

Host* host = nullptr;
Options options;
PacingState pacing;

// Polls in a row with nothing changing before the host may idle.
constexpr uint32_t QuietPollsBeforeIdle = 64;

uint64_t TickTimeUs(uint64_t tick) { return tick * 1000000ull / RefreshHz; }

uint64_t TickAt(uint64_t us) { return us * RefreshHz / 1000000ull; }

void PresentNow(uint64_t tick) {
    lastTick = tick;
    if (graphicsMode) host->Present(video, dac);
}

void PollPoint(bool cost) {
    ++polls;
    if (cost) host->PollCost();
    if (!inInterrupt) {
        host->PumpInput();
        DeliverKeyboardBytes();
        if (breakPending) {
            breakPending = false;
            Halt(255);
        }
    }
    uint64_t now = host->NowUs();
    uint64_t tick = TickAt(now);
    if (tick > lastTick) {
        PresentNow(tick);
        activity = true;
    }
    if (activity) {
        activity = false;
        quietPolls = 0;
    } else if (++quietPolls >= QuietPollsBeforeIdle) {
        host->Idle(TickTimeUs(lastTick + 1));
    }
}

}  // namespace machine::detail

namespace machine {
using namespace detail;

void Attach(Host* newHost, const Options& newOptions) {
    host = newHost;
    options = newOptions;
    pacing = PacingState{};
    vga = VgaState{};
    ResetDac();
    ResetKeyboard();
    ResetMouse();
    ResetSpeaker();
    ResetFiles();
    ResetMemory();
    ResetExitProcs();
}

int Run(const std::function<void()>& programEntry) {
    try {
        programEntry();
        RunExitProcs();
        return 0;
    } catch (const ProgramEnd& end) {
        return end.exitCode;
    }
}

void UserBreak() { breakPending = true; }

void Stop(uint8_t exitCode) { Halt(exitCode); }

void WaitRefreshAndPresent() {
    uint64_t next = TickAt(host->NowUs()) + 1;
    if (next <= lastTick) next = lastTick + 1;
    host->WaitUntil(TickTimeUs(next));
    // Input that fell due during the wait arrives during it, as the
    // keyboard's interrupts would have: before the refresh is shown and the
    // frame copied. A user break waits for the next poll.
    if (!inInterrupt) {
        host->PumpInput();
        DeliverKeyboardBytes();
    }
    PresentNow(next);
    activity = true;
}

void Poll() { PollPoint(true); }

uint64_t PollCount() { return polls; }

uint64_t LastRefresh() { return lastTick; }

const uint8_t* Video() { return video; }
const uint8_t* Dac() { return dac; }
bool GraphicsMode() { return graphicsMode; }

}  // namespace machine
