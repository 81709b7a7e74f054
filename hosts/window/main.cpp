// wallview: the program in a window. Options: wallview --help. The data
// files are read from the current folder, or from the installed set when
// the current folder has none of them. Exit code: the program's own (255
// when the window is closed, or on Ctrl+C, a kill or a closed terminal), 64
// for a bad command line, 1 when the display is lost. With --play FILE, as
// wallview-replay FILE ends.
#define SDL_MAIN_HANDLED
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/program.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/options.h"
#include "hosts/shared/standard_descriptors.h"
#include "hosts/window/data_folder.h"
#include "hosts/window/parts/session_keeper.h"
#include "hosts/window/quiet_stderr.h"
#include "hosts/window/playback.h"
#include "hosts/window/window_host.h"

#ifndef WALLVIEW_DATA_FROM_BIN
#define WALLVIEW_DATA_FROM_BIN ""
#endif

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build: SDL, and D-Bus under it (the desktop's services),
// keep memory to the end of the process that they never free. Those leaks
// are theirs and are named here, so that the leak check still reports ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\n"; }
// Without the table of suppressions used at every exit.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    HostOptions options;
    int handled = HandleCommandLine(CommandLineOf::Window, argc, argv, options);
    if (handled >= 0) return handled;
    KeepOwnStderr();
    SDL_SetMainReady();
    // Ctrl+C, SIGTERM and SIGHUP ask the program to stop at its next poll; a
    // second one, should it never get there, ends the process at once.
    TakeSignalsAsUserBreak(&WindowHost::interrupted);

    // The files named on the command line are the user's, in the folder
    // the program was started in, wherever the data files are read from.
    bool playing = !options.playFile.empty();
    Playback playback;
    options.planFile = FromStartFolder(options.planFile);
    options.recordFile = FromStartFolder(options.recordFile);
    SessionKeeper keeper(VersionText(CommandLineOf::Window), WriteOwnLine, static_cast<int64_t>(std::time(nullptr)));
    int refused = playing ? playback.Prepare(options.playFile)
                          : keeper.Prepare(options.planFile, options.recordFile, options.continueLast);
    if (refused >= 0) return refused;

    DataFolder data = ChooseDataFolder(WALLVIEW_DATA_FROM_BIN);
    WindowHost host(options, data);
    if (playing) playback.Attach(host);
    if (!options.recordFile.empty()) host.SetRecorder(&keeper);
    // Screenshots go where the program was started, like the files named
    // on its command line.
    host.SetShotFolder(data.usingInstalled ? data.start : "");
    ProgramOptions program;
    if (playing) {
        program = playback.Options();
    } else {
        program.startWalls = keeper.StartWalls();
        program.editorEnded = [&keeper](const std::vector<EditorWall>& walls) { keeper.EditorEnded(walls); };
    }
    ProgramSnapshot atExit;
    int exitCode = RunProgram(host, program, &atExit);
    host.ProgramEnded();
    if (playing) {
        exitCode = playback.Finish(exitCode, atExit);
    } else {
        keeper.ProgramEnded();
    }
    if (!host.Shutdown()) {
        // The sound device hangs on to SDL: end without waiting for it.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(exitCode);
    }
    return exitCode;
}
