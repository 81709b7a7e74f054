// The X library asked here is the one SDL already has loaded, reached
// through SDL's own loader so that the program needs no link of its own to
// it.
#include "hosts/window/x_server.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdlib>

#include "hosts/window/quiet_stderr.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace {

std::function<int()> keepOnLost;

#if defined(SDL_VIDEO_DRIVER_X11)

// The window's X display, and the X library for as long as this lives;
// display is null when the window is not on X or the library is not there.
class XLibrary {
public:
    explicit XLibrary(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        library_ = SDL_LoadObject("libX11.so.6");
        if (library_ != nullptr) display = info.info.x11.display;
    }
    ~XLibrary() {
        if (library_ != nullptr) SDL_UnloadObject(library_);
    }
    XLibrary(const XLibrary&) = delete;
    XLibrary& operator=(const XLibrary&) = delete;

    template <typename Function>
    Function Find(const char* name) const {
        return reinterpret_cast<Function>(SDL_LoadFunction(library_, name));
    }

    Display* display = nullptr;

private:
    void* library_ = nullptr;
};

int OnLostDisplay(Display*) {
    // Only what is safe here: the program's thread is somewhere in SDL or
    // the X library, whose state is gone with the connection. Our own
    // files (the plan, the recording, the line and the log) are still ours
    // to write.
    WriteOwnLine("wallview: the connection to the display was lost; ending");
    static bool keeping = false;
    int exitCode = 1;
    if (!keeping && keepOnLost) {
        keeping = true;
        exitCode = keepOnLost();
    }
    _exit(exitCode);
}

#endif

}  // namespace

void WatchForLostDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return;
    // The library SDL loads for its X driver: the same copy, kept loaded.
    static void* library = SDL_LoadObject("libX11.so.6");
    if (library == nullptr) return;
    using IoErrorHandler = int (*)(Display*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    auto set = reinterpret_cast<SetIoErrorHandler>(SDL_LoadFunction(library, "XSetIOErrorHandler"));
    if (set != nullptr) set(OnLostDisplay);
#endif
}

void KeepOnLostDisplay(std::function<int()> keep) { keepOnLost = std::move(keep); }

bool FullScreenOffered(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    XLibrary x(window);
    if (x.display == nullptr) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    using DefaultRoot = Window (*)(Display*);
    auto internAtom = x.Find<InternAtom>("XInternAtom");
    auto getProperty = x.Find<GetWindowProperty>("XGetWindowProperty");
    auto xFree = x.Find<Free>("XFree");
    auto defaultRoot = x.Find<DefaultRoot>("XDefaultRootWindow");
    if (internAtom == nullptr || getProperty == nullptr || xFree == nullptr || defaultRoot == nullptr) return true;
    bool offered = false;
    Atom supported = internAtom(x.display, "_NET_SUPPORTED", True);
    Atom fullScreen = internAtom(x.display, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported != None && fullScreen != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (getProperty(x.display, defaultRoot(x.display), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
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
    return offered;
#else
    (void)window;
    return true;
#endif
}

bool DirectRenderingOffered(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    XLibrary x(window);
    if (x.display == nullptr) return true;
    using QueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
    auto queryExtension = x.Find<QueryExtension>("XQueryExtension");
    if (queryExtension == nullptr) return true;
    // DRI3 and DRI2 carry the direct rendering of Mesa's drivers; NVIDIA's
    // own driver announces NV-GLX instead.
    static const char* const extensions[] = {"DRI3", "DRI2", "NV-GLX"};
    for (const char* name : extensions) {
        int opcode = 0;
        int firstEvent = 0;
        int firstError = 0;
        if (queryExtension(x.display, name, &opcode, &firstEvent, &firstError)) return true;
    }
    return false;
#else
    (void)window;
    return true;
#endif
}

int DisplayConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    XLibrary x(window);
    if (x.display == nullptr) return -1;
    using ConnectionNumber = int (*)(Display*);
    auto connection = x.Find<ConnectionNumber>("XConnectionNumber");
    return connection != nullptr ? connection(x.display) : -1;
#else
    (void)window;
    return -1;
#endif
}
