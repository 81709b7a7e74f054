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

// Video and colour table.
extern uint8_t video[VideoMemorySize];
extern uint8_t dac[768];
extern bool graphicsMode;
void ResetVideo();
void ResetDac();

// Pacing.
extern uint64_t lastTick;    // index of the last presented refresh
extern bool activity;        // something changed since the last poll
extern uint32_t quietPolls;  // polls in a row with nothing changing
extern bool inInterrupt;
extern bool breakPending;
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
