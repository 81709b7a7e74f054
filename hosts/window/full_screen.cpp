// Asks the X server whether a window manager announces full screen
// (_NET_WM_STATE_FULLSCREEN among the root window's _NET_SUPPORTED atoms).
// The X library is the one SDL already has loaded, reached through SDL's own
// loader so that the program needs no link of its own to it.
#include "hosts/window/full_screen.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

bool FullScreenOffered(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                      unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    using DefaultRoot = Window (*)(Display*);
    auto internAtom = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
    auto getProperty = reinterpret_cast<GetWindowProperty>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
    auto xFree = reinterpret_cast<Free>(SDL_LoadFunction(xlib, "XFree"));
    auto defaultRoot = reinterpret_cast<DefaultRoot>(SDL_LoadFunction(xlib, "XDefaultRootWindow"));
    bool offered = true;
    if (internAtom != nullptr && getProperty != nullptr && xFree != nullptr && defaultRoot != nullptr) {
        Display* display = info.info.x11.display;
        offered = false;
        Atom supported = internAtom(display, "_NET_SUPPORTED", True);
        Atom fullScreen = internAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
        if (supported != None && fullScreen != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (getProperty(display, defaultRoot(display), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                            &after, &data) == Success &&
                type == XA_ATOM && format == 32 && data != nullptr) {
                // Format-32 items come as longs.
                const auto* atoms = reinterpret_cast<const long*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    if (static_cast<Atom>(atoms[i]) == fullScreen) offered = true;
                }
            }
            if (data != nullptr) xFree(data);
        }
    }
    SDL_UnloadObject(xlib);
    return offered;
#else
    (void)window;
    return true;
#endif
}
