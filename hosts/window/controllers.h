// Game controllers in the window: SDL's game controller layer names every
// controller's buttons and axes as one standard layout; each becomes a
// control of the shared mapping (hosts/shared/controller_map.h), and the
// controls a key of the program.
#pragma once
#include <SDL.h>

#include <vector>

#include "hosts/shared/controller_map.h"

struct Controllers {
    bool up = false;  // SDL's game controller layer started
    std::vector<SDL_GameController*> open;
    PadKeys keys;
};

// Starts SDL's game controller layer (false when it cannot be had: the
// window then goes on without controllers). Controllers already plugged in
// arrive as added events.
bool StartControllers(Controllers& controllers);
// A controller event: opens a controller added, closes one removed, and
// adds to changes the keys its buttons and axes press and let go. False for
// events of no controller.
bool HandleControllerEvent(Controllers& controllers, const SDL_Event& event, std::vector<PadKeyChange>& changes);
// Every key a controller holds is let go (the window lost the focus).
void ReleaseControllerKeys(Controllers& controllers, std::vector<PadKeyChange>& changes);
void StopControllers(Controllers& controllers);
