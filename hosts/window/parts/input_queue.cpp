/*
 * Stamps each input with a due time no earlier than the last one queued, so TakeDue need only look
 * at the front.
 */
#include "hosts/window/parts/input_queue.h"

void InputQueue::Add(HostInput input, uint64_t seenUs) {
    // Seen at 2999 us, it is due at 3 ms; at exactly 3000 us, at 4 ms.
    uint64_t due = seenUs / 1000 + 1;
    if (due < lastDueMs_) due = lastDueMs_;
    if (due < holdUntilMs_) due = holdUntilMs_;
    if (input.kind == HostInput::Kind::Button && due < buttonHoldUntilMs_) due = buttonHoldUntilMs_;
    input.dueMs = due;
    if (input.kind == HostInput::Kind::Mouse && !waiting_.empty() && waiting_.back().kind == HostInput::Kind::Mouse &&
        waiting_.back().dueMs == due) {
        waiting_.back() = input;
        buttonHoldUntilMs_ = due + ButtonHoldMs;
        return;
    }
    // Tested after the replacement above, which needs no room; a dropped input leaves the holds
    // unchanged.
    if (waiting_.size() >= MaxWaiting) return;
    waiting_.push_back(input);
    lastDueMs_ = due;
    if (input.kind == HostInput::Kind::Button) holdUntilMs_ = due + ButtonHoldMs;
    if (input.kind == HostInput::Kind::Mouse) buttonHoldUntilMs_ = due + ButtonHoldMs;
}

bool InputQueue::TakeDue(uint64_t nowUs, HostInput& input) {
    if (waiting_.empty() || waiting_.front().dueMs * 1000 > nowUs) return false;
    input = waiting_.front();
    waiting_.pop_front();
    return true;
}
