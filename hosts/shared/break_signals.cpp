#include "hosts/shared/break_signals.h"

#include <unistd.h>

namespace {

volatile std::sig_atomic_t* breakFlag = nullptr;
volatile std::sig_atomic_t signalsSeen = 0;
bool installed = false;
// Writes in progress, and a second signal that waits for them to end.
volatile std::sig_atomic_t writing = 0;
volatile std::sig_atomic_t heldSignal = 0;

const char* volatile streaming = nullptr;

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

void EndBySignal(int number) {
    const char* path = streaming;
    if (path != nullptr && path[0] != '\0') ::unlink(path);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void OnBreakSignal(int number) {
    if (signalsSeen != 0) {
        // The program did not stop in time: the default action now, which
        // ends the process once this handler returns (or once the file
        // being written is whole or gone).
        if (writing > 0) {
            heldSignal = number;
            return;
        }
        EndBySignal(number);
        return;
    }
    signalsSeen = 1;
    if (breakFlag != nullptr) *breakFlag = 1;
}

void Install(bool restartCalls) {
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    action.sa_flags = restartCalls ? SA_RESTART : 0;
    sigemptyset(&action.sa_mask);
    for (int number : BreakSignals) sigaddset(&action.sa_mask, number);
    for (int number : BreakSignals) sigaction(number, &action, nullptr);
}

// The break signals held off while the counters change.
class BlockedBreaks {
public:
    BlockedBreaks() {
        sigset_t set;
        sigemptyset(&set);
        for (int number : BreakSignals) sigaddset(&set, number);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~BlockedBreaks() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

}  // namespace

void TakeSignalsAsUserBreak(volatile std::sig_atomic_t* flag) {
    breakFlag = flag;
    installed = true;
    Install(true);
    std::signal(SIGPIPE, SIG_IGN);
}

BreakEndsWaits::BreakEndsWaits() {
    if (installed) Install(false);
}

BreakEndsWaits::~BreakEndsWaits() {
    if (installed) Install(true);
}

FileWriteInProgress::FileWriteInProgress() {
    BlockedBreaks blocked;
    writing = writing + 1;
}

FileWriteInProgress::~FileWriteInProgress() {
    int held = 0;
    {
        BlockedBreaks blocked;
        writing = writing - 1;
        if (writing == 0) {
            held = heldSignal;
            heldSignal = 0;
        }
    }
    if (held != 0) EndBySignal(held);
}

void RemoveOnSecondBreak(const char* path) {
    BlockedBreaks blocked;
    streaming = path;
}
