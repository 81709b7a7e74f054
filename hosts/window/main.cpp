// wallview: the program in a window. No arguments; the data files are read
// from the current directory. Exit code: the program's own (255 when the
// window is closed, or on Ctrl+C, a kill or a closed terminal).
#define SDL_MAIN_HANDLED

#include "app/program.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/standard_descriptors.h"
#include "hosts/window/window_host.h"

int main() {
    OpenStandardDescriptors();
    SDL_SetMainReady();
    // Ctrl+C, SIGTERM and SIGHUP ask the program to stop at its next poll; a
    // second one, should it never get there, ends the process at once.
    TakeSignalsAsUserBreak(&WindowHost::interrupted);

    WindowHost host;
    return RunProgram(host, ProgramOptions{});
}
