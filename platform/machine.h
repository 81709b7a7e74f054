// The emulated PC as the hosts drive it: attaching a host, running the
// program, feeding keyboard, mouse and break events in, and reading the
// machine's state out for pictures, dumps and tests. Program code never
// includes this header.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/host.h"
#include "platform/pc.h"

namespace machine {

constexpr uint32_t RefreshHz = 70;
constexpr uint64_t RefreshPeriodUs = 1000000 / RefreshHz;  // 14285 us

struct Options {
    bool mousePresent = true;
    uint32_t heapBytes = 400000;  // conventional memory left for the heap
};

// Resets the whole machine (video memory, colour table, vectors, keyboard,
// mouse, speaker, files, heap) and attaches the host. Hosts start the program
// through RunProgram (app/program.h), which does this.
void Attach(Host* host, const Options& options);
// Runs the program's entry until it ends; returns its exit code.
int Run(const std::function<void()>& programEntry);

// ---- Input, called by hosts from PumpInput ---------------------------------
// A key of the keyboard went down or up: scanCode is the set-1 make code,
// extended for the E0h-prefixed keys. The keyboard's own typematic repeat
// (500 ms, then every 33 ms) follows while it is the last key held.
void KeyDown(uint8_t scanCode, bool extended);
void KeyUp(uint8_t scanCode, bool extended);
// The Pause key: its make burst, no break, no repeat; with a Ctrl key held,
// the Break key's make and break (E0 46, E0 C6), as the keyboard sends it.
void PauseKey();
// One raw byte from the keyboard.
void KeyboardByte(uint8_t value);
// Releases every held key (focus lost).
void ReleaseAllKeys();
void MouseMove(int16_t x, int16_t y);
void MouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
// The user break: the program ends with exit code 255 at its next poll.
void UserBreak();
// The host cannot go on (a file it must write has failed): the program ends
// at once with the exit code, after its exit procedures, as Halt ends it.
// Called from the host's calls (Present, FrameCopy, PumpInput).
[[noreturn]] void Stop(uint8_t exitCode);

// ---- State, read by hosts and tests ----------------------------------------
const uint8_t* Video();
const uint8_t* Dac();  // 768 six-bit values
uint8_t Port60();
bool GraphicsMode();
InterruptVector CurrentKeyboardVector();
uint32_t TypeAheadCount();

// The standard palette of the 256-colour mode (16 EGA colours, 16 greys,
// hue ramps), 768 six-bit values.
const uint8_t* DefaultPalette();

// ---- Used by the graphics library --------------------------------------------
// Enters the 320 x 200 256-colour mode: opens the host's display, clears video
// memory and loads DefaultPalette(). False with a reason when no display.
bool EnterGraphicsMode(char* reason, uint32_t reasonSize);
// ---- Pacing ------------------------------------------------------------------
// Waits for the next refresh and presents video memory as it stands.
void WaitRefreshAndPresent();
// A poll: presents when a refresh is overdue, delivers input, and idles when
// the program spins with nothing changing.
void Poll();
// The polls so far (mouse calls, port reads, key-buffer tests, delays): time
// has passed between two drawings when it changed.
uint64_t PollCount();
// The number of the refresh last presented (the first is 1; 0 before it).
uint64_t LastRefresh();

}  // namespace machine
