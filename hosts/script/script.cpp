/*
 * Turns the text of a replay script into a Script, and maps key names to make codes and back.
 * ParseScript splits each line into words, checks them with the small parsers above it, and stores
 * them as a setting or as a timed event. The first bad line ends the parse, and the Script then
 * still holds what the earlier lines put into it. Output folders are probed during the parse, so a
 * script with an unusable folder is refused before the run starts.
 */
#include "hosts/script/script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace {

// Some keys share a make code and differ only in extended: "enter" and "kpenter" are both 0x1C. A
// code must therefore be passed around together with its flag.
struct KeyName {
    const char* name;
    uint8_t code;
    bool extended;
};

// Keys of a 101-key keyboard by name, with their set-1 make codes.
const KeyName keyNames[] = {
    {"esc", 0x01, false}, {"1", 0x02, false}, {"2", 0x03, false}, {"3", 0x04, false},
    {"4", 0x05, false}, {"5", 0x06, false}, {"6", 0x07, false}, {"7", 0x08, false},
    {"8", 0x09, false}, {"9", 0x0A, false}, {"0", 0x0B, false}, {"minus", 0x0C, false},
    {"equals", 0x0D, false}, {"backspace", 0x0E, false}, {"tab", 0x0F, false},
    {"q", 0x10, false}, {"w", 0x11, false}, {"e", 0x12, false}, {"r", 0x13, false},
    {"t", 0x14, false}, {"y", 0x15, false}, {"u", 0x16, false}, {"i", 0x17, false},
    {"o", 0x18, false}, {"p", 0x19, false}, {"lbracket", 0x1A, false}, {"rbracket", 0x1B, false},
    {"enter", 0x1C, false}, {"ctrl", 0x1D, false}, {"a", 0x1E, false}, {"s", 0x1F, false},
    {"d", 0x20, false}, {"f", 0x21, false}, {"g", 0x22, false}, {"h", 0x23, false},
    {"j", 0x24, false}, {"k", 0x25, false}, {"l", 0x26, false}, {"semicolon", 0x27, false},
    {"quote", 0x28, false}, {"backquote", 0x29, false}, {"shift", 0x2A, false},
    {"lshift", 0x2A, false}, {"backslash", 0x2B, false}, {"z", 0x2C, false},
    {"x", 0x2D, false}, {"c", 0x2E, false}, {"v", 0x2F, false}, {"b", 0x30, false},
    {"n", 0x31, false}, {"m", 0x32, false}, {"comma", 0x33, false}, {"period", 0x34, false},
    {"slash", 0x35, false}, {"rshift", 0x36, false}, {"kpstar", 0x37, false},
    {"alt", 0x38, false}, {"space", 0x39, false}, {"capslock", 0x3A, false},
    {"f1", 0x3B, false}, {"f2", 0x3C, false}, {"f3", 0x3D, false}, {"f4", 0x3E, false},
    {"f5", 0x3F, false}, {"f6", 0x40, false}, {"f7", 0x41, false}, {"f8", 0x42, false},
    {"f9", 0x43, false}, {"f10", 0x44, false}, {"numlock", 0x45, false},
    {"scrolllock", 0x46, false}, {"kp7", 0x47, false}, {"kp8", 0x48, false},
    {"kp9", 0x49, false}, {"kpminus", 0x4A, false}, {"kp4", 0x4B, false},
    {"kp5", 0x4C, false}, {"kp6", 0x4D, false}, {"kpplus", 0x4E, false},
    {"kp1", 0x4F, false}, {"kp2", 0x50, false}, {"kp3", 0x51, false}, {"kp0", 0x52, false},
    {"kpperiod", 0x53, false}, {"f11", 0x57, false}, {"f12", 0x58, false},
    {"kpenter", 0x1C, true}, {"rctrl", 0x1D, true}, {"kpslash", 0x35, true},
    {"ralt", 0x38, true}, {"home", 0x47, true}, {"up", 0x48, true}, {"pageup", 0x49, true},
    {"left", 0x4B, true}, {"right", 0x4D, true}, {"end", 0x4F, true}, {"down", 0x50, true},
    {"pagedown", 0x51, true}, {"insert", 0x52, true}, {"delete", 0x53, true},
};

// Takes the whole word as one number from 0 to limit, and leaves value alone on failure. A sign is
// refused first because strtoull accepts "-1" and wraps it to a huge number.
bool ParseUnsigned(const std::string& word, uint64_t limit, uint64_t& value, int base = 10) {
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(word.c_str(), &end, base);
    if (errno != 0 || end == word.c_str() || *end != '\0' || parsed > limit) return false;
    value = parsed;
    return true;
}

// Unlike ParseUnsigned this allows a sign: "-32768" and "32767" pass, "32768" does not. The empty
// word needs its own test, since strtol then leaves end on the terminator, just as after a good
// number.
bool ParseSigned16(const std::string& word, int16_t& value) {
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || errno != 0 || *end != '\0' || parsed < INT16_MIN || parsed > INT16_MAX) return false;
    value = static_cast<int16_t>(parsed);
    return true;
}

// Converts to hundredths since midnight: 12:00:00.00 gives 720 minutes, 43200 seconds, then
// 4320000, which is also the default in Script.
bool ParseClock(const std::string& word, uint32_t& hundredths) {
    unsigned h, m, s, hs;
    char tail;
    // The tail is there to catch trailing characters: if one follows the last field, sscanf
    // returns 5 instead of 4.
    if (std::sscanf(word.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hs, &tail) != 4) return false;
    // sscanf also takes shorter fields, so the length of 11 is what refuses "1:02:03.04".
    if (word.size() != 11 || h > 23 || m > 59 || s > 59 || hs > 99) return false;
    hundredths = ((h * 60 + m) * 60 + s) * 100 + hs;
    return true;
}

// The folder an output file goes to must exist and be writable.
bool Writable(const std::string& path) {
    // Probes only the folder, not the file itself, so a later write can still fail and the writer
    // has to report that.
    if (path.empty()) return false;
    std::string::size_type slash = path.rfind('/');
    // "a.png" gives ".", "out/a.png" gives "out", and "/a.png" needs its own case because the text
    // before its slash is empty.
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // Creating a file needs both write and search permission on the folder.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

// Names match exactly, in lower case as the table has them. The outputs are left alone when the
// name is not found.
bool LookUpKey(const std::string& name, uint8_t& scanCode, bool& extended) {
    for (const KeyName& key : keyNames) {
        if (name == key.name) {
            scanCode = key.code;
            extended = key.extended;
            return true;
        }
    }
    return false;
}

// The first match wins, so the table's order matters: 0x2A gives "shift" and never "lshift".
const char* KeyNameOf(uint8_t scanCode, bool extended) {
    for (const KeyName& key : keyNames) {
        if (key.code == scanCode && key.extended == extended) return key.name;
    }
    return nullptr;
}

bool ParseScript(const std::string& text, Script& script, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    uint64_t lastTimeUs = 0;
    bool sawEvent = false;
    // Returns false so that a caller can write "return fail(...)". It captures number by
    // reference, so the message names the line being parsed.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so that the number agrees with the
        // line in the file.
        ++number;
        // The cut is made before the split into words, so a '#' inside a file name starts a
        // comment too.
        std::string::size_type hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        if (w[0] == "nomouse" || w[0] == "clock" || w[0] == "heap") {
            // These settings hold for the whole run, so they are refused once a timed line has
            // been read. Given twice, the later line replaces the earlier one.
            if (sawEvent) return fail("'" + w[0] + "' must come before any 'at' line");
            if (w[0] == "nomouse") {
                if (w.size() != 1) return fail("'nomouse' takes nothing after it");
                script.mousePresent = false;
            } else if (w[0] == "clock") {
                if (w.size() != 2 || !ParseClock(w[1], script.startTimeOfDay))
                    return fail("expected 'clock HH:MM:SS.hh'");
            } else {
                uint64_t bytes;
                if (w.size() != 2 || !ParseUnsigned(w[1], UINT32_MAX, bytes)) return fail("expected 'heap BYTES'");
                script.heapBytes = static_cast<uint32_t>(bytes);
            }
            continue;
        }
        // Unlike the settings above, this may stand anywhere, even after timed lines.
        if (w[0] == "atexit") {
            if (w.size() != 2) return fail("expected 'atexit NAME'");
            if (!Writable(w[1] + ".json")) return fail("cannot write '" + w[1] + ".json'");
            script.exitDump = w[1];
            continue;
        }
        if (w[0] != "at") return fail("unknown command '" + w[0] + "'");
        if (w.size() < 3) return fail("expected 'at MS WHAT ...'");
        uint64_t ms;
        // The limit of 10^12 ms becomes 10^15 us below, far inside 64 bits, so the multiplication
        // cannot overflow.
        if (!ParseUnsigned(w[1], 1000ull * 1000 * 1000 * 1000, ms)) return fail("bad time '" + w[1] + "'");
        ScriptEvent event;
        event.timeUs = ms * 1000;
        event.line = number;
        // Equal times are allowed and keep their order in the script. ScriptHost::PumpInput relies
        // on the sorted order: it stops at the first event that is not yet due, and the last event
        // sets the end of the run.
        if (sawEvent && event.timeUs < lastTimeUs) return fail("time goes backwards");
        const std::string& what = w[2];
        // Cannot wrap, as fewer than three words were refused above. Each branch tests args before
        // it reads w[3] or w[4].
        std::size_t args = w.size() - 3;
        if (what == "mouse") {
            if (args != 2 || !ParseSigned16(w[3], event.x) || !ParseSigned16(w[4], event.y))
                return fail("expected 'at MS mouse X Y'");
            event.kind = EventKind::Mouse;
        } else if (what == "down" || what == "up") {
            if (args != 1) return fail("expected 'at MS " + what + " left|right|middle'");
            if (w[3] == "left") event.button = 0;
            else if (w[3] == "right") event.button = 1;
            else if (w[3] == "middle") event.button = 2;
            else return fail("unknown button '" + w[3] + "'");
            event.kind = EventKind::Button;
            event.down = what == "down";
        } else if (what == "press" || what == "release") {
            if (args != 1) return fail("expected 'at MS " + what + " KEY'");
            if (w[3] == "pause") {
                // The Pause key sends its whole burst on the press and
                // nothing on the release.
                if (what == "release") {
                    // No event is stored, but the line still counts for the time order and still
                    // closes the settings, as any timed line does.
                    sawEvent = true;
                    lastTimeUs = event.timeUs;
                    continue;
                }
                event.kind = EventKind::Pause;
            } else {
                if (!LookUpKey(w[3], event.scanCode, event.extended)) return fail("unknown key '" + w[3] + "'");
                event.kind = what == "press" ? EventKind::KeyPress : EventKind::KeyRelease;
            }
        } else if (what == "byte") {
            uint64_t value;
            // A length of at least 3 demands a digit after the prefix. "0x1C" is passed on as "1C"
            // and gives 28; "0x100" exceeds the limit.
            if (args != 1 || w[3].size() < 3 || (w[3].compare(0, 2, "0x") != 0 && w[3].compare(0, 2, "0X") != 0) ||
                !ParseUnsigned(w[3].substr(2), 0xFF, value, 16))
                return fail("expected 'at MS byte 0xNN'");
            event.kind = EventKind::Byte;
            event.byte = static_cast<uint8_t>(value);
        } else if (what == "shot" || what == "dump") {
            if (args != 1) return fail("expected 'at MS " + what + " " + (what == "shot" ? "FILE.png'" : "NAME'"));
            event.kind = what == "shot" ? EventKind::Shot : EventKind::Dump;
            event.path = w[3];
            // A dump is given as a bare name, so one of its files stands for them all: they go to
            // the same folder.
            std::string probe = what == "shot" ? w[3] : w[3] + ".json";
            if (!Writable(probe)) return fail("cannot write '" + probe + "'");
        } else if (what == "break") {
            if (args != 0) return fail("'break' takes nothing after it");
            event.kind = EventKind::Break;
        } else {
            return fail("unknown event '" + what + "'");
        }
        sawEvent = true;
        lastTimeUs = event.timeUs;
        script.events.push_back(event);
    }
    // A text with no commands is good too, and leaves the events empty.
    return true;
}
