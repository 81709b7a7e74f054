// The text screen: the terminal the program was started from (standard
// error), reached through the host.
#include "platform/pc/machine_state.h"

using namespace machine::detail;

void ClrScr() { host->ConsoleClear(); }

void WriteLine(const char* text) { host->ConsoleLine(text); }
