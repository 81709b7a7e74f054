// Input on its way from the window to the program. The window host keeps
// the program's time on the script host's model (10 us a poll, a wait to its
// end, paced to real time), so input gets a due time on that clock: the
// first whole program millisecond strictly after the program time at which
// the host saw it. It is delivered at the first poll at or after that
// millisecond, exactly as the script host delivers an `at MS` line, so a
// session is the script of its inputs with their due times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

struct HostInput {
    enum class Kind : uint8_t {
        Mouse,    // the pointer at (x, y), picture pixels
        Button,   // button (0 left, 1 right, 2 middle) down or up
        KeyDown,  // key scanCode (set-1 make code, extended: after E0h) pressed
        KeyUp,    // ... released
        Pause,    // the Pause key (its make burst, or with Ctrl held Break's)
        Break,    // user break: the window closed, Ctrl+C, a kill
        Shot,     // the screenshot key: the next picture presented to a file
    };
    Kind kind = Kind::Break;
    uint64_t dueMs = 0;  // program milliseconds since the start
    int16_t x = 0;
    int16_t y = 0;
    uint8_t button = 0;
    bool down = false;
    uint8_t scanCode = 0;
    bool extended = false;
};

class InputQueue {
public:
    // What follows a button change waits two refreshes (28.6 ms): the mouse
    // driver reports the buttons as they are when asked, and the program
    // asks a few times a pass, so a press and its release that arrive
    // together (a tap on a touchpad) would never be seen. A button change
    // waits as long after a pointer move: the editor reads the pointer,
    // waits for the refresh and only then asks for the buttons, so a press
    // that came with the move that led to it would end the wall where the
    // pointer was before.
    static constexpr uint64_t ButtonHoldMs = 29;
    // Input beyond this many waiting is dropped (the program polls at least
    // every refresh, so the queue never comes near it).
    static constexpr std::size_t MaxWaiting = 65536;

    // Input seen at program time seenUs; its due time is set here: strictly
    // after seenUs, never before input queued earlier, and not within the
    // hold after a button change (nor a button change within the hold after
    // a pointer move). A pointer move due in the same
    // millisecond as the move before it replaces that one.
    void Add(HostInput input, uint64_t seenUs);
    // Takes the next input due at program time nowUs; false when none is.
    bool TakeDue(uint64_t nowUs, HostInput& input);
    bool Empty() const { return waiting_.empty(); }

private:
    std::deque<HostInput> waiting_;
    uint64_t lastDueMs_ = 0;
    uint64_t holdUntilMs_ = 0;
    uint64_t buttonHoldUntilMs_ = 0;
};
