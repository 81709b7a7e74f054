// Entering the 320 x 200, 256-colour mode. The "svga256" user driver is
// registered with a detect routine that always answers mode 0, the graphics
// system is opened with automatic detection and the requested mode is set
// once more, which clears the screen and restores the library's defaults.
// If the mode cannot be had, the program stops with one line on the text
// screen before anything is drawn.
#include "display/graphics_start.h"

#include <cstdio>

#include "platform/graphics.h"
#include "platform/pc.h"

namespace {

// One console line naming why the mode could not be entered, then exit 1.
[[noreturn]] void StopWithoutGraphics(int16_t result) {
    char line[256];
    std::snprintf(line, sizeof line, "Graphics mode not available: %s", GraphErrorMsg(result));
    WriteLine(line);
    Halt(1);
}

}  // namespace

int16_t DetectUserDriver() { return 0; }

void StartGraphics(int16_t mode, const char* driverPath) {
    InstallUserDriver("svga256", DetectUserDriver);
    if (GraphResult() != grOk) {
        WriteLine("Error installing TestDriver");
        Halt(1);
    }

    int16_t graphDriver = Detect;
    int16_t graphMode = 0;
    InitGraph(graphDriver, graphMode, driverPath);
    int16_t result = GraphResult();
    if (result != grOk) StopWithoutGraphics(result);

    SetGraphMode(mode);
    result = GraphResult();
    if (result != grOk) StopWithoutGraphics(result);
}
