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

// Takes decimal digits alone, with no sign or 0x, and writes value only on success.
bool ParseUnsigned(const std::string& word, uint64_t limit, uint64_t& value) {
    // The largest 64-bit number, 18446744073709551615, has 20 digits, so a longer word is refused
    // even if it is padded with zeros.
    if (word.empty() || word.size() > 20) return false;
    uint64_t parsed = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since an unsigned overflow would wrap to a small number
        // unnoticed. After 1844674407370955161 a 5 still fits, but a 6 lowers the quotient to
        // 1844674407370955160 and is refused.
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
    // At most two digits follow the prefix, so parsed stays within 255 and the cast below loses
    // nothing.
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
        // Two digits and one separator make three characters, so the fields start at 0, 3, 6 and
        // 9.
        char high = word[f * 3], low = word[f * 3 + 1];
        if (high < '0' || high > '9' || low < '0' || low > '9') return false;
        fields[f] = static_cast<unsigned>((high - '0') * 10 + (low - '0'));
    }
    unsigned h = fields[0], m = fields[1], sec = fields[2], hs = fields[3];
    if (h > 23 || m > 59 || sec > 59 || hs > 99) return false;
    // 12:00:00.00 gives 720 minutes, 43200 seconds and then 4320000 hundredths, the value Script
    // starts with. The largest, 23:59:59.99, gives 8639999.
    hundredths = ((h * 60 + m) * 60 + sec) * 100 + hs;
    return true;
}

// Counting '\r' as space lets lines ending in CR LF parse like the others. '\n' is not here
// because ParseScript has already cut the text at it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, without its comment.
void SplitWords(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    // The '#' counts even inside a word: 'shot a#b.png' leaves the words 'shot' and 'a'. There is
    // no quoting, so a script's file name can hold neither a '#' nor a space.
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

// On false both outputs are left as they were.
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

// Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable. A tab becomes \x09.
std::string Printable(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test below 0x20
        // and index digits out of range.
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

namespace {

// What the commands of a script share while it is parsed.
struct ScriptParser {
    // Filled in as the lines are taken, so after a failure it still holds what the earlier lines
    // set.
    Script& script;
    uint32_t number = 0;  // the line
    // The time of the last accepted 'at' line, which may be one that left no event.
    uint64_t lastTimeUs = 0;
    bool sawEvent = false;
    // Kept for CheckExitRecord, which runs when number has already moved on to the last line.
    uint32_t exitDumpLine = 0;
    std::string why;  // a refusal, without the line's number

    // The result is false in every case, so a command can refuse and return in one statement.
    bool Fail(const std::string& reason) {
        why = reason;
        return false;
    }
    // A file name goes to the system as a C string.
    bool FileName(const std::string& word, const std::string& file) {
        if (word.find('\0') != std::string::npos) return Fail("a file name cannot hold a NUL byte: " + Quoted(word));
        std::string cannot;
        // Here file is the name as it will be written, with its extension, while word is as the
        // script spells it. Checking now refuses the script before the run instead of failing in
        // the middle of it.
        if (!CanWriteFile(file, cannot)) return Fail(cannot);
        return true;
    }
    static std::string Quoted(const std::string& word) { return "'" + word + "'"; }
};

using Words = std::vector<std::string>;

// ---- The lines before the events ---------------------------------------------

bool NoMouse(ScriptParser& p, const Words& w) {
    // The words include the command itself, so one word means no arguments. The sizes tested in
    // the other commands count it too.
    if (w.size() != 1) return p.Fail("'nomouse' takes nothing after it");
    p.script.mousePresent = false;
    return true;
}

bool Clock(ScriptParser& p, const Words& w) {
    // ParseClock stores only a good time, so a bad line leaves the start time alone. A second
    // 'clock' line replaces the first.
    if (w.size() != 2 || !ParseClock(w[1], p.script.startTimeOfDay)) return p.Fail("expected 'clock HH:MM:SS.hh'");
    return true;
}

bool Wall(ScriptParser& p, const Words& w) {
    PlanWall wall;
    if (w.size() != 5 || !ParseSigned16(w[1], wall.x1) || !ParseSigned16(w[2], wall.y1) ||
        !ParseSigned16(w[3], wall.x2) || !ParseSigned16(w[4], wall.y2))
        return p.Fail("expected 'wall X1 Y1 X2 Y2'");
    // Tested after the coordinates, so a malformed wall is reported as malformed even when the
    // list is full.
    if (static_cast<int>(p.script.startWalls.size()) == PlanMaxWalls)
        return p.Fail("more than " + std::to_string(PlanMaxWalls) + " walls");
    if (p.script.startWalls.empty()) p.script.firstWallLine = static_cast<int>(p.number);
    p.script.startWalls.push_back(wall);
    return true;
}

bool Heap(ScriptParser& p, const Words& w) {
    uint64_t bytes;
    // The limit makes the cast below exact: 4294967295 is taken and 4294967296 refused.
    if (w.size() != 2 || !ParseUnsigned(w[1], UINT32_MAX, bytes)) return p.Fail("expected 'heap BYTES'");
    p.script.heapBytes = static_cast<uint32_t>(bytes);
    return true;
}

bool AtExit(ScriptParser& p, const Words& w) {
    if (w.size() != 2) return p.Fail("expected 'atexit NAME'");
    if (!p.FileName(w[1], w[1] + ".json")) return false;
    // Stored without '.json'; a later 'atexit' replaces both the name and its line.
    p.script.exitDump = w[1];
    p.exitDumpLine = p.number;
    return true;
}

// ---- The events of 'at MS WHAT ...' lines ---------------------------------------------
// Each fills in its event from the words after WHAT; false when the line is
// bad. The Pause key's release, which sends nothing, is kept as no event.

enum class Took { Event, Nothing, Bad };

// Fail for the event commands, which answer with a Took instead of a bool.
Took Refuse(ScriptParser& p, const std::string& why) {
    p.Fail(why);
    return Took::Bad;
}

Took Mouse(ScriptParser& p, const Words& w, ScriptEvent& event) {
    // The first three words are 'at', the time and the event's name, so an event's own arguments
    // start at w[3].
    if (w.size() != 5 || !ParseSigned16(w[3], event.x) || !ParseSigned16(w[4], event.y))
        return Refuse(p, "expected 'at MS mouse X Y'");
    event.kind = EventKind::Mouse;
    return Took::Event;
}

Took Button(ScriptParser& p, const Words& w, ScriptEvent& event) {
    const std::string& what = w[2];
    if (w.size() != 4) return Refuse(p, "expected 'at MS " + what + " left|right|middle'");
    static const char* const buttons[] = {"left", "right", "middle"};
    auto found = std::find(std::begin(buttons), std::end(buttons), w[3]);
    if (found == std::end(buttons)) return Refuse(p, "unknown button " + ScriptParser::Quoted(w[3]));
    // The position in buttons is the number stored, so the order of that list must match the
    // numbering given at ScriptEvent::button.
    event.button = static_cast<uint8_t>(found - std::begin(buttons));
    event.kind = EventKind::Button;
    // The table sends only 'down' and 'up' here, so whatever is not 'down' is a release.
    event.down = what == "down";
    return Took::Event;
}

Took Key(ScriptParser& p, const Words& w, ScriptEvent& event) {
    const std::string& what = w[2];
    if (w.size() != 4) return Refuse(p, "expected 'at MS " + what + " KEY'");
    const ScanKey* key = KeyByName(w[3]);
    if (key != nullptr && key->pause) {
        // The Pause key sends its whole burst on the press and nothing on
        // the release.
        event.kind = EventKind::Pause;
        // The release is still checked like other lines, and At still takes its time into account.
        return what == "release" ? Took::Nothing : Took::Event;
    }
    if (!LookUpKey(w[3], event.scanCode, event.extended)) return Refuse(p, "unknown key " + ScriptParser::Quoted(w[3]));
    event.kind = what == "press" ? EventKind::KeyPress : EventKind::KeyRelease;
    return Took::Event;
}

Took Byte(ScriptParser& p, const Words& w, ScriptEvent& event) {
    if (w.size() != 4 || !ParseByte(w[3], event.byte)) return Refuse(p, "expected 'at MS byte 0xNN'");
    event.kind = EventKind::Byte;
    return Took::Event;
}

Took Picture(ScriptParser& p, const Words& w, ScriptEvent& event) {
    const std::string& what = w[2];
    bool shot = what == "shot";
    if (w.size() != 4) return Refuse(p, "expected 'at MS " + what + " " + (shot ? "FILE.png'" : "NAME'"));
    event.kind = shot ? EventKind::Shot : EventKind::Dump;
    if (!p.FileName(w[3], shot ? w[3] : w[3] + ".json")) return Took::Bad;
    // Taken before the push, so it is the index the new name is about to get. The event holds this
    // number rather than a string, which keeps ScriptEvent small.
    event.path = static_cast<uint32_t>(p.script.paths.size());
    p.script.paths.push_back(w[3]);
    return Took::Event;
}

Took Break(ScriptParser& p, const Words& w, ScriptEvent& event) {
    if (w.size() != 3) return Refuse(p, "'break' takes nothing after it");
    event.kind = EventKind::Break;
    return Took::Event;
}

// One row for each word that may follow the time. Words sharing a function are told apart in it by
// w[2], and the function treats the second word as the fallback, so a new word on an existing
// function needs its own test there.
struct EventCommand {
    const char* what;
    Took (*take)(ScriptParser&, const Words&, ScriptEvent&);
};
const EventCommand EventCommands[] = {
    {"mouse", Mouse}, {"down", Button},  {"up", Button},    {"press", Key},   {"release", Key},
    {"byte", Byte},   {"shot", Picture}, {"dump", Picture}, {"break", Break},
};

bool At(ScriptParser& p, const Words& w) {
    if (w.size() < 3) return p.Fail("expected 'at MS WHAT ...'");
    uint64_t ms;
    // No limit is given here, so that a readable but too large time gets the 24 hour message below
    // instead of 'bad time'.
    if (!ParseUnsigned(w[1], UINT64_MAX, ms)) return p.Fail("bad time " + ScriptParser::Quoted(w[1]));
    // 86400000 ms itself is allowed. The bound also keeps the multiplication by 1000 below from
    // overflowing.
    if (ms > MaxEventMs) return p.Fail("time " + w[1] + " is past 24 hours (" + std::to_string(MaxEventMs) + " ms)");
    ScriptEvent event;
    event.timeUs = ms * 1000;
    event.line = p.number;
    // Equal times are accepted and keep the script's order. ScriptFeed::Deliver stops at the first
    // event not yet due, so it depends on this ordering.
    if (p.sawEvent && event.timeUs < p.lastTimeUs) return p.Fail("time goes backwards");
    const EventCommand* command = std::find_if(std::begin(EventCommands), std::end(EventCommands),
                                               [&](const EventCommand& c) { return w[2] == c.what; });
    if (command == std::end(EventCommands)) return p.Fail("unknown event " + ScriptParser::Quoted(w[2]));
    // The command gets the event with its time and line already set and fills in only the rest.
    Took took = command->take(p, w, event);
    if (took == Took::Bad) return false;
    // Set for a Pause release too: it stores no event, yet it closes the script to the commands
    // that must come first, and later lines may not go back before its time.
    p.sawEvent = true;
    p.lastTimeUs = event.timeUs;
    if (took == Took::Event) p.script.events.push_back(event);
    return true;
}

struct LineCommand {
    const char* name;
    bool beforeEvents;  // only before the first 'at' line
    bool (*take)(ScriptParser&, const Words&);
};
const LineCommand LineCommands[] = {
    {"nomouse", true, NoMouse}, {"clock", true, Clock},    {"heap", true, Heap},
    {"wall", true, Wall},       {"atexit", false, AtExit}, {"at", false, At},
};

// Needs at least one word, which ParseScript ensures by skipping empty lines.
bool TakeLine(ScriptParser& p, const Words& w) {
    const LineCommand* command = std::find_if(std::begin(LineCommands), std::end(LineCommands),
                                              [&](const LineCommand& c) { return w[0] == c.name; });
    if (command == std::end(LineCommands)) return p.Fail("unknown command " + ScriptParser::Quoted(w[0]));
    if (command->beforeEvents && p.sawEvent)
        return p.Fail(ScriptParser::Quoted(w[0]) + " must come before any 'at' line");
    return command->take(p, w);
}

// The exit record must not overwrite a dump's or a shot's file, nor they it.
bool CheckExitRecord(ScriptParser& p) {
    // Run after the last line because 'atexit' may stand before or after the events it clashes
    // with.
    if (p.script.exitDump.empty()) return true;
    const std::string record = p.script.exitDump + ".json";
    for (const ScriptEvent& event : p.script.events) {
        if (event.kind != EventKind::Shot && event.kind != EventKind::Dump) continue;
        const std::string& path = p.script.paths[event.path];
        // A dump's name still lacks its extension, a shot's is whole. With 'atexit out', both
        // 'dump out' and 'shot out.json' clash on out.json.
        if ((event.kind == EventKind::Dump ? path + ".json" : path) != record) continue;
        p.number = std::max(event.line, p.exitDumpLine);
        return p.Fail(std::string(event.kind == EventKind::Dump ? "dump " : "shot ") + ScriptParser::Quoted(path) +
                      " would write the exit record's file " + ScriptParser::Quoted(record));
    }
    return true;
}

}  // namespace

bool ParseScript(std::string_view text, Script& script, std::string& error) {
    ScriptParser parser{script, 0, 0, false, 0, {}};
    auto fail = [&] {
        // The reason quotes words straight from the script, so control bytes are made visible
        // here, once for all the commands.
        error = "line " + std::to_string(parser.number) + ": " + Printable(parser.why);
        return false;
    };
    // Each line adds at most one event, and the last may lack its newline, hence the extra one.
    // The vector then never has to grow while parsing.
    script.events.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    Words w;
    std::size_t at = 0;
    while (at < text.size()) {
        // When no newline is left, find gives npos, the largest size, and min turns it into the
        // end of the text.
        std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // Steps over the newline. On an unterminated last line this goes one past the end, which
        // ends the loop.
        at = end + 1;
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++parser.number;
        SplitWords(line, w);
        if (!w.empty() && !TakeLine(parser, w)) return fail();
    }
    if (!CheckExitRecord(parser)) return fail();
    // Room was made for one event a line; give back what blank lines and
    // comments left unused, when that is much.
    if (script.events.capacity() - script.events.size() > script.events.size() / 8) script.events.shrink_to_fit();
    return true;
}

bool ReadScriptFile(const std::string& path, std::string& text, std::string& error,
                    const volatile std::sig_atomic_t* stop) {
    auto fail = [&](const std::string& why) {
        error = "cannot read " + Printable(path) + ": " + why;
        return false;
    };
    // Reads *stop anew at each call, since a signal handler may set it at any moment. Without stop
    // the answer is always no.
    auto stopped = [stop] { return stop != nullptr && *stop != 0; };
    // Stays -1 when stop was set before the first try, because the loop then never calls open.
    int fd = -1;
    // A named pipe waits here for its writer.
    while (!stopped() && (fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
    }
    // The signal may also come just after open succeeded. The descriptor is closed by hand here
    // because Closer does not exist yet.
    if (stopped()) {
        if (fd >= 0) ::close(fd);
        return fail("interrupted");
    }
    if (fd < 0) return fail(std::strerror(errno));
    // Closes the descriptor on every return from here on. The error text is built before that, so
    // close cannot change the errno it reports.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0) return fail(std::strerror(errno));
    // Opening a folder for reading succeeds, so it has to be turned away here, with the system's
    // own words.
    if (S_ISDIR(info.st_mode)) return fail(std::strerror(EISDIR));
    const std::string tooLong =
        "longer than a script may be (" + std::to_string(MaxScriptBytes / (1024 * 1024)) + " MB)";
    if (S_ISREG(info.st_mode)) {
        // Refuses a file that is too long before reading any of it. The loop below checks again,
        // as the file may grow meanwhile.
        if (static_cast<uint64_t>(info.st_size) > MaxScriptBytes) return fail(tooLong);
        text.reserve(static_cast<std::size_t>(info.st_size));
    }
    // A pipe or a device has no size to go by: it is read in pieces until
    // it ends or passes the limit.
    text.clear();
    char piece[65536];
    for (;;) {
        if (stopped()) return fail("interrupted");
        ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0) {
            // Goes back to the check of stop, so a signal that did not set it only repeats the
            // read.
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (got == 0) break;
        // Tested before appending, so text never passes the limit; exactly MaxScriptBytes is
        // accepted.
        if (text.size() + static_cast<std::size_t>(got) > MaxScriptBytes) return fail(tooLong);
        text.append(piece, static_cast<std::size_t>(got));
    }
    return true;
}
