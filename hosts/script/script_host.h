// The script host: runs the program headless on a virtual clock, feeds it the
// script's input, and writes the screenshots and dumps the script asks for.
#pragma once
#include <cstdint>
#include <string>

#include "app/program.h"
#include "hosts/script/script.h"

// Runs the program under the script; returns the program's exit code.
int RunScript(const Script& script);

// Dumps: NAME.json (the state the frame was drawn from), NAME.frame (64000
// bytes) and NAME.dac (768 bytes). False if a file cannot be written.
bool WriteDump(const std::string& name, const ProgramSnapshot& state, const uint8_t* frame);
// The exit dump: NAME.json with the exit code and the state the program
// ended with.
bool WriteExitDump(const std::string& name, int exitCode, const ProgramSnapshot& state);
// A 320 x 200 paletted PNG of the picture with the colour table.
bool WritePng(const std::string& path, const uint8_t* pixels, const uint8_t* dac);
