// The window host. The picture is 320 x 200 pixels shown at 4:3, each pixel
// 1.2 times as tall as wide as on the monitor of the time, scaled without
// smoothing and centred with black bars in a resizable window. The window
// opens when the program enters the graphics mode; before that the program's
// text screen is the terminal (standard error).
//
// Pacing belongs to the machine: it asks for a picture at each 70 Hz
// refresh, waits through WaitUntil, and idles the host when the program
// spins on a poll with nothing changing. Idle sleeps in short steps between
// event checks rather than blocking inside SDL, which can end on an X error
// when the window is closed during such a block.
#include "hosts/window/window_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/scan_codes.h"
#include "common/screen.h"
#include "hosts/window/keymap.h"
#include "hosts/window/x_server.h"
#include "platform/machine.h"

volatile std::sig_atomic_t WindowHost::interrupted = 0;

namespace {

constexpr int PictureWidth = ScreenWidth;
constexpr int PictureHeight = ScreenHeight;
// Break is the Scroll Lock position sent after E0h.
const ScanKey* const BreakKey = KeyByName("scrolllock");
// The picture's shape on the screen: 4:3.
constexpr int AspectWidth = 4;
constexpr int AspectHeight = 3;
// The starting window: this multiple of 320 x 240 when it fits the display.
constexpr int StartScale = 3;
// Idle's sleep between event checks.
constexpr uint64_t IdleStepUs = 2000;
// PumpInput is called at every poll of the program; SDL is asked for new
// events at most this often.
constexpr uint64_t PumpIntervalNs = 250000;
// After a mouse button changes, later input waits this long (two refreshes).
constexpr uint64_t ButtonHoldNs = 2 * machine::RefreshPeriodUs * 1000;

// The colour table as pixel values of a format (null: ARGB8888).
void PixelColours(const uint8_t* dac, const SDL_PixelFormat* format, uint32_t* colours) {
    Rgb8 rgb[DacEntries];
    ColourTableToRgb8(dac, rgb);
    for (uint32_t i = 0; i < DacEntries; ++i) {
        colours[i] = format != nullptr ? SDL_MapRGB(format, rgb[i].red, rgb[i].green, rgb[i].blue)
                                       : 0xFF000000u | (static_cast<uint32_t>(rgb[i].red) << 16) |
                                             (static_cast<uint32_t>(rgb[i].green) << 8) | rgb[i].blue;
    }
}

uint64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

void SleepUntilNs(uint64_t deadlineNs) {
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(deadlineNs / 1000000000ull);
    deadline.tv_nsec = static_cast<long>(deadlineNs % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (WindowHost::interrupted) return;
    }
}

// The largest 4:3 rectangle centred in an area of width x height.
SDL_Rect PictureRect(int width, int height) {
    SDL_Rect rect;
    if (static_cast<int64_t>(width) * AspectHeight >= static_cast<int64_t>(height) * AspectWidth) {
        rect.h = height;
        rect.w = static_cast<int>(static_cast<int64_t>(height) * AspectWidth / AspectHeight);
    } else {
        rect.w = width;
        rect.h = static_cast<int>(static_cast<int64_t>(width) * AspectHeight / AspectWidth);
    }
    if (rect.w < 1) rect.w = 1;
    if (rect.h < 1) rect.h = 1;
    rect.x = (width - rect.w) / 2;
    rect.y = (height - rect.h) / 2;
    return rect;
}

// The picture pixel (of pixels across) under the centre of screen pixel
// offset (of extent across).
int SourcePixel(int offset, int extent, int pixels) {
    return static_cast<int>((2 * static_cast<int64_t>(offset) + 1) * pixels / (2 * static_cast<int64_t>(extent)));
}

// A position in the window to a pixel of the picture, clamped to its edges.
int ToPicture(int position, int start, int extent, int pixels) {
    int64_t offset = static_cast<int64_t>(position) - start;
    if (offset < 0) return 0;
    if (offset >= extent) return pixels - 1;
    return SourcePixel(static_cast<int>(offset), extent, pixels);
}

void CopyReason(char* reason, uint32_t reasonSize, const char* text) {
    if (reasonSize == 0) return;
    std::snprintf(reason, reasonSize, "%s", text);
}

// OpenGL drawn by the processor (as under a virtual X server) costs many
// times more than scaling the picture into the window surface.
bool IsSoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned int GlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(getString(GlRenderer));
    if (name == nullptr) return false;
    static const char* const softwareNames[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"};
    for (const char* software : softwareNames) {
        if (std::strstr(name, software) != nullptr) return true;
    }
    return false;
}

// Drivers that open no window anyone can see: only when the user names them.
bool HeadlessVideoDriver(const char* name) {
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
           std::strcmp(name, "evdev") == 0;
}

}  // namespace

WindowHost::WindowHost() {
    startNs_ = MonotonicNs();
    timespec wall;
    clock_gettime(CLOCK_REALTIME, &wall);
    tm local{};
    localtime_r(&wall.tv_sec, &local);
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    startTimeOfDay_ = static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + second) * 100 +
                                            wall.tv_nsec / 10000000);
    // Ctrl+C is this host's own (a user break), and SDL must not take it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

WindowHost::~WindowHost() { Shutdown(); }

void WindowHost::DestroyWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void WindowHost::Shutdown() {
    speaker_.Close();
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    DestroyWindow();
    SDL_Quit();
    videoUp_ = false;
}

// ---- Clock -------------------------------------------------------------------

uint64_t WindowHost::NowUs() { return (MonotonicNs() - startNs_) / 1000; }

void WindowHost::WaitUntil(uint64_t untilUs) { SleepUntilNs(startNs_ + untilUs * 1000); }

void WindowHost::Idle(uint64_t untilUs) {
    for (;;) {
        if (interrupted) return;
        if (videoUp_ && MonotonicNs() >= holdUntilNs_) {
            SDL_PumpEvents();
            lastPumpNs_ = MonotonicNs();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
        }
        uint64_t now = NowUs();
        if (now >= untilUs) return;
        uint64_t step = untilUs - now < IdleStepUs ? untilUs - now : IdleStepUs;
        timespec pause{0, static_cast<long>(step * 1000)};
        nanosleep(&pause, nullptr);
    }
}

// ---- Input ---------------------------------------------------------------------

void WindowHost::PumpInput() {
    if (interrupted) {
        interrupted = 0;
        machine::UserBreak();
    }
    if (!videoUp_) return;
    uint64_t now = MonotonicNs();
    if (now - lastPumpNs_ >= PumpIntervalNs) {
        SDL_PumpEvents();
        lastPumpNs_ = now;
    }
    if (now < holdUntilNs_) return;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleEvent(event);
        // The mouse driver reports the buttons as they are when asked, and
        // the program asks a few times a pass: a press and its release that
        // arrive together (a tap on a touchpad) would never be seen. What
        // follows a button change waits until the program has had a pass
        // or two to see it.
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
            holdUntilNs_ = now + ButtonHoldNs;
            break;
        }
    }
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        machine::UserBreak();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: machine::UserBreak(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: machine::ReleaseAllKeys(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: redraw_ = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: HandleKey(event.key, true); break;
    case SDL_KEYUP: HandleKey(event.key, false); break;
    case SDL_MOUSEMOTION: MovePointer(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MovePointer(event.button.x, event.button.y);
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: machine::MouseButton(0, down); break;
        case SDL_BUTTON_RIGHT: machine::MouseButton(1, down); break;
        case SDL_BUTTON_MIDDLE: machine::MouseButton(2, down); break;
        default: break;
        }
        break;
    }
    case SDL_RENDER_DEVICE_RESET:
        // Textures are lost with the device.
        if (renderer_ != nullptr) {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ = nullptr;
            CreateTexture();
        }
        redraw_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET: redraw_ = true; break;
    default: break;
    }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& key, bool down) {
    // The emulated keyboard repeats a held key by itself.
    if (key.repeat != 0) return;
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode == SDL_SCANCODE_F11) {
        if (down) ToggleFullScreen();
        return;
    }
    if (scancode == SDL_SCANCODE_PAUSE) {
        if (!down) return;
        if ((SDL_GetModState() & KMOD_CTRL) != 0) {
            // With Ctrl held the key is Break: E0 46, E0 C6.
            machine::KeyDown(BreakKey->makeCode, true);
            machine::KeyUp(BreakKey->makeCode, true);
        } else {
            machine::PauseKey();
        }
        return;
    }
    PcKey pc;
    if (!MapScancode(scancode, pc)) return;
    if (down) {
        machine::KeyDown(pc.scanCode, pc.extended);
    } else {
        machine::KeyUp(pc.scanCode, pc.extended);
    }
}

void WindowHost::MovePointer(int windowX, int windowY) {
    if (window_ == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_Rect picture = PictureRect(width, height);
    bool over = windowX >= picture.x && windowX < picture.x + picture.w && windowY >= picture.y &&
                windowY < picture.y + picture.h;
    if (over != pointerHidden_) {
        SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
        pointerHidden_ = over;
    }
    int x = ToPicture(windowX, picture.x, picture.w, PictureWidth);
    int y = ToPicture(windowY, picture.y, picture.h, PictureHeight);
    if (x != pointerX_ || y != pointerY_) {
        pointerX_ = x;
        pointerY_ = y;
        machine::MouseMove(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
}

void WindowHost::ToggleFullScreen() {
    redraw_ = true;
    if (coverScreen_) {
        coverScreen_ = false;
        SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
        SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
        return;
    }
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full || FullScreenOffered(window_)) {
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    // Nobody to ask (an X server without a window manager): asking anyway
    // would leave the window as it is while SDL took it for the size of
    // the screen, showing a corner of a picture too big for it. Instead the
    // window itself is moved and sized to cover its display.
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
    SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
    SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
    coverScreen_ = true;
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
}

// ---- Picture ---------------------------------------------------------------------

bool WindowHost::OpenDisplay(char* reason, uint32_t reasonSize) {
    if (window_ != nullptr) return true;
    // The system libraries under SDL (X, Wayland, sound) report their own
    // failures on standard error; the program says in one line what failed.
    QuietStderr quiet;
    if (!videoUp_) {
        const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (named == nullptr || named[0] == '\0') {
            std::string drivers;
            for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
                const char* name = SDL_GetVideoDriver(i);
                if (HeadlessVideoDriver(name)) continue;
                if (!drivers.empty()) drivers += ',';
                drivers += name;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            CopyReason(reason, reasonSize, "no display available");
            return false;
        }
        videoUp_ = true;
    }
    int scale = StartScale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale > 1 && (usable.w < scale * 320 || usable.h < scale * 240)) --scale;
    }
    // Hidden until the way of drawing is chosen: trying OpenGL may make SDL
    // recreate the window.
    window_ = SDL_CreateWindow("wallview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * 320,
                               scale * 240, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr || !ChooseRenderer()) {
        CopyReason(reason, reasonSize, SDL_GetError());
        DestroyWindow();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    // Keys are keys here, not text: no input method in between.
    SDL_StopTextInput();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    redraw_ = true;
    if (SDL_GetMouseFocus() == window_) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        MovePointer(x, y);
    }
    return true;
}

bool WindowHost::ChooseRenderer() {
    // Whatever draws into the window surface (the host itself, or SDL's
    // software renderer) hands it straight to the display server, not
    // through a texture of an OpenGL renderer made for the purpose.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (named != nullptr && named[0] != '\0') {
        // The user named a renderer: take it as it is.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        return renderer_ != nullptr && CreateTexture();
    }
    // Without direct rendering OpenGL would be drawn by the processor: not
    // worth loading (under a virtual X server the software OpenGL stack
    // makes up some 70 of the program's 87 MB resident). With it, the
    // renderer itself says what draws it.
    if (DirectRenderingOffered(window_)) {
        // The machine paces the presents, so no vertical sync.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ != nullptr && IsSoftwareOpenGl(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (renderer_ != nullptr) return CreateTexture();
    }
    // No renderer worth its cost: the host scales the picture into the
    // window's own surface.
    return SDL_GetWindowSurface(window_) != nullptr;
}

bool WindowHost::CreateTexture() {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, PictureWidth,
                                 PictureHeight);
    if (texture_ == nullptr) return false;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

void WindowHost::Present(const uint8_t* pixels, const uint8_t* dac) {
    if (window_ == nullptr) return;
    if (havePicture_ && !redraw_ && std::memcmp(pixels, pixels_, sizeof pixels_) == 0 &&
        std::memcmp(dac, dac_, sizeof dac_) == 0) {
        return;  // the window already shows this picture
    }
    std::memcpy(pixels_, pixels, sizeof pixels_);
    std::memcpy(dac_, dac, sizeof dac_);
    havePicture_ = true;
    bool whole = redraw_;
    redraw_ = false;
    if (renderer_ != nullptr) {
        DrawWithRenderer();
    } else {
        DrawToSurface(whole);
    }
    // The sound device is looked for once the first picture is out.
    if (!speaker_.Tried()) speaker_.Open();
}

void WindowHost::DrawWithRenderer() {
    if (texture_ == nullptr) return;
    uint32_t colours[DacEntries];
    PixelColours(dac_, nullptr, colours);
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) return;
    for (int y = 0; y < PictureHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + static_cast<std::ptrdiff_t>(y) * pitch);
        const uint8_t* source = pixels_ + y * PictureWidth;
        for (int x = 0; x < PictureWidth; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(texture_);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect picture = PictureRect(width, height);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    SDL_RenderPresent(renderer_);
}

// Scales the picture into the window surface: each column and row of the
// window takes the picture pixel under its centre. Rows that repeat the
// row above are copied.
void WindowHost::DrawToSurface(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return;
    if (surface->format->BytesPerPixel != 4) {
        DrawToOddSurface(surface);
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_Rect picture = PictureRect(surface->w, surface->h);
    if (whole || surface != lastSurface_ || surface->w != lastSurfaceW_ || surface->h != lastSurfaceH_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        lastSurface_ = surface;
        lastSurfaceW_ = surface->w;
        lastSurfaceH_ = surface->h;
    }
    if (static_cast<int>(sourceColumn_.size()) != picture.w) {
        sourceColumn_.resize(static_cast<std::size_t>(picture.w));
        for (int x = 0; x < picture.w; ++x) {
            sourceColumn_[static_cast<std::size_t>(x)] = static_cast<uint16_t>(SourcePixel(x, picture.w, PictureWidth));
        }
    }
    uint32_t colours[DacEntries];
    PixelColours(dac_, surface->format, colours);
    auto* base = static_cast<uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(picture.y) * surface->pitch +
                 static_cast<std::ptrdiff_t>(picture.x) * 4;
    int lastRow = -1;
    const uint32_t* previous = nullptr;
    for (int y = 0; y < picture.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * surface->pitch);
        int sourceRow = SourcePixel(y, picture.h, PictureHeight);
        if (sourceRow == lastRow) {
            std::memcpy(row, previous, static_cast<std::size_t>(picture.w) * 4);
        } else {
            const uint8_t* source = pixels_ + sourceRow * PictureWidth;
            for (int x = 0; x < picture.w; ++x) row[x] = colours[source[sourceColumn_[static_cast<std::size_t>(x)]]];
            lastRow = sourceRow;
            previous = row;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
}

// A window surface of 2 or 3 bytes a pixel (rare): the picture is turned
// into a surface of the window's own format, which SDL then scales.
void WindowHost::DrawToOddSurface(SDL_Surface* surface) {
    if (staging_ != nullptr && staging_->format->format != surface->format->format) {
        SDL_FreeSurface(staging_);
        staging_ = nullptr;
    }
    if (staging_ == nullptr) {
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, PictureWidth, PictureHeight, surface->format->BitsPerPixel,
                                                  surface->format->format);
        if (staging_ == nullptr) return;
    }
    uint32_t colours[DacEntries];
    PixelColours(dac_, staging_->format, colours);
    int bytes = staging_->format->BytesPerPixel;
    for (int y = 0; y < PictureHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(staging_->pixels) + static_cast<std::ptrdiff_t>(y) * staging_->pitch;
        for (int x = 0; x < PictureWidth; ++x) {
            // SDL keeps 2- and 3-byte pixels as the low bytes of the value.
            uint32_t colour = colours[pixels_[y * PictureWidth + x]];
            std::memcpy(row + x * bytes, &colour, static_cast<std::size_t>(bytes));
        }
    }
    SDL_Rect picture = PictureRect(surface->w, surface->h);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_BlitScaled(staging_, nullptr, surface, &picture);
    SDL_UpdateWindowSurface(window_);
}

// ---- Speaker and console ------------------------------------------------------------

void WindowHost::ToneOn(uint16_t frequencyHz) {
    speaker_.Open();
    speaker_.Set(frequencyHz, NowUs());
}

void WindowHost::ToneOff() { speaker_.Set(0, NowUs()); }

void WindowHost::ConsoleClear() {
    StderrWriter writer;
    if (isatty(STDERR_FILENO)) std::fputs("\x1b[H\x1b[2J", stderr);
}

void WindowHost::ConsoleLine(const char* text) {
    StderrWriter writer;
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
}
