#include "hosts/window/playback.h"

#include "hosts/window/data_folder.h"
#include "hosts/window/quiet_stderr.h"

int Playback::Prepare(const std::string& file) {
    file_ = file;
    std::string line;
    int refused = LoadScriptFile("wallview", file, script_, line);
    if (refused != 0) {
        WriteOwnLine(line);
        return refused;
    }
    // The script's files are named from the folder it was started in, as a
    // replay there would write them, wherever the data files are read from.
    for (std::string& path : script_.paths) path = FromStartFolder(path);
    if (!script_.exitDump.empty()) script_.exitDump = FromStartFolder(script_.exitDump);
    driver_.emplace(script_, "wallview", WriteOwnLine);
    return -1;
}

bool Playback::OpenVideo(const VideoSetup& setup) {
    std::string error;
    if (driver_->OpenVideo(setup, error)) return true;
    WriteOwnLine("wallview: " + Printable(error));
    return false;
}

void Playback::Attach(WindowHost& host) {
    host.Play(&*driver_, script_.startTimeOfDay, "wallview: playing " + Printable(file_));
}
