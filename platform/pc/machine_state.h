// State of the emulated PC shared by its device files. Internal to platform/.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

namespace machine::detail {

// Thrown by Halt and caught by machine::Run: the program has ended.
struct ProgramEnd {
    int exitCode;
};

extern Host* host;
extern Options options;

// Video memory and the colour table (vga.cpp).
struct VgaState {
    uint8_t video[VideoMemorySize] = {};
    uint8_t dac[768] = {};
    bool graphicsMode = false;
    // Where the next byte on port 3C9h lands: three times the write index
    // plus the component (0 red, 1 green, 2 blue).
    uint32_t dacPosition = 0;
};
extern VgaState vga;
inline uint8_t (&video)[VideoMemorySize] = vga.video;
inline uint8_t (&dac)[768] = vga.dac;
inline bool& graphicsMode = vga.graphicsMode;
void ResetVideo();
void ResetDac();

// Pacing (machine.cpp).
struct PacingState {
    uint64_t lastTick = 0;    // index of the last presented refresh
    bool activity = false;    // something changed since the last poll
    uint32_t quietPolls = 0;  // polls in a row with nothing changing
    bool inInterrupt = false;
    bool breakPending = false;
    uint64_t polls = 0;  // polls so far
};
extern PacingState pacing;
inline uint64_t& lastTick = pacing.lastTick;
inline bool& activity = pacing.activity;
inline uint32_t& quietPolls = pacing.quietPolls;
inline bool& inInterrupt = pacing.inInterrupt;
inline bool& breakPending = pacing.breakPending;
inline uint64_t& polls = pacing.polls;
uint64_t TickTimeUs(uint64_t tick);
uint64_t TickAt(uint64_t us);
void PresentNow(uint64_t tick);
// A poll; cost says whether it is one the clock charges for.
void PollPoint(bool cost);

// Keyboard controller and the system's keyboard handling.
void ResetKeyboard();
void DeliverKeyboardBytes();
extern InterruptVector vectors[256];

// Mouse driver.
void ResetMouse();

// Speaker.
void ResetSpeaker();

// Files and memory.
void ResetFiles();
void ResetMemory();

// Exit procedures.
void ResetExitProcs();
void RunExitProcs();

}  // namespace machine::detail
