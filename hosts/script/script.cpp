#include "hosts/script/script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

#include "common/scan_codes.h"

namespace {

bool ParseUnsigned(const std::string& word, uint64_t limit, uint64_t& value, int base = 10) {
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(word.c_str(), &end, base);
    if (errno != 0 || end == word.c_str() || *end != '\0' || parsed > limit) return false;
    value = parsed;
    return true;
}

bool ParseSigned16(const std::string& word, int16_t& value) {
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || errno != 0 || *end != '\0' || parsed < INT16_MIN || parsed > INT16_MAX) return false;
    value = static_cast<int16_t>(parsed);
    return true;
}

bool ParseClock(const std::string& word, uint32_t& hundredths) {
    unsigned h, m, s, hs;
    char tail;
    if (std::sscanf(word.c_str(), "%2u:%2u:%2u.%2u%c", &h, &m, &s, &hs, &tail) != 4) return false;
    if (word.size() != 11 || h > 23 || m > 59 || s > 59 || hs > 99) return false;
    hundredths = ((h * 60 + m) * 60 + s) * 100 + hs;
    return true;
}

// The folder an output file goes to must exist and be writable.
bool Writable(const std::string& path) {
    if (path.empty()) return false;
    std::string::size_type slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool LookUpKey(const std::string& name, uint8_t& scanCode, bool& extended) {
    const ScanKey* key = KeyByName(name);
    if (key == nullptr || key->pause) return false;
    scanCode = key->makeCode;
    extended = key->extended;
    return true;
}

bool ParseScript(const std::string& text, Script& script, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    uint64_t lastTimeUs = 0;
    bool sawEvent = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::string::size_type hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;

        if (w[0] == "nomouse" || w[0] == "clock" || w[0] == "heap") {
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
        if (w[0] == "atexit") {
            if (w.size() != 2) return fail("expected 'atexit NAME'");
            if (!Writable(w[1] + ".json")) return fail("cannot write '" + w[1] + ".json'");
            script.exitDump = w[1];
            continue;
        }
        if (w[0] != "at") return fail("unknown command '" + w[0] + "'");
        if (w.size() < 3) return fail("expected 'at MS WHAT ...'");
        uint64_t ms;
        if (!ParseUnsigned(w[1], 1000ull * 1000 * 1000 * 1000, ms)) return fail("bad time '" + w[1] + "'");
        ScriptEvent event;
        event.timeUs = ms * 1000;
        event.line = number;
        if (sawEvent && event.timeUs < lastTimeUs) return fail("time goes backwards");
        const std::string& what = w[2];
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
            const ScanKey* key = KeyByName(w[3]);
            if (key != nullptr && key->pause) {
                // The Pause key sends its whole burst on the press and
                // nothing on the release.
                if (what == "release") {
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
            if (args != 1 || w[3].size() < 3 || (w[3].compare(0, 2, "0x") != 0 && w[3].compare(0, 2, "0X") != 0) ||
                !ParseUnsigned(w[3].substr(2), 0xFF, value, 16))
                return fail("expected 'at MS byte 0xNN'");
            event.kind = EventKind::Byte;
            event.byte = static_cast<uint8_t>(value);
        } else if (what == "shot" || what == "dump") {
            if (args != 1) return fail("expected 'at MS " + what + " " + (what == "shot" ? "FILE.png'" : "NAME'"));
            event.kind = what == "shot" ? EventKind::Shot : EventKind::Dump;
            event.path = w[3];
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
    return true;
}
