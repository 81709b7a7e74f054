// Questions for the X server behind a window. Elsewhere (Wayland, another
// system) and whenever the answer cannot be had, each says what lets the
// host go on as if it were never asked.
#pragma once
#include <SDL.h>

#include <functional>

// False on an X display with no window manager that offers full screen (a
// bare X server, or a manager of the older kind): asked for it there, the
// window stays as it is while SDL takes it to be the size of the screen.
// True elsewhere and whenever it cannot be told.
bool FullScreenOffered(SDL_Window* window);

// False on an X display that offers no direct rendering (none of the DRI3,
// DRI2 or NV-GLX extensions, as with a virtual X server or a remote
// display): OpenGL there can only be drawn by the processor, so there is no
// point in loading it. True elsewhere and whenever it cannot be told.
bool DirectRenderingOffered(SDL_Window* window);

// From now on, a connection to the X server that breaks (the server ended,
// the network went) ends the program at once with exit code 1 and one line
// on standard error saying so, instead of the X library's own lines (or
// none, while standard error is quiet). Set before the display is opened:
// the X library's handler is one for the whole process. Does nothing where
// there is no X display to be had.
void WatchForLostDisplay();
// What to keep when the display is lost, before the program ends: called
// once, on the program's thread, after the line is said; returns the exit
// code to end with. Only files may be touched there (no SDL, no X).
void KeepOnLostDisplay(std::function<int()> keep);

// The descriptor of the window's connection to its X server, readable when
// the server has sent something (input, exposures); -1 when the window is
// not on X.
int DisplayConnection(SDL_Window* window);
