// wallview: the program in a window. Options: wallview --help. The data
// files are read from the current folder, or from the installed set when
// the current folder has none of them. Exit code: the program's own (255
// when the window is closed, or on Ctrl+C, a kill or a closed terminal), 64
// for a bad command line or settings file (two outputs that write one file
// among them), 66 when the settings file cannot be read, 74 when --help,
// --version or --print-config cannot write, 1 when the display is lost, 73
// when a plan or the recording cannot be written. With --play FILE, as
// wallview-replay FILE ends; with --video besides, a video of the run is
// written as the replay's --video writes it (73 when it cannot be).
#define SDL_MAIN_HANDLED
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/program.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/options.h"
#include "hosts/shared/output_file.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/standard_descriptors.h"
#include "hosts/window/data_folder.h"
#include "hosts/window/parts/log_file.h"
#include "hosts/window/message_dialog.h"
#include "hosts/window/parts/session_keeper.h"
#include "hosts/window/parts/window_options.h"
#include "hosts/window/quiet_stderr.h"
#include "hosts/window/playback.h"
#include "hosts/window/window_host.h"
#include "hosts/window/x_server.h"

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

namespace {

// Exit code when a plan or the recording could not be written at the end.
constexpr int CannotWriteExitCode = 73;

// Two outputs of the command line, or one of them and a data file or a
// file the played script writes, that would write one file: said, and true.
bool RefuseSharedOutputs(const WindowOptions& options, const DataFolder& data, const Playback* playback) {
    std::vector<NamedOutput> outputs;
    if (!options.planFile.empty()) outputs.push_back({"--plan", options.planFile});
    if (!options.recordFile.empty()) outputs.push_back({"--record", options.recordFile});
    if (!options.video.path.empty()) outputs.push_back({"--video", options.video.path});
    std::size_t given = outputs.size();
    for (const std::string& file : DataFilePaths(data)) outputs.push_back({"the data file", file});
    if (playback != nullptr) playback->AddOutputs(outputs);
    std::string error;
    if (!OutputsClash(outputs, given, error)) return false;
    WriteOwnLine("wallview: " + error);
    return true;
}

// Working in the installed data folder, with the folder it was started in
// gone (or too deep to name): files named relative to that folder cannot be
// written there, and are not written into the installed one instead.
bool RefuseLostStartFolder(const WindowOptions& options, const DataFolder& data) {
    if (!data.usingInstalled || !data.start.empty()) return false;
    for (const auto& [option, path] : {std::pair{"--plan", &options.planFile},
                                       {"--record", &options.recordFile},
                                       {"--video", &options.video.path}}) {
        if (path->empty() || (*path)[0] == '/') continue;
        WriteOwnLine(std::string("wallview: ") + option + " " + *path +
                     ": the folder wallview was started in is gone or too deep to name; give the file as an "
                     "absolute path");
        return true;
    }
    return false;
}

// Where PrintScreen's pictures go: the folder the program was started in,
// or when that cannot be named and the process works in the installed
// data folder, the user's state folder (said once).
std::string ShotFolder(const DataFolder& data) {
    if (!data.usingInstalled) return "";
    if (!data.start.empty()) return data.start;
    std::string last, error;
    if (!LastPlanPath(last, error)) {
        WriteOwnLine("wallview: screenshots cannot be taken: " + error);
        return "/nonexistent";
    }
    std::string folder = last.substr(0, last.rfind('/'));
    WriteOwnLine("wallview: the folder wallview was started in is gone or too deep to name; screenshots go to " +
                 folder);
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    WindowOptions options;
    int handled = HandleWindowCommandLine(argc, argv, options);
    if (handled >= 0) return handled;
    KeepOwnStderr();
    // Every line of the window also goes to its log (kept for as long as
    // the process lives: the sound thread may write to the end).
    WindowLog& log = *new WindowLog;
    OpenWindowLogInStateFolder(log);
    LogOwnLines(&log);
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
    options.video.path = FromStartFolder(options.video.path);
    DataFolder data = ChooseDataFolder(WALLVIEW_DATA_FROM_BIN);
    // A played script is read first, as the replay reads it.
    int refused = playing ? playback.Prepare(options.playFile) : -1;
    if (refused >= 0) return refused;
    if (RefuseSharedOutputs(options, data, playing ? &playback : nullptr) || RefuseLostStartFolder(options, data)) {
        return UsageExitCode;
    }
    SessionKeeper keeper(VersionText("wallview"), WriteOwnLine, static_cast<int64_t>(std::time(nullptr)));
    refused = playing ? -1 : keeper.Prepare(options.planFile, options.recordFile, options.continueLast);
    if (refused >= 0) return refused;

    WindowHost host(options, data);
    if (playing) playback.Attach(host);
    if (!options.recordFile.empty()) host.SetRecorder(&keeper);
    // Screenshots go where the program was started, like the files named
    // on its command line; never into the installed data files.
    host.SetShotFolder(ShotFolder(data));
    ProgramOptions program;
    if (playing) {
        program = playback.Options();
        if (!options.video.path.empty() && !playback.OpenVideo(options.video)) return CannotWriteExitCode;
    } else {
        program.startWalls = keeper.StartWalls();
        program.editorEnded = [&keeper](const std::vector<EditorWall>& walls) { keeper.EditorEnded(walls); };
    }
    // A lost display ends the process from inside SDL: what the user made
    // so far is kept first (a played script makes nothing to keep).
    KeepOnLostDisplay([&host, &keeper, &playback, playing] {
        host.DisplayLost();
        if (playing) {
            playback.AbandonVideo();
            return 1;
        }
        ProgramSnapshot state;
        std::vector<EditorWall> walls;
        if (SnapshotProgram(state)) walls = EditorWallsOf(state.walls);
        return keeper.DisplayLost(walls);
    });
    ProgramSnapshot atExit;
    int exitCode = RunProgram(host, program, &atExit);
    KeepOnLostDisplay(nullptr);
    host.ProgramEnded();
    ShowEndingDialog(exitCode, RunLines(log));
    if (playing) {
        exitCode = playback.Finish(exitCode, atExit, host.NowUs());
    } else {
        keeper.ProgramEnded();
        // What the user made and could not be kept outweighs the program's
        // own code.
        if (keeper.WriteFailed()) exitCode = CannotWriteExitCode;
    }
    if (!host.Shutdown()) {
        // The sound device hangs on to SDL: end without waiting for it.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(exitCode);
    }
    return exitCode;
}
