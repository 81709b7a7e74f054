// The script host: runs the program headless on a virtual clock, feeds it the
// script's input, and writes the screenshots and dumps the script asks for.
#pragma once
#include <csignal>
#include <cstdint>
#include <string>

#include "app/program.h"
#include "hosts/shared/script.h"
#include "hosts/shared/tone_log.h"
#include "hosts/video/video_writer.h"

// Exit code when a screenshot, dump or exit record cannot be written: the
// run ends at once (cannot create output).
constexpr int CannotWriteExitCode = 73;

// Runs the program under the script; returns the program's exit code, or
// CannotWriteExitCode when a file the script asks for could not be written.
// When breakFlag is given, its turning non-zero (a signal) is a user break.
// The editor starts with the script's walls; with a plan path, its walls are
// written there when it ends (or the program is ended while it runs); a
// failure to write them is said, the program goes on, and the run's exit
// code is CannotWriteExitCode.
// With a video set up, a video of the whole run is written besides (see
// hosts/video/video_writer.h); when it cannot be, the run ends with
// CannotWriteExitCode and no video is left.
int RunScript(const Script& script, const volatile std::sig_atomic_t* breakFlag = nullptr,
              const std::string& planPath = {}, const VideoSetup* video = nullptr);

// Each file below is written whole or not at all; on failure the functions
// return false with error naming the file and the reason.
// Dumps: NAME.json (the state the frame was drawn from, and the tones kept so
// far), NAME.frame (64000 bytes) and NAME.dac (768 bytes), all three or none.
bool WriteDump(const std::string& name, const ProgramSnapshot& state, const uint8_t* frame, const ToneLog& tones,
               std::string& error);
// The exit record NAME.json: the exit code and the state the program ended
// with.
bool WriteExitDump(const std::string& name, int exitCode, const ProgramSnapshot& state, std::string& error);
