/*
 * Joins a headless host to a script driver and runs the program on the pair. RunScript builds the
 * host, opens the video if one is asked for, takes the program's options from the driver, runs the
 * program, and hands the driver the exit code, the final snapshot and the clock. During the run
 * the host passes input polls, pictures, tones and frame copies on to the driver, with the virtual
 * time where the driver takes it, while console lines go to standard error.
 */
#include "hosts/script/script_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/program.h"
#include "common/screen.h"
#include "hosts/script/script_driver.h"
#include "hosts/shared/headless_host.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/shot.h"
#include "hosts/video/video_writer.h"
#include "platform/machine.h"

namespace {

void SayOnStderr(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

class ScriptHost : public HeadlessHost {
public:
    ScriptHost(const Script& script, const volatile std::sig_atomic_t* breakFlag)
        : driver(script, "wallview-replay", SayOnStderr), breakFlag_(breakFlag) {
        startTimeOfDay = script.startTimeOfDay;
    }

    void PumpInput() override {
        // The script's input goes in before the break flag is looked at. The flag is read but not
        // cleared here, so once set it calls for the break again at any later poll.
        driver.PumpInput(nowUs);
        if (breakFlag_ != nullptr && *breakFlag_ != 0) machine::UserBreak();
    }
    void Present(const uint8_t* pixels, const uint8_t* dac) override { driver.Present(pixels, dac); }
    void ConsoleLine(const char* text) override { std::fprintf(stderr, "%s\n", text); }
    // The tones are kept for the dumps.
    void ToneOn(uint16_t frequencyHz) override { driver.ToneOn(frequencyHz, nowUs); }
    void ToneOff() override { driver.ToneOff(nowUs); }
    // Only this host looks at the frames copied.
    void FrameCopy(const uint8_t* frame) override { driver.FrameCopy(frame); }

    ScriptDriver driver;

private:
    const volatile std::sig_atomic_t* breakFlag_ = nullptr;
};

}  // namespace

int RunScript(const Script& script, const volatile std::sig_atomic_t* breakFlag, const std::string& planPath,
              const VideoSetup* videoSetup) {
    ScriptHost host(script, breakFlag);
    if (videoSetup != nullptr) {
        std::string error;
        if (!host.driver.OpenVideo(*videoSetup, error)) {
            std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
            return CannotWriteExitCode;
        }
    }
    ProgramOptions options = host.driver.Options();
    bool planFailed = false;
    if (!planPath.empty()) {
        // Both captures are references to things that outlive RunProgram. A failed write only sets
        // the flag, since the program goes on after its editor ends.
        options.editorEnded = [&planPath, &planFailed](const std::vector<EditorWall>& walls) {
            std::string error;
            if (!WritePlanFile(planPath, walls, error)) {
                std::fprintf(stderr, "wallview-replay: %s\n", Printable(error).c_str());
                planFailed = true;
            }
        };
    }
    ProgramSnapshot atExit;
    int exitCode = RunProgram(host, options, &atExit);
    // The driver finishes its run even when the plan could not be written; only then does that
    // failure replace the driver's exit code.
    int finished = host.driver.Finish(exitCode, atExit, host.nowUs);
    return planFailed ? CannotWriteExitCode : finished;
}
