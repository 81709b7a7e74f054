/*
 * Loads a replay script and carries out its side of a run. Each poll passes due input to the
 * machine and queues shots and dumps; shots are then written from the next presented picture, and
 * dumps from the next frame copy, or at once before the walk-through. Pictures and tones also feed
 * the video while one is open. Finish comes last, reporting what is still queued and closing the
 * video before the exit record is written.
 */
#include "hosts/script/script_driver.h"

#include <algorithm>
#include <utility>

#include "common/screen.h"
#include "hosts/script/script_host.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/options.h"
#include "hosts/shared/shot.h"
#include "platform/machine.h"

namespace {
constexpr int CannotReadExitCode = 66;
constexpr int UserBreakExitCode = 255;
}  // namespace

// The break flag is looked at before the result of the read, so an interrupted read is reported as
// a break and not as an unreadable file. The empty line tells the caller to print nothing.
int LoadScriptFile(const char* programName, const std::string& path, Script& script, std::string& line,
                   const volatile std::sig_atomic_t* breakFlag) {
    // The text is held only while it is parsed.
    std::string text, error;
    bool read = false;
    {
        // A script from a pipe may never come: a signal ends the wait.
        std::optional<BreakEndsWaits> breakEndsWaits;
        // Without a flag there is nothing to record a break in, so the guard is not set up. The
        // block ends its life before parsing starts.
        if (breakFlag != nullptr) breakEndsWaits.emplace();
        read = ReadScriptFile(path, text, error, breakFlag);
    }
    if (breakFlag != nullptr && *breakFlag != 0) {
        line.clear();
        return UserBreakExitCode;
    }
    if (!read) {
        line = std::string(programName) + ": " + error;
        return CannotReadExitCode;
    }
    if (!ParseScript(text, script, error)) {
        line = std::string(programName) + ": " + Printable(path) + ": " + error;
        return UsageExitCode;
    }
    return 0;
}

void AddScriptOutputs(const Script& script, std::vector<NamedOutput>& outputs) {
    for (const ScriptEvent& event : script.events) {
        if (event.kind != EventKind::Shot && event.kind != EventKind::Dump) continue;
        const std::string& path = script.paths[event.path];
        if (event.kind == EventKind::Shot) {
            outputs.push_back({"shot " + path, path});
            continue;
        }
        for (const char* suffix : {".json", ".frame", ".dac"}) outputs.push_back({"dump " + path, path + suffix});
    }
    if (!script.exitDump.empty()) outputs.push_back({"atexit " + script.exitDump, script.exitDump + ".json"});
}

// script is kept by reference and the queues point at its events, so it must outlive the driver
// and its event list must not change. programName is kept as a bare pointer and must last as long.
ScriptDriver::ScriptDriver(const Script& script, const char* programName, std::function<void(const std::string&)> say)
    : script_(script), programName_(programName), say_(std::move(say)), feed_(script) {}

ProgramOptions ScriptDriver::Options() const { return ScriptProgramOptions(script_); }

bool ScriptDriver::OpenVideo(const VideoSetup& setup, std::string& error) {
    // setup is const, so the expected length goes into a copy. It is reckoned from EndUs, the
    // latest end; the run may be shorter.
    VideoSetup run = setup;
    run.expectedRefreshes = VideoWriter::RefreshAt(EndUs());
    video_.emplace();
    if (video_->Open(run, error)) return true;
    // An empty video_ means no video everywhere else, so one that failed to open must not stay
    // here.
    video_.reset();
    return false;
}

void ScriptDriver::PumpInput(uint64_t nowUs) {
    due_.clear();
    // Whatever is not a shot goes to the dump queue below, so due_ must receive only those two
    // kinds.
    feed_.Deliver(nowUs, &due_);
    for (const ScriptEvent* event : due_)
        (event->kind == EventKind::Shot ? pendingShots_ : pendingDumps_).push_back(event);
    // Before the walk-through there is no frame to copy: a dump is written
    // at once, with an all-zero frame. Once the walk-through has begun it
    // lasts, and the dumps wait for the next frame copy.
    if (!pendingDumps_.empty() && !walkThrough_) {
        ProgramSnapshot state;
        // When no snapshot can be had, the dumps stay queued and the next poll tries again.
        if (SnapshotProgram(state)) {
            // The snapshot may show that the walk-through has just begun. The flag then stays set,
            // and the dumps are left for FrameCopy, which has a real frame to give them.
            walkThrough_ = state.walkThrough;
            static const uint8_t noFrame[ScreenBytes] = {};
            if (!walkThrough_) FlushDumps(state, noFrame);
        }
    }
}

void ScriptDriver::Present(const uint8_t* pixels, const uint8_t* dac) {
    std::string error;
    if (video_ && !video_->Picture(machine::LastRefresh(), pixels, dac, error)) Fail(error);
    while (!pendingShots_.empty()) {
        const ScriptEvent& shot = *pendingShots_.front();
        // The reference is to the event in the script, not to the queue's slot, so it stays valid
        // after the erase.
        pendingShots_.erase(pendingShots_.begin());
        if (!WriteShot(script_.paths[shot.path], pixels, dac, error)) Fail(error);
    }
}

void ScriptDriver::FrameCopy(const uint8_t* frame) {
    // Most frames have no dump waiting, and this spares them the snapshot.
    if (pendingDumps_.empty()) return;
    ProgramSnapshot state;
    if (SnapshotProgram(state)) FlushDumps(state, frame);
}

void ScriptDriver::ToneOn(uint16_t frequencyHz, uint64_t nowUs) {
    tones_.On(frequencyHz, nowUs);
    Sound(nowUs, frequencyHz);
}

void ScriptDriver::ToneOff(uint64_t nowUs) {
    tones_.Off(nowUs);
    // The video takes a frequency of 0 as silence from nowUs on.
    Sound(nowUs, 0);
}

void ScriptDriver::Sound(uint64_t nowUs, uint16_t frequencyHz) {
    std::string error;
    if (video_ && !video_->Tone(nowUs, frequencyHz, error)) Fail(error);
}

int ScriptDriver::Finish(int exitCode, const ProgramSnapshot& atExit, uint64_t nowUs) {
    // (Those timed after the end are not said: a script may well run on.)
    std::vector<const ScriptEvent*> unwritten = pendingShots_;
    unwritten.insert(unwritten.end(), pendingDumps_.begin(), pendingDumps_.end());
    std::sort(unwritten.begin(), unwritten.end(),
              [](const ScriptEvent* a, const ScriptEvent* b) { return a->line < b->line; });
    for (const ScriptEvent* event : unwritten) {
        bool shot = event->kind == EventKind::Shot;
        say_(std::string(programName_) + ": line " + std::to_string(event->line) + ": " + (shot ? "shot " : "dump ") +
             Printable(script_.paths[event->path]) + (shot ? " not taken" : " not written") +
             ": the program ended first");
    }
    // The video of the run, however it ended (unless the video itself
    // failed: then it is gone already).
    bool videoFailed = false;
    std::string error;
    if (video_) {
        if (!video_->Finish(nowUs, error)) {
            // An empty error prints nothing, yet the failure still changes the exit code.
            if (!error.empty()) say_(std::string(programName_) + ": " + Printable(error));
            videoFailed = true;
        }
        video_.reset();
    }
    error.clear();
    // The record gets the program's own exit code even when the video failed: with a program code
    // of 0, the file says 0 while this function returns CannotWriteExitCode.
    if (!script_.exitDump.empty() && !WriteExitDump(script_.exitDump, exitCode, atExit, error)) {
        say_(std::string(programName_) + ": " + Printable(error));
        return CannotWriteExitCode;
    }
    return videoFailed ? CannotWriteExitCode : exitCode;
}

// All waiting dumps share one snapshot and frame, and each includes the tones logged so far.
void ScriptDriver::FlushDumps(const ProgramSnapshot& state, const uint8_t* frame) {
    std::string error;
    while (!pendingDumps_.empty()) {
        const ScriptEvent& dump = *pendingDumps_.front();
        pendingDumps_.erase(pendingDumps_.begin());
        if (!WriteDump(script_.paths[dump.path], state, frame, tones_, error)) Fail(error);
    }
}

// Callers rely on this not returning: their loops have no other way out after a failed write.
void ScriptDriver::Fail(const std::string& error) const {
    say_(std::string(programName_) + ": " + Printable(error));
    machine::Stop(CannotWriteExitCode);
}
