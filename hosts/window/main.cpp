// wallview: the program in a window. No arguments; the data files are read
// from the current directory. Exit code: the program's own (255 when the
// window is closed or Ctrl+C is pressed in the terminal).
#define SDL_MAIN_HANDLED
#include <csignal>

#include "app/program.h"
#include "hosts/window/window_host.h"

namespace {

void OnInterrupt(int) { WindowHost::interrupted = 1; }

}  // namespace

int main() {
    SDL_SetMainReady();
    // Ctrl+C asks the program to stop at its next poll; a second one, should
    // it never get there, ends the process at once.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    WindowHost host;
    return RunProgram(host, ProgramOptions{});
}
