// What a recorder of window sessions is told: the time of day the program's
// clock starts at, and every input as the program receives it, with the due
// time that delivers it at the same poll when written as a script line
// (`at MS mouse X Y`, `at MS down left`, `at MS press KEY`, `at MS release
// KEY`, `at MS press pause`, `at MS break`). Calls come from the program's
// thread.
#pragma once
#include <cstdint>
#include <string>

#include "hosts/window/parts/input_queue.h"

class InputRecorder {
public:
    virtual ~InputRecorder() = default;
    // Once, before any input: the time of day at program time 0, in
    // hundredths of a second since midnight (a script's `clock` line).
    virtual void Started(uint32_t startTimeOfDay) = 0;
    // One input, in the order delivered; input.dueMs never decreases.
    virtual void Delivered(const HostInput& input) = 0;
    // The screenshot key, delivered at dueMs: the next picture presented
    // goes to file (a script's `at MS shot FILE`).
    virtual void ShotTaken(uint64_t dueMs, const std::string& file) = 0;
};
