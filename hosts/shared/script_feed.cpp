/*
 * Carries a parsed script into a run: its options are handed over once, then its events go out
 * poll by poll, from a position that only moves forward.
 */
#include "hosts/shared/script_feed.h"

#include "platform/machine.h"

ProgramOptions ScriptProgramOptions(const Script& script) {
    ProgramOptions options;
    options.mousePresent = script.mousePresent;
    options.heapBytes = script.heapBytes;
    options.startWalls = script.startWalls;
    return options;
}

ScriptFeed::ScriptFeed(const Script& script) : script_(script) {
    // A last event at 5 s ends the run at 15 s; a script without events ends at 10 s.
    endUs_ = (script.events.empty() ? 0 : script.events.back().timeUs) + RunOnAfterLastEventUs;
}

void ScriptFeed::Deliver(uint64_t nowUs, std::vector<const ScriptEvent*>* files) {
    while (next_ < script_.events.size() && script_.events[next_].timeUs <= nowUs) {
        const ScriptEvent& event = script_.events[next_++];
        switch (event.kind) {
        case EventKind::Mouse: machine::MouseMove(event.x, event.y); break;
        case EventKind::Button: machine::MouseButton(event.button, event.down); break;
        case EventKind::KeyPress: machine::KeyDown(event.scanCode, event.extended); break;
        case EventKind::KeyRelease: machine::KeyUp(event.scanCode, event.extended); break;
        case EventKind::Pause: machine::PauseKey(); break;
        case EventKind::Byte: machine::KeyboardByte(event.byte); break;
        case EventKind::Shot:
        case EventKind::Dump:
            // Points into the script's own events, so the script must outlive the list.
            if (files != nullptr) files->push_back(&event);
            break;
        case EventKind::Break: machine::UserBreak(); break;
        }
    }
    // Repeats at each poll from the end time on.
    if (nowUs >= endUs_) machine::UserBreak();
}
