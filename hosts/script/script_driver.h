// A replay script's side of a run, for any host that runs the program on the
// virtual clock: the script's input handed to the machine at the first poll
// at or after its time, the program ended as a user break once it runs on
// past the last event, and the shots, dumps and exit record the script asks
// for written as they fall due. The script host runs it headless; the window
// shows it (wallview --play) with the same pictures at the same frames.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/shared/script.h"
#include "hosts/shared/script_feed.h"
#include "hosts/shared/tone_log.h"

// What reading a script file can end in: 0 when script holds it, else the
// exit code (66 cannot be read, 64 a bad script) with line the one line to
// say, with the program's name.
int LoadScriptFile(const char* programName, const std::string& path, Script& script, std::string& line);

class ScriptDriver {
public:
    // say: writes one line on standard error; programName starts each.
    ScriptDriver(const Script& script, const char* programName, std::function<void(const std::string&)> say);

    // The program options the script asks for (mouse, heap, first walls).
    ProgramOptions Options() const;

    // At every poll: the events due by nowUs go to the machine; past the
    // end, a user break.
    void PumpInput(uint64_t nowUs);
    // A picture presented: the shots waiting for it are written.
    void Present(const uint8_t* pixels, const uint8_t* dac);
    // A frame copied in the walk-through: the dumps waiting for it.
    void FrameCopy(const uint8_t* frame);
    void ToneOn(uint16_t frequencyHz, uint64_t nowUs) { tones_.On(frequencyHz, nowUs); }
    void ToneOff(uint64_t nowUs) { tones_.Off(nowUs); }

    // After the run: says the shots and dumps that were due but never
    // written, and writes the exit record. Returns the run's exit code (73
    // when the exit record could not be written).
    int Finish(int exitCode, const ProgramSnapshot& atExit) const;

private:
    void FlushDumps(const ProgramSnapshot& state, const uint8_t* frame);
    // A file the script asked for cannot be written: the run ends here.
    [[noreturn]] void Fail(const std::string& error) const;

    const Script& script_;
    const char* programName_;
    std::function<void(const std::string&)> say_;
    ScriptFeed feed_;
    std::vector<const ScriptEvent*> due_;
    std::vector<const ScriptEvent*> pendingShots_;
    std::vector<const ScriptEvent*> pendingDumps_;
    bool walkThrough_ = false;  // the program has its frame buffer
    ToneLog tones_;
};
