// Standard error of the whole process, shared by the host's threads: the
// system libraries under SDL (X, Wayland, sound) report their own failures
// there, which the host keeps from the user, while the program's own lines
// must get through.
#pragma once
#include <mutex>

// Standard error sent to /dev/null for as long as it lives. Only one at a
// time, on any thread; a thread that writes to standard error holds
// StderrWriter meanwhile, so its lines never fall into a quiet spell.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    int saved_;
};

class StderrWriter {
public:
    StderrWriter();
    StderrWriter(const StderrWriter&) = delete;
    StderrWriter& operator=(const StderrWriter&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};
