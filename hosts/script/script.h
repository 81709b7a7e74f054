// The replay script: one command a line, '#' comments. Parsed whole before
// anything runs; a bad line is refused with its line number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class EventKind { Mouse, Button, KeyPress, KeyRelease, Byte, Shot, Dump, Break, Pause };

struct ScriptEvent {
    uint64_t timeUs = 0;
    EventKind kind = EventKind::Break;
    int16_t x = 0, y = 0;       // Mouse
    int button = 0;             // Button: 0 left, 1 right, 2 middle
    bool down = false;          // Button
    uint8_t scanCode = 0;       // KeyPress / KeyRelease
    bool extended = false;      // KeyPress / KeyRelease
    uint8_t byte = 0;           // Byte
    std::string path;           // Shot (file) / Dump (name)
    int line = 0;
};

struct Script {
    bool mousePresent = true;
    uint32_t startTimeOfDay = 12u * 360000u;  // hundredths since midnight
    uint32_t heapBytes = 400000;
    std::vector<ScriptEvent> events;           // in time order
    std::string exitDump;                      // written when the program ends
};

// Parses the script text. On a bad line returns false with error set to a
// message that names the line.
bool ParseScript(const std::string& text, Script& script, std::string& error);

// The set-1 make code of a key name ("esc", "a", "up", "kp8", ...).
bool LookUpKey(const std::string& name, uint8_t& scanCode, bool& extended);
// The name of the key with that make code, as LookUpKey takes it; nullptr
// for a code that no key name has.
const char* KeyNameOf(uint8_t scanCode, bool extended);
