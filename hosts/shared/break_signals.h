// The terminal's ways of stopping a program (Ctrl+C, a kill, a closed
// terminal) as the user break of the emulated PC, for every host.
#pragma once
#include <csignal>

// From now on SIGINT, SIGTERM and SIGHUP set *flag to 1, for the host to
// turn into machine::UserBreak at its next poll; should a second one come,
// the process ends at once by that signal (once no file is being written,
// see FileWriteInProgress). SIGPIPE is ignored, so a closed pipe on standard
// error or a pipe given as an output file is an error of the write, never
// the end of the run.
void TakeSignalsAsUserBreak(volatile std::sig_atomic_t* flag);

// While the program waits for input that may never come (a script read
// from a silent pipe or a named pipe with no writer), a break signal ends
// the wait: the system call that waits fails with EINTR instead of being
// restarted, and the caller looks at the flag. Lasts as long as this lives.
class BreakEndsWaits {
public:
    BreakEndsWaits();
    ~BreakEndsWaits();
    BreakEndsWaits(const BreakEndsWaits&) = delete;
    BreakEndsWaits& operator=(const BreakEndsWaits&) = delete;
};

// While one lives, a file is being written: a second break signal that
// comes then waits for the write to finish or be undone (its temporary
// file removed), and ends the process when the last one goes.
class FileWriteInProgress {
public:
    FileWriteInProgress();
    ~FileWriteInProgress();
    FileWriteInProgress(const FileWriteInProgress&) = delete;
    FileWriteInProgress& operator=(const FileWriteInProgress&) = delete;
};

// A file being streamed for a long while (a video), to be removed should a
// second break signal end the process before it is done; nullptr or "" for
// none. The text must last until it is taken back.
void RemoveOnSecondBreak(const char* path);
