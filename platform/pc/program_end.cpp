// The ways a program ends: Halt with an exit code, the error stop with its
// "Runtime error" line, and the user break (exit code 255). Each runs the
// exit procedures first, so whatever the program changed in the machine (the
// keyboard vector) is put back.
#include <cstdio>
#include <dlfcn.h>

#include "platform/pc/machine_state.h"

namespace machine::detail {

namespace {
constexpr int MaxExitProcs = 8;
struct ExitProcedures {
    void (*procedures[MaxExitProcs])() = {};
    int count = 0;
};
ExitProcedures exitList;
auto& exitProcs = exitList.procedures;
int& exitProcCount = exitList.count;
}  // namespace

void ResetExitProcs() { exitList = ExitProcedures{}; }

void RunExitProcs() {
    while (exitProcCount > 0) {
        void (*procedure)() = exitProcs[--exitProcCount];
        procedure();
    }
}

}  // namespace machine::detail

using namespace machine::detail;

void AddExitProc(void (*procedure)()) {
    if (procedure != nullptr && exitProcCount < MaxExitProcs) exitProcs[exitProcCount++] = procedure;
}

void Halt(uint8_t exitCode) {
    RunExitProcs();
    if (host != nullptr) host->ToneOff();
    throw ProgramEnd{exitCode};
}

void RunError(uint8_t errorCode) {
    // The code location: where the error was raised, as an offset into the
    // program's image, written segment:offset.
    const void* where = __builtin_extract_return_addr(__builtin_return_address(0));
    uintptr_t offset = reinterpret_cast<uintptr_t>(where);
    Dl_info info;
    if (dladdr(where, &info) != 0 && info.dli_fbase != nullptr) {
        offset -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.", errorCode,
                  static_cast<unsigned>((offset >> 16) & 0xFFFF), static_cast<unsigned>(offset & 0xFFFF));
    WriteLine(line);
    Halt(errorCode);
}
