// The replay script: reading it, and its lines, each checked whole before
// anything runs.
#include "hosts/shared/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/scan_codes.h"
#include "hosts/shared/output_file.h"

namespace {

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

// As plan files write their coordinates.
bool ParseSigned16(const std::string& word, int16_t& value) { return ParseCoordinate(word, value); }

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
    const ScanKey* key = KeyByName(name);
    if (key == nullptr || key->pause) return false;
    scanCode = key->makeCode;
    extended = key->extended;
    return true;
}

const char* KeyNameOf(uint8_t scanCode, bool extended) {
    const ScanKey* key = KeyByMakeCode(scanCode, extended);
    return key == nullptr ? nullptr : key->name.data();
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

        if (w[0] == "nomouse" || w[0] == "clock" || w[0] == "heap" || w[0] == "wall") {
            if (sawEvent) return fail(quoted(w[0]) + " must come before any 'at' line");
            if (w[0] == "nomouse") {
                if (w.size() != 1) return fail("'nomouse' takes nothing after it");
                script.mousePresent = false;
            } else if (w[0] == "clock") {
                if (w.size() != 2 || !ParseClock(w[1], script.startTimeOfDay))
                    return fail("expected 'clock HH:MM:SS.hh'");
            } else if (w[0] == "wall") {
                PlanWall wall;
                if (w.size() != 5 || !ParseSigned16(w[1], wall.x1) || !ParseSigned16(w[2], wall.y1) ||
                    !ParseSigned16(w[3], wall.x2) || !ParseSigned16(w[4], wall.y2))
                    return fail("expected 'wall X1 Y1 X2 Y2'");
                if (static_cast<int>(script.startWalls.size()) == PlanMaxWalls)
                    return fail("more than " + std::to_string(PlanMaxWalls) + " walls");
                if (script.startWalls.empty()) script.firstWallLine = number;
                script.startWalls.push_back(wall);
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
    const std::string tooLong =
        "longer than a script may be (" + std::to_string(MaxScriptBytes / (1024 * 1024)) + " MB)";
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
