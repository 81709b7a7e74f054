// Fuzz target: the recording round trip. The input is a session: start walls
// and then, a byte each, the inputs a host hands the recorder (mouse, buttons,
// keys by any scan code, Pause, raw keyboard bytes, shots with any name, a
// user break) with the milliseconds between them. The recording must parse
// as a replay script with those walls and the inputs it took; written again
// from what was parsed and parsed again, it must give the same events.
//
// Layout: a byte of wall count (mod 8), 8 bytes a wall (four little-endian
// words), then a byte a step: kind (low 3 bits) and a byte of milliseconds,
// then the kind's bytes (mouse: 4; button: 1; key: 2; byte: 1; shot: 1 of
// length, then the name).
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "hosts/shared/recording.h"
#include "hosts/shared/script.h"

namespace {

bool SameEvents(const Script& a, const Script& b) {
    if (a.events.size() != b.events.size() || a.startWalls != b.startWalls) return false;
    for (std::size_t i = 0; i < a.events.size(); ++i) {
        const ScriptEvent& x = a.events[i];
        const ScriptEvent& y = b.events[i];
        if (x.kind != y.kind || x.timeUs != y.timeUs || x.x != y.x || x.y != y.y || x.button != y.button ||
            x.down != y.down || x.scanCode != y.scanCode || x.extended != y.extended || x.byte != y.byte) {
            return false;
        }
        if ((x.kind == EventKind::Shot) && a.paths[x.path] != b.paths[y.path]) return false;
    }
    return true;
}

// A recording of what script holds, as a host would make it.
Recording Rerecorded(const Script& script) {
    RecordingStart start;
    start.version = "wallview fuzz";
    start.startTimeOfDay = script.startTimeOfDay;
    start.startWalls = script.startWalls;
    Recording again(start);
    for (const ScriptEvent& event : script.events) {
        uint64_t ms = event.timeUs / 1000;
        switch (event.kind) {
        case EventKind::Mouse: again.MouseMove(ms, event.x, event.y); break;
        case EventKind::Button: again.MouseButton(ms, event.button, event.down); break;
        case EventKind::KeyPress: again.KeyDown(ms, event.scanCode, event.extended); break;
        case EventKind::KeyRelease: again.KeyUp(ms, event.scanCode, event.extended); break;
        case EventKind::Pause: again.PauseKey(ms); break;
        case EventKind::Byte: again.KeyboardByte(ms, event.byte); break;
        case EventKind::Shot: again.Shot(ms, script.paths[event.path]); break;
        case EventKind::Dump: break;
        case EventKind::Break: again.UserBreak(ms); break;
        }
    }
    return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    RecordingStart start;
    start.version = "wallview fuzz";
    start.startTimeOfDay = in.Word() % 8640000u;
    int wallCount = in.Byte() % 8;
    for (int i = 0; i < wallCount; ++i) {
        start.startWalls.push_back(fuzz::ReadWall(in));
    }
    Recording recording(start);
    uint64_t ms = 0;
    std::size_t taken = 0;
    while (in.Left() > 0) {
        uint8_t kind = in.Byte() % 8;
        ms += in.Byte();
        bool took = true;
        switch (kind) {
        case 0: {
            auto x = static_cast<int16_t>(in.Word());
            recording.MouseMove(ms, x, static_cast<int16_t>(in.Word()));
            break;
        }
        case 1: {
            uint8_t b = in.Byte();
            recording.MouseButton(ms, b % 3, (b & 4) != 0);
            break;
        }
        case 2:
        case 3: {
            uint8_t code = in.Byte() & 0x7F;
            bool extended = (in.Byte() & 1) != 0;
            took = kind == 2 ? recording.KeyDown(ms, code, extended) : recording.KeyUp(ms, code, extended);
            break;
        }
        case 4: recording.PauseKey(ms); break;
        case 5: recording.KeyboardByte(ms, in.Byte()); break;
        case 6: took = recording.Shot(ms, in.Bytes(in.Byte() % 24)); break;
        default: recording.UserBreak(ms); break;
        }
        taken += took ? 1 : 0;
    }

    Script first;
    std::string error;
    if (!ParseScript(recording.Text(), first, error)) __builtin_trap();
    if (first.startWalls != start.startWalls || first.startTimeOfDay != start.startTimeOfDay) __builtin_trap();
    if (first.events.size() < taken) __builtin_trap();
    Script second;
    if (!ParseScript(Rerecorded(first).Text(), second, error)) __builtin_trap();
    if (!SameEvents(first, second)) __builtin_trap();
    return 0;
}
