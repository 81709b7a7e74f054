// A replay script's side of a run, for any host that runs the program on the
// virtual clock: the script's input handed to the machine at the first poll
// at or after its time, the program ended as a user break once it runs on
// past the last event, and the shots, dumps and exit record the script asks
// for written as they fall due. The script host runs it headless; the window
// shows it (wallview --play) with the same pictures at the same frames.
#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/shared/output_file.h"
#include "hosts/shared/script.h"
#include "hosts/shared/script_feed.h"
#include "hosts/shared/tone_log.h"
#include "hosts/video/video_writer.h"

// What reading a script file can end in: 0 when script holds it, else the
// exit code (66 cannot be read, 64 a bad script) with line the one line to
// say, with the program's name. With breakFlag given, a break signal ends
// a read that waits (a silent pipe): 255, with no line.
int LoadScriptFile(const char* programName, const std::string& path, Script& script, std::string& line,
                   const volatile std::sig_atomic_t* breakFlag = nullptr);

// The files the script writes (its shots, dumps and exit record), each
// named as its line names it, for OutputsClash.
void AddScriptOutputs(const Script& script, std::vector<NamedOutput>& outputs);

class ScriptDriver {
public:
    // say: writes one line on standard error; programName starts each.
    ScriptDriver(const Script& script, const char* programName, std::function<void(const std::string&)> say);

    // The program options the script asks for (mouse, heap, first walls).
    ProgramOptions Options() const;
    // The program time the run is ended at, at the latest.
    uint64_t EndUs() const { return feed_.EndUs(); }
    // Opens a video of the run (hosts/video/video_writer.h), to be written
    // from the pictures and tones handed here: false with error (one line,
    // without the program's name) when it cannot be.
    bool OpenVideo(const VideoSetup& setup, std::string& error);
    // Drops the video being written (its temporary file removed).
    void AbandonVideo() {
        if (video_) video_->Abandon();
    }

    // At every poll: the events due by nowUs go to the machine; past the
    // end, a user break.
    void PumpInput(uint64_t nowUs);
    // A picture presented (every one, changed or not): the video's picture
    // of this refresh, and the shots waiting for it are written.
    void Present(const uint8_t* pixels, const uint8_t* dac);
    // A frame copied in the walk-through: the dumps waiting for it.
    void FrameCopy(const uint8_t* frame);
    void ToneOn(uint16_t frequencyHz, uint64_t nowUs);
    void ToneOff(uint64_t nowUs);

    // After the run, which ended at program time nowUs: says the shots and
    // dumps that were due but never written, finishes the video and writes
    // the exit record. Returns the run's exit code (73 when the video or
    // the exit record could not be written).
    int Finish(int exitCode, const ProgramSnapshot& atExit, uint64_t nowUs);

private:
    void FlushDumps(const ProgramSnapshot& state, const uint8_t* frame);
    void Sound(uint64_t nowUs, uint16_t frequencyHz);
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
    std::optional<VideoWriter> video_;  // while a video is written
};
