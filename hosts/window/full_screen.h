// Whether the window system can put a window into full screen when asked.
#pragma once
#include <SDL.h>

// False on an X display with no window manager that offers full screen (a
// bare X server, or a manager of the older kind): asked for it there, the
// window stays as it is while SDL takes it to be the size of the screen.
// True elsewhere and whenever it cannot be told.
bool FullScreenOffered(SDL_Window* window);
