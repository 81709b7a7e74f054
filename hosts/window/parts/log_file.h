// The window's log: every line the window writes on standard error also
// goes, with the time and the process id before it, to
// $XDG_STATE_HOME/wallview/wallview.log (~/.local/state/wallview/wallview.log
// by default), where a user who started the program from a launcher can
// read it. The file is kept under LogLimit bytes: when a line would take it
// over, the oldest lines are dropped first (the newest LogKeep bytes of
// whole lines stay). Each line goes in with one write, under a lock on the
// folder shared by every wallview running, so lines are never mixed or cut.
// The log is never written through a symbolic link: neither the file nor
// the wallview folder is followed when it is one, and both must belong to
// the user.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

constexpr std::size_t LogLimit = 1000000;
constexpr std::size_t LogKeep = 750000;
// A longer line is cut to this many bytes in the log.
constexpr std::size_t LogLineMost = 4000;
// How many of the lines of this run are kept for a dialog.
constexpr std::size_t LogRunLines = 40;

struct WindowLog {
    int folder = -1;                    // the log's folder, open; -1 when there is no log
    std::string path;                   // the log file
    std::vector<std::string> runLines;  // the last lines of this run, as written
    std::mutex mutex;                   // lines come from the host's threads
};

// Opens the folder of the log in stateFolder (made when missing). False,
// with the reason, when there can be no log; the lines still go to
// standard error.
bool OpenWindowLog(WindowLog& log, const std::string& stateFolder, std::string& error);
// The folder the window keeps its state in: $XDG_STATE_HOME/wallview, or
// ~/.local/state/wallview.
bool WindowStateFolder(std::string& folder, std::string& error);
// The log in that folder; false when there can be none.
bool OpenWindowLogInStateFolder(WindowLog& log);
// Adds one line (without its newline) to the log and to the lines of this run.
void AddLogLine(WindowLog& log, const std::string& line);
// The lines of this run so far.
std::vector<std::string> RunLines(WindowLog& log);
void CloseWindowLog(WindowLog& log);
