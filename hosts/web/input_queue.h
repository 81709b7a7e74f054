// Input from the page on its way to the emulated PC. The page's events
// arrive whenever the browser runs them; each is given a due time in whole
// milliseconds of the program's clock, no earlier than the moment it
// arrived, and is delivered at the first poll at or after that time. A
// replay script that lists the same events at the same milliseconds is
// delivered at the same polls, so a recorded session replays bit for bit.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

enum class WebEventKind { Mouse, Button, KeyDown, KeyUp, Pause, Byte, Break };

struct WebEvent {
    uint64_t dueMs = 0;
    WebEventKind kind = WebEventKind::Break;
    int16_t x = 0, y = 0;   // Mouse
    int button = 0;         // Button: 0 left, 1 right, 2 middle
    bool down = false;      // Button
    uint8_t scanCode = 0;   // KeyDown / KeyUp (make code)
    bool extended = false;  // KeyDown / KeyUp
    uint8_t byte = 0;       // Byte
};

// After a mouse button changes, the next event waits two refreshes (29 ms):
// the program asks for the buttons a few times a pass, and a press and its
// release delivered together would never be seen. A button change waits as
// long after the last pointer move: the editor reads the pointer, waits for
// the refresh and only then looks at the buttons, so a press delivered with
// the move that led to it would end the wall where the pointer was before.
constexpr uint64_t ButtonHoldMs = 29;

struct InputQueue {
    std::deque<WebEvent> pending;
    // The earliest due time of the next event, and of the next button change.
    uint64_t nextFreeMs = 0;
    uint64_t nextButtonMs = 0;
    // Keys down as the page has sent them, in the order they went down.
    std::vector<WebEvent> heldKeys;
};

// Queues an event that arrived when the program's clock stood at nowUs.
// Consecutive pointer moves due at the same millisecond become one; the
// release of a key not held (let go of when the page lost the focus, or
// pressed before the page had it) is dropped.
void QueueEvent(InputQueue& queue, WebEvent event, uint64_t nowUs);
// Queues the release of every key held (the page lost the focus).
void QueueReleaseAll(InputQueue& queue, uint64_t nowUs);
// Takes the next event due at nowUs; false when none is.
bool TakeDueEvent(InputQueue& queue, uint64_t nowUs, WebEvent& event);
