// A replay script's input, handed to the machine at the first poll at or
// after each event's time, and the program ended as a user break once it has
// run on RunOnAfterLastEventUs past the last event: how every host that
// plays a script (the replay, the window's --play, the page's "Watch")
// drives the program, so that each gives the same pictures at the same
// frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/program.h"
#include "hosts/shared/script.h"

constexpr uint64_t RunOnAfterLastEventUs = 10ull * 1000 * 1000;

// The program options a script asks for: the mouse, the heap, the walls
// the editor starts with.
ProgramOptions ScriptProgramOptions(const Script& script);

class ScriptFeed {
public:
    explicit ScriptFeed(const Script& script);
    // At a poll at program time nowUs: every event due goes to the machine,
    // but the shots and dumps, which are added to files (when given) for
    // the host to write.
    void Deliver(uint64_t nowUs, std::vector<const ScriptEvent*>* files);
    // The program time the run is ended at, at the latest.
    uint64_t EndUs() const { return endUs_; }

private:
    const Script& script_;
    std::size_t next_ = 0;
    uint64_t endUs_ = 0;
};
