// wallview --play FILE: a replay script shown in the window. The script is
// read and checked before anything runs, as the replay reads it; then the
// window host runs the program on its clock with the script's input in
// place of the person's, at the speed it was recorded, so that each picture
// is the one the replay makes at that frame, and the shots, dumps and exit
// record the script asks for are written as the replay writes them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/script/script_driver.h"
#include "hosts/shared/script.h"
#include "hosts/window/window_host.h"

class Playback {
public:
    // Reads the script at file (as given on the command line, from the
    // folder the program was started in). Returns -1 to go on, or the exit
    // code of a refusal (64 a bad script, 66 one that cannot be read), its
    // line said.
    int Prepare(const std::string& file);
    // Hands host the script's input, clock and files.
    void Attach(WindowHost& host);
    // The files the script writes, for OutputsClash.
    void AddOutputs(std::vector<NamedOutput>& outputs) const { AddScriptOutputs(script_, outputs); }
    // A video of the run as the replay's --video writes it: false when it
    // cannot be started, its line said.
    bool OpenVideo(const VideoSetup& setup);
    // The display is lost: the video is dropped.
    void AbandonVideo() { driver_->AbandonVideo(); }
    // The program options the script asks for.
    ProgramOptions Options() const { return driver_->Options(); }
    // The program has ended at program time nowUs: the exit code of the
    // run (as the replay's), the video finished.
    int Finish(int exitCode, const ProgramSnapshot& atExit, uint64_t nowUs) {
        return driver_->Finish(exitCode, atExit, nowUs);
    }

private:
    std::string file_;
    Script script_;
    std::optional<ScriptDriver> driver_;
};
