// The terminal's ways of stopping a program (Ctrl+C, a kill, a closed
// terminal) as the user break of the emulated PC, for every host.
#pragma once
#include <csignal>

// From now on SIGINT, SIGTERM and SIGHUP set *flag to 1, for the host to
// turn into machine::UserBreak at its next poll; should a second one come,
// the process ends at once by that signal. SIGPIPE is ignored, so a closed
// pipe on standard error or a pipe given as an output file is an error of
// the write, never the end of the run.
void TakeSignalsAsUserBreak(volatile std::sig_atomic_t* flag);
