/*
 * Sends descriptor 2 to /dev/null while a count of live QuietStderr objects is above zero, and
 * puts it back from a saved duplicate when the count returns to zero. KeepOwnStderr has to run
 * first: without the duplicate there is nothing to restore from, and the objects leave the
 * descriptor alone. WriteOwnLine writes to the duplicate, going on after interrupted and partial
 * writes and giving up on other errors.
 */
#include "hosts/window/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "hosts/window/parts/log_file.h"

namespace {

int ownStderr = -1;
std::mutex quietMutex;
int quietCount = 0;
std::atomic<WindowLog*> ownLog{nullptr};

}  // namespace

void KeepOwnStderr() {
    if (ownStderr < 0) ownStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
}

int OwnStderr() { return ownStderr >= 0 ? ownStderr : STDERR_FILENO; }

void LogOwnLines(WindowLog* log) { ownLog = log; }

void WriteOwnLine(const std::string& text) {
    if (WindowLog* log = ownLog) AddLogLine(*log, text);
    std::string line = text + "\n";
    const char* bytes = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t written = write(OwnStderr(), bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

QuietStderr::QuietStderr() {
    std::lock_guard<std::mutex> lock(quietMutex);
    if (quietCount++ > 0 || ownStderr < 0) return;
    // Anything stdio still holds goes to the old target before the descriptor is switched.
    std::fflush(stderr);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietStderr::~QuietStderr() {
    std::lock_guard<std::mutex> lock(quietMutex);
    if (--quietCount > 0 || ownStderr < 0) return;
    std::fflush(stderr);
    dup2(ownStderr, STDERR_FILENO);
}
