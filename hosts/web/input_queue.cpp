/*
 * Gives page events due times that never decrease along the queue, so looking at the front is
 * enough to know whether anything is due. Held keys are tracked at queueing, not at delivery,
 * which lets a loss of focus release exactly those the page has pressed.
 */
#include "hosts/web/input_queue.h"

namespace {

// Rounds up so an event is never due before it arrived: 1001 us becomes 2 ms.
uint64_t CeilMs(uint64_t us) { return (us + 999) / 1000; }

bool SameKey(const WebEvent& a, const WebEvent& b) { return a.scanCode == b.scanCode && a.extended == b.extended; }

}  // namespace

void QueueEvent(InputQueue& queue, WebEvent event, uint64_t nowUs) {
    uint64_t due = CeilMs(nowUs);
    if (due < queue.nextFreeMs) due = queue.nextFreeMs;
    if (event.kind == WebEventKind::Button && due < queue.nextButtonMs) due = queue.nextButtonMs;
    event.dueMs = due;
    if (event.kind == WebEventKind::KeyDown) {
        bool held = false;
        for (const WebEvent& key : queue.heldKeys) held = held || SameKey(key, event);
        // A repeated press is still queued below but listed once, so one release clears it.
        if (!held) queue.heldKeys.push_back(event);
    } else if (event.kind == WebEventKind::KeyUp) {
        auto key = queue.heldKeys.begin();
        while (key != queue.heldKeys.end() && !SameKey(*key, event)) ++key;
        if (key == queue.heldKeys.end()) return;
        queue.heldKeys.erase(key);
    }
    if (event.kind == WebEventKind::Mouse) queue.nextButtonMs = due + ButtonHoldMs;
    if (event.kind == WebEventKind::Mouse && !queue.pending.empty()) {
        WebEvent& last = queue.pending.back();
        if (last.kind == WebEventKind::Mouse && last.dueMs == due) {
            last.x = event.x;
            last.y = event.y;
            return;
        }
    }
    queue.pending.push_back(event);
    // A button change due at 100 ms holds the next event until 129 ms.
    queue.nextFreeMs = event.kind == WebEventKind::Button ? due + ButtonHoldMs : due;
}

void QueueReleaseAll(InputQueue& queue, uint64_t nowUs) {
    // Last down, first up, as the keyboard itself lets go of them.
    while (!queue.heldKeys.empty()) {
        WebEvent release = queue.heldKeys.back();
        release.kind = WebEventKind::KeyUp;
        // QueueEvent removes the key from heldKeys, which is what ends this loop.
        QueueEvent(queue, release, nowUs);
    }
}

bool TakeDueEvent(InputQueue& queue, uint64_t nowUs, WebEvent& event) {
    if (queue.pending.empty() || queue.pending.front().dueMs * 1000 > nowUs) return false;
    event = queue.pending.front();
    queue.pending.pop_front();
    return true;
}
