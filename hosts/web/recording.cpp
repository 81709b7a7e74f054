/*
 * Builds the replay script as one growing string. StartRecording resets it to the header and
 * clock, and RecordEvent then appends each event at its due time, so events must be passed in the
 * order they were delivered. Keys are written by name where NamedKey finds one, otherwise as raw
 * keyboard bytes. RecordingScript returns a copy and leaves the recording ready for more events.
 */
#include "hosts/web/recording.h"

#include <cstdio>

#include "common/scan_codes.h"

namespace {

void Line(Recording& recording, uint64_t ms, const char* what) {
    // Room for the longest case: 20 digits of time and the 63 characters that RecordEvent's buffer
    // can hold come to 88 with the fixed text, so the newline is not cut off.
    char line[96];
    std::snprintf(line, sizeof line, "at %llu %s\n", static_cast<unsigned long long>(ms), what);
    recording.text += line;
}

void ByteLine(Recording& recording, uint64_t ms, uint8_t value) {
    char what[16];
    std::snprintf(what, sizeof what, "byte 0x%02X", value);
    Line(recording, ms, what);
}

// The script's name of a key, by its make code; null when it has none.
const ScanKey* NamedKey(uint8_t makeCode, bool extended) {
    for (const ScanKey& key : ScanKeys) {
        if (!key.name.empty() && !key.pause && key.makeCode == makeCode && key.extended == extended) return &key;
    }
    return nullptr;
}

const char* ButtonName(int button) {
    switch (button) {
    case 0: return "left";
    case 1: return "right";
    // Any number other than 0 or 1 is written as the middle button.
    default: return "middle";
    }
}

}  // namespace

void StartRecording(Recording& recording, uint32_t startTimeOfDay, const std::string& note) {
    recording.text = "# wallview session recorded in the web page; play it with\n"
                     "# wallview-replay FILE in a folder with the same data files\n";
    if (!note.empty()) recording.text += "# " + note + "\n";
    char clock[32];
    // The time is in hundredths of a second, 360000 to the hour and 6000 to the minute: 4512345
    // gives 12:32:03.45.
    std::snprintf(clock, sizeof clock, "clock %02u:%02u:%02u.%02u\n", startTimeOfDay / 360000,
                  startTimeOfDay / 6000 % 60, startTimeOfDay / 100 % 60, startTimeOfDay % 100);
    recording.text += clock;
}

void RecordEvent(Recording& recording, const WebEvent& event) {
    char what[64];
    switch (event.kind) {
    case WebEventKind::Mouse:
        std::snprintf(what, sizeof what, "mouse %d %d", event.x, event.y);
        Line(recording, event.dueMs, what);
        break;
    case WebEventKind::Button:
        std::snprintf(what, sizeof what, "%s %s", event.down ? "down" : "up", ButtonName(event.button));
        Line(recording, event.dueMs, what);
        break;
    case WebEventKind::KeyDown:
    case WebEventKind::KeyUp: {
        const ScanKey* key = NamedKey(event.scanCode, event.extended);
        bool down = event.kind == WebEventKind::KeyDown;
        if (key != nullptr) {
            // The name is printed by its length, so nothing here relies on a terminating NUL.
            std::snprintf(what, sizeof what, "%s %.*s", down ? "press" : "release", static_cast<int>(key->name.size()),
                          key->name.data());
            Line(recording, event.dueMs, what);
        } else {
            // The prefix has to come before the code it belongs to. A release sets the top bit of
            // the make code: letting go of extended 0x1D gives the bytes 0xE0 and 0x9D, both at
            // the same time.
            if (event.extended) ByteLine(recording, event.dueMs, 0xE0);
            ByteLine(recording, event.dueMs, static_cast<uint8_t>(event.scanCode | (down ? 0 : 0x80)));
        }
        break;
    }
    case WebEventKind::Pause: Line(recording, event.dueMs, "press pause"); break;
    case WebEventKind::Byte: ByteLine(recording, event.dueMs, event.byte); break;
    case WebEventKind::Break: Line(recording, event.dueMs, "break"); break;
    }
}

std::string RecordingScript(const Recording& recording, bool running, uint64_t nowMs) {
    std::string script = recording.text;
    // The closing break goes into the copy only; in recording.text it would end the session ahead
    // of events still to come.
    if (running) {
        script += "# taken while the program ran: it ends here\n";
        char line[48];
        std::snprintf(line, sizeof line, "at %llu break\n", static_cast<unsigned long long>(nowMs));
        script += line;
    }
    return script;
}
