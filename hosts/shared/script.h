// The replay script: one command a line, '#' comments. Parsed whole before
// anything runs; a bad line is refused with its line number.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Event times run from 0 to 24 hours of the virtual clock.
constexpr uint64_t MaxEventMs = 24ull * 60 * 60 * 1000;
// A script is read whole into memory; a longer file is refused.
constexpr std::size_t MaxScriptBytes = 64u * 1024 * 1024;
#include "hosts/shared/plan_file.h"

enum class EventKind : uint8_t { Mouse, Button, KeyPress, KeyRelease, Byte, Shot, Dump, Break, Pause };

// One timed line. Kept small: a long script holds millions of them.
struct ScriptEvent {
    uint64_t timeUs = 0;
    uint32_t line = 0;
    uint32_t path = 0;     // Shot (file) / Dump (name): index in Script::paths
    int16_t x = 0, y = 0;  // Mouse
    EventKind kind = EventKind::Break;
    uint8_t button = 0;     // Button: 0 left, 1 right, 2 middle
    bool down = false;      // Button
    uint8_t scanCode = 0;   // KeyPress / KeyRelease
    bool extended = false;  // KeyPress / KeyRelease
    uint8_t byte = 0;       // Byte
};

struct Script {
    bool mousePresent = true;
    uint32_t startTimeOfDay = 12u * 360000u;  // hundredths since midnight
    uint32_t heapBytes = 400000;
    std::vector<ScriptEvent> events;   // in time order
    std::vector<std::string> paths;    // the files of shots and dumps
    std::string exitDump;              // written when the program ends
    std::vector<PlanWall> startWalls;  // the walls the editor starts with
    int firstWallLine = 0;             // the line of the first of them
};

// Parses the script text. On a bad line returns false with error set to a
// message that names the line.
bool ParseScript(std::string_view text, Script& script, std::string& error);

// Reads the script file at path whole: a regular file, a pipe or a device,
// up to MaxScriptBytes. False with error set ("cannot read PATH: reason")
// for a folder, a failing read or a longer file.
// With stop given, a read or open that a signal interrupts while *stop is
// non-zero gives up (false, with "interrupted" as the reason).
bool ReadScriptFile(const std::string& path, std::string& text, std::string& error,
                    const volatile std::sig_atomic_t* stop = nullptr);

// Text from a script or a command line as a message shows it: control bytes
// (NUL, escape, ...) as \xNN.
std::string Printable(std::string_view text);

// The set-1 make code of a key name ("esc", "a", "up", "kp8", ...), from
// the keyboard's table (common/scan_codes.h); false for unknown names and
// for Pause, which has a burst rather than a make code.
bool LookUpKey(const std::string& name, uint8_t& scanCode, bool& extended);
// The name of a set-1 make code ("shift" for 2Ah, which "lshift" names too),
// or null when no key of that code has a name.
const char* KeyNameOf(uint8_t scanCode, bool extended);
