#include "hosts/shared/break_signals.h"

namespace {

volatile std::sig_atomic_t* breakFlag = nullptr;
volatile std::sig_atomic_t signalsSeen = 0;

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnBreakSignal(int number) {
    if (signalsSeen != 0) {
        // The program did not stop in time: the default action now, which
        // ends the process once this handler returns.
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    signalsSeen = 1;
    if (breakFlag != nullptr) *breakFlag = 1;
}

}  // namespace

void TakeSignalsAsUserBreak(volatile std::sig_atomic_t* flag) {
    breakFlag = flag;
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : BreakSignals) sigaddset(&action.sa_mask, number);
    for (int number : BreakSignals) sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}
