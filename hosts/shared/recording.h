// A session written as a replay script. The host hands over every input as
// it delivers it to the machine, with the program time (whole milliseconds)
// of the poll that delivered it; the script host delivers an event at the
// first poll at or after its time, so a host that delivers input only at the
// first poll of a millisecond gets the same polls in the replay.
//
//     # wallview 1.0.0: a session recorded in the window
//     # replay it with: wallview-replay FILE, in a folder with the same data files
//     clock 14:03:22.41
//     # the editor started with the walls of the plan room.plan
//     wall 120 60 200 60
//     at 0 mouse 160 100
//     ...
//     at 61234 press esc
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/shared/plan_file.h"

// The local time of day now, in hundredths of a second since midnight (a
// leap second counts as second 59): where a host's program clock starts.
uint32_t LocalTimeOfDay();

struct RecordingStart {
    std::string version;               // the program and its version ("wallview 1.0.0")
    uint32_t startTimeOfDay = 0;       // time of day at ms 0, hundredths since midnight
    std::string place = "the window";  // where it was recorded, for the first line
    std::string note;                  // a comment line of its own after the header ("" for none)
    std::string planPath;              // the plan the editor started from ("" for none)
    std::vector<PlanWall> startWalls;
};

class Recording {
public:
    explicit Recording(const RecordingStart& start);

    // The machine's inputs (see platform/machine.h), at ms. Times never go
    // back: an earlier time than the last is taken as the last. Past
    // MaxEventMs (24 hours) none is recorded (see Full).
    void MouseMove(uint64_t ms, int16_t x, int16_t y);
    void MouseButton(uint64_t ms, int button, bool down);  // 0 left, 1 right, 2 middle
    // False (and nothing recorded) for a key the script has no name for.
    bool KeyDown(uint64_t ms, uint8_t scanCode, bool extended);
    bool KeyUp(uint64_t ms, uint8_t scanCode, bool extended);
    void PauseKey(uint64_t ms);
    void KeyboardByte(uint64_t ms, uint8_t value);
    void UserBreak(uint64_t ms);
    // The next presented picture written to file, a name in the replay's
    // folder without blanks, '#' or '/'; false (and nothing recorded) for
    // any other.
    bool Shot(uint64_t ms, const std::string& file);

    // Whether the session has passed the longest a replay takes
    // (MaxEventMs): from then on nothing more is recorded, and the script
    // ends with a break at that time, where its replay ends.
    bool Full() const { return full_; }

    // The script so far.
    std::string Text() const;
    // Writes it whole or not at all; error names the file and the reason.
    bool Write(const std::string& path, std::string& error) const;

private:
    void At(uint64_t ms, const std::string& what);

    std::string header_;
    std::string events_;
    uint64_t lastMs_ = 0;
    bool full_ = false;
};
