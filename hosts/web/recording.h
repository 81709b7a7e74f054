// A session written down as a replay script: a header comment, the clock the
// program started at, then each event as it was delivered ("at MS ..."), so
// that wallview-replay, in a folder with the same data files, plays it back
// bit for bit.
#pragma once
#include <cstdint>
#include <string>

#include "hosts/web/input_queue.h"

struct Recording {
    std::string text;
};

// A new recording of a program that started at startTimeOfDay (hundredths of
// a second since midnight). note, when not empty, is a comment line of its own.
void StartRecording(Recording& recording, uint32_t startTimeOfDay, const std::string& note);
void RecordEvent(Recording& recording, const WebEvent& event);
// The script as it stands. A session still running ends with a user break at
// nowMs, the moment it was taken.
std::string RecordingScript(const Recording& recording, bool running, uint64_t nowMs);
