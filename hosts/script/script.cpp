// The replay script: reading it, and its lines, each checked whole before
// anything runs.
#include "hosts/script/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "hosts/shared/output_file.h"

namespace {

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

bool ParseUnsigned(const std::string& word, uint64_t limit, uint64_t& value) {
    if (word.empty() || word.size() > 20) return false;
    uint64_t parsed = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (parsed > (UINT64_MAX - digit) / 10) return false;
        parsed = parsed * 10 + digit;
    }
    if (parsed > limit) return false;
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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 0xN or 0xNN.
bool ParseByte(const std::string& word, uint8_t& value) {
    if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    int parsed = 0;
    for (std::size_t i = 2; i < word.size(); ++i) {
        int digit = HexDigit(word[i]);
        if (digit < 0) return false;
        parsed = parsed * 16 + digit;
    }
    value = static_cast<uint8_t>(parsed);
    return true;
}

// HH:MM:SS.hh, two digits each.
bool ParseClock(const std::string& word, uint32_t& hundredths) {
    if (word.size() != 11 || word[2] != ':' || word[5] != ':' || word[8] != '.') return false;
    unsigned fields[4];
    for (int f = 0; f < 4; ++f) {
        char high = word[f * 3], low = word[f * 3 + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9') return false;
        fields[f] = static_cast<unsigned>((high - '0') * 10 + (low - '0'));
    }
    unsigned h = fields[0], m = fields[1], sec = fields[2], hs = fields[3];
    if (h > 23 || m > 59 || sec > 59 || hs > 99) return false;
    hundredths = ((h * 60 + m) * 60 + sec) * 100 + hs;
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, without its comment.
void SplitWords(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    std::size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
}

}  // namespace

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

std::string Printable(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

bool ParseScript(std::string_view text, Script& script, std::string& error) {
    uint32_t number = 0;
    uint64_t lastTimeUs = 0;
    bool sawEvent = false;
    uint32_t exitDumpLine = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + Printable(why);
        return false;
    };
    auto quoted = [](const std::string& word) { return "'" + word + "'"; };
    // A file name goes to the system as a C string.
    auto fileName = [&](const std::string& word, const std::string& file) {
        if (word.find('\0') != std::string::npos) return fail("a file name cannot hold a NUL byte: " + quoted(word));
        std::string why;
        if (!CanWriteFile(file, why)) return fail(why);
        return true;
    };
    script.events.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::vector<std::string> w;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        SplitWords(line, w);
        if (w.empty()) continue;

        if (w[0] == "nomouse" || w[0] == "clock" || w[0] == "heap") {
            if (sawEvent) return fail(quoted(w[0]) + " must come before any 'at' line");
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
            if (!fileName(w[1], w[1] + ".json")) return false;
            script.exitDump = w[1];
            exitDumpLine = number;
            continue;
        }
        if (w[0] != "at") return fail("unknown command " + quoted(w[0]));
        if (w.size() < 3) return fail("expected 'at MS WHAT ...'");
        uint64_t ms;
        if (!ParseUnsigned(w[1], UINT64_MAX, ms)) return fail("bad time " + quoted(w[1]));
        if (ms > MaxEventMs) return fail("time " + w[1] + " is past 24 hours (" + std::to_string(MaxEventMs) + " ms)");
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
            else return fail("unknown button " + quoted(w[3]));
            event.kind = EventKind::Button;
            event.down = what == "down";
        } else if (what == "press" || what == "release") {
            if (args != 1) return fail("expected 'at MS " + what + " KEY'");
            if (w[3] == "pause") {
                // The Pause key sends its whole burst on the press and
                // nothing on the release.
                if (what == "release") {
                    sawEvent = true;
                    lastTimeUs = event.timeUs;
                    continue;
                }
                event.kind = EventKind::Pause;
            } else {
                if (!LookUpKey(w[3], event.scanCode, event.extended)) return fail("unknown key " + quoted(w[3]));
                event.kind = what == "press" ? EventKind::KeyPress : EventKind::KeyRelease;
            }
        } else if (what == "byte") {
            if (args != 1 || !ParseByte(w[3], event.byte)) return fail("expected 'at MS byte 0xNN'");
            event.kind = EventKind::Byte;
        } else if (what == "shot" || what == "dump") {
            if (args != 1) return fail("expected 'at MS " + what + " " + (what == "shot" ? "FILE.png'" : "NAME'"));
            event.kind = what == "shot" ? EventKind::Shot : EventKind::Dump;
            if (!fileName(w[3], what == "shot" ? w[3] : w[3] + ".json")) return false;
            event.path = static_cast<uint32_t>(script.paths.size());
            script.paths.push_back(w[3]);
        } else if (what == "break") {
            if (args != 0) return fail("'break' takes nothing after it");
            event.kind = EventKind::Break;
        } else {
            return fail("unknown event " + quoted(what));
        }
        sawEvent = true;
        lastTimeUs = event.timeUs;
        script.events.push_back(event);
    }
    // The exit record must not overwrite a dump's or a shot's file, nor
    // they it.
    if (!script.exitDump.empty()) {
        const std::string record = script.exitDump + ".json";
        for (const ScriptEvent& event : script.events) {
            if (event.kind != EventKind::Shot && event.kind != EventKind::Dump) continue;
            const std::string& path = script.paths[event.path];
            if ((event.kind == EventKind::Dump ? path + ".json" : path) != record) continue;
            number = std::max(event.line, exitDumpLine);
            return fail(std::string(event.kind == EventKind::Dump ? "dump " : "shot ") + quoted(path) +
                        " would write the exit record's file " + quoted(record));
        }
    }
    // Room was made for one event a line; give back what blank lines and
    // comments left unused, when that is much.
    if (script.events.capacity() - script.events.size() > script.events.size() / 8) script.events.shrink_to_fit();
    return true;
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = "cannot read " + Printable(path) + ": " + why;
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail(std::strerror(EISDIR));
    const std::string tooLong = "longer than a script may be (" + std::to_string(MaxScriptBytes / (1024 * 1024)) + " MB)";
    if (S_ISREG(info.st_mode)) {
        if (static_cast<uint64_t>(info.st_size) > MaxScriptBytes) return fail(tooLong);
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    // A pipe or a device has no size to go by: it is read in pieces until
    // it ends or passes the limit.
    text.clear();
    char piece[65536];
    for (;;) {
        ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (got == 0) break;
        if (text.size() + static_cast<std::size_t>(got) > MaxScriptBytes) return fail(tooLong);
        text.append(piece, static_cast<std::size_t>(got));
    }
    return true;
}
