// Standard error of the whole process, shared by the host's threads. The
// system libraries under SDL (X, Wayland, OpenGL, sound) report their own
// failures there while SDL probes for a display, a renderer and a sound
// device; the host keeps those from the user by sending standard error to
// /dev/null around those calls only. The program's own lines and the
// host's go by a copy of standard error taken when the program starts,
// which such a quiet spell never touches, so none of them is ever lost or
// held up (a sound server that does not answer keeps a spell going for half
// a minute).
#pragma once
#include <string>

// Takes the copy; first thing in main, before anything else opens a file.
void KeepOwnStderr();
// The copy's descriptor (standard error itself if no copy could be made).
int OwnStderr();
// Writes text and a newline to the copy in one write, and the line to the
// log when there is one.
void WriteOwnLine(const std::string& text);
// The log every line of WriteOwnLine also goes to (nullptr: none).
struct WindowLog;
void LogOwnLines(WindowLog* log);

// Standard error on /dev/null for as long as one of these lives, on any
// thread; they nest.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};
