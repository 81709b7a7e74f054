// Fuzz target: the whole program, as the hosts run it, from any start walls
// (a kept plan, a script's walls): the editor draws them, takes some input,
// ends; the walk-through runs with any keys held, then Escape ends it. The
// program ends by its own Escape (0) or the break the host sends at the end
// of its time (255), never otherwise, and keeps at most MaxWalls walls.
//
// Input, read from the front (missing bytes read as 0):
//   wall count byte (0..255, so past MaxWalls too), then four signed words a
//   wall (any values, off the map included);
//   editor: up to 8 events of 4 bytes: kind (mouse, left click, right click),
//           x word, y byte;
//   walk-through: frames byte, then a key-flags byte every 8 frames
//           (left, right, up, down, ctrl, alt, space, the zoom keys).
#include <vector>

#include "app/program.h"
#include "fuzz/harness.h"
#include "world/world.h"

namespace {

constexpr uint64_t Ms = 1000;

// The PC keyboard's make codes of the keys the walk-through reads.
constexpr uint8_t Escape = 0x01, Left = 0x4B, Right = 0x4D, Up = 0x48, Down = 0x50, Ctrl = 0x1D, Alt = 0x38,
                  Space = 0x39, ZoomIn = 0x12, ZoomOut = 0x13;
constexpr uint8_t HeldKeys[] = {Left, Right, Up, Down, Ctrl, Alt, Space, ZoomIn};

struct Event {
    uint64_t timeUs;
    enum Kind : uint8_t { Mouse, Button, Key } kind;
    int16_t x, y;
    uint8_t code;
    bool down;
};

class FuzzHost : public fuzz::HeadlessHost {
public:
    std::vector<Event> events;
    uint64_t endUs = 0;

    void PumpInput() override {
        while (next_ < events.size() && events[next_].timeUs <= nowUs) {
            const Event& e = events[next_++];
            switch (e.kind) {
            case Event::Mouse: machine::MouseMove(e.x, e.y); break;
            case Event::Button: machine::MouseButton(e.code, e.down); break;
            case Event::Key:
                if (e.down) machine::KeyDown(e.code, false);
                else machine::KeyUp(e.code, false);
                break;
            }
        }
        if (nowUs >= endUs) machine::UserBreak();
    }

private:
    std::size_t next_ = 0;
};

// A palette of the right size: the program stops without one. The
// textures are left out (it walks on without them).
void LayPalette() {
    std::string palette(768, '\0');
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<char>(i % 64);
    fuzz::LayFile("paldosya", fuzz::FileKind::Regular, palette);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::InScratchFolder scratch;
    static bool laid = false;
    if (!laid) {
        LayPalette();
        laid = true;
    }
    fuzz::Reader in(data, size);
    ProgramOptions options;
    int walls = in.Byte();
    for (int i = 0; i < walls; ++i) {
        options.startWalls.push_back(fuzz::ReadWall(in));
    }

    FuzzHost host;
    uint64_t t = 20 * Ms;
    for (int i = 0; i < 8 && in.Left() >= 4; ++i) {
        uint8_t kind = in.Byte() % 3;
        int16_t x = static_cast<int16_t>(in.Word() % 640);
        int16_t y = static_cast<int16_t>(in.Byte());
        host.events.push_back({t, Event::Mouse, x, y, 0, false});
        if (kind != 0) {
            uint8_t button = kind == 1 ? 0 : 1;
            host.events.push_back({t + 20 * Ms, Event::Button, 0, 0, button, true});
            host.events.push_back({t + 40 * Ms, Event::Button, 0, 0, button, false});
        }
        t += 60 * Ms;
    }
    host.events.push_back({t, Event::Key, 0, 0, Escape, true});
    host.events.push_back({t + 30 * Ms, Event::Key, 0, 0, Escape, false});
    t += 60 * Ms;

    // The walk-through: keys held in blocks of 8 frames.
    int frames = in.Byte();
    uint8_t held = 0;
    for (int f = 0; f < frames; f += 8) {
        uint8_t flags = in.Byte();
        for (int k = 0; k < 8; ++k) {
            bool now = (flags >> k) & 1, before = (held >> k) & 1;
            if (now != before) host.events.push_back({t, Event::Key, 0, 0, HeldKeys[k], now});
        }
        held = flags;
        t += 8 * machine::RefreshPeriodUs;
    }
    host.events.push_back({t, Event::Key, 0, 0, ZoomOut, true});
    host.events.push_back({t + 20 * Ms, Event::Key, 0, 0, ZoomOut, false});
    host.events.push_back({t + 40 * Ms, Event::Key, 0, 0, Escape, true});
    host.endUs = t + 2000 * Ms;

    ProgramSnapshot atExit;
    int code = RunProgram(host, options, &atExit);
    if (code != 0 && code != 255) __builtin_trap();
    if (atExit.wallCount < 0 || atExit.wallCount > MaxWalls) __builtin_trap();
    return 0;
}
