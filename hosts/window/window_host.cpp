// The window host. The window opens when the program enters the graphics
// mode; before that the program's text screen is the terminal (standard
// error). The picture is scaled as PictureScaler says, centred between
// black bars in a resizable window.
//
// The program's clock is the script host's virtual clock: each poll moves it
// 10 us, a wait moves it to the wait's end, nothing else moves it. It is
// paced to real time: a wait sleeps until real time reaches its end, and
// when the program spins on a poll with nothing changing (Idle) and its
// clock has run ahead of real time, the host sleeps until real time has
// caught up, without moving the clock. Input from the window gets a due time
// on that clock (InputQueue) and is delivered at the first poll at or after
// it, as a replay script's `at MS` line would be, so what the program does
// with a session depends only on its inputs and their due times.
//
// Waits sleep on the connection to the X server (or, elsewhere, in short
// steps) between looks at the window's events rather than blocking inside
// SDL, which can end on an X error when the window is closed during such a
// block.
#include "hosts/window/window_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/screen.h"
#include "hosts/shared/recording.h"
#include "hosts/shared/shot.h"
#include "hosts/window/monotonic_clock.h"
#include "hosts/window/message_dialog.h"
#include "hosts/window/parts/icon.h"
#include "hosts/window/quiet_stderr.h"
#include "hosts/window/x_server.h"
#include "platform/machine.h"

volatile std::sig_atomic_t WindowHost::interrupted = 0;

namespace {

// The starting window: this multiple of 320 x 240 when it fits the display.
constexpr int StartScale = 3;
// Idle sleeps when the program's clock is this far ahead of real time.
constexpr uint64_t IdleLeadUs = 2000;
// While sleeping, the window's events are looked at this often (where the
// display server's connection cannot be waited on).
constexpr uint64_t SleepStepUs = 2000;
// PumpInput is called at every poll of the program; SDL is asked for new
// events at most this often.
constexpr uint64_t PumpIntervalNs = 1000000;
// A program this far behind real time (a stopped process, a machine too
// busy) is paced from where it is instead of being rushed to catch up.
constexpr uint64_t MostLagUs = 100000;
// The program runs on this long after its window becomes inactive before it
// is paused.
constexpr uint64_t PauseGraceUs = 100000;
// How long the sound library may take to let go at the end.
constexpr uint64_t SoundCloseMs = 300;

const char* const EditorTitle = "wallview: editor, click to draw walls, release Escape to walk";
const char* const WalkTitle = "wallview: walk-through, Escape ends";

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

void SleepNs(uint64_t ns) {
    timespec pause{static_cast<time_t>(ns / 1000000000ull), static_cast<long>(ns % 1000000000ull)};
    nanosleep(&pause, nullptr);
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
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0;
}

bool SameKey(const PcKey& a, const PcKey& b) { return a.scanCode == b.scanCode && a.extended == b.extended; }

}  // namespace

WindowHost::WindowHost(const WindowOptions& options, const DataFolder& data) : options_(options), data_(data) {
    originNs_.store(MonotonicNs());
    startTimeOfDay_ = LocalTimeOfDay();
    // Ctrl+C is this host's own (a user break), and SDL must not take it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    speaker_.Configure(options_.volume, options_.mute, &originNs_, &reachedUs_);
}

WindowHost::~WindowHost() { Shutdown(); }

void WindowHost::SetRecorder(InputRecorder* recorder) {
    recorder_ = recorder;
    if (recorder_ != nullptr) recorder_->Started(startTimeOfDay_);
}

void WindowHost::Play(ScriptDriver* driver, uint32_t startTimeOfDay, const std::string& title) {
    player_ = driver;
    startTimeOfDay_ = startTimeOfDay;
    playTitle_ = title;
}

void WindowHost::DestroyWindow() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    prescaled_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    connection_ = -1;
}

bool WindowHost::Shutdown() {
    if (shutDown_) return shutDownClean_;
    shutDown_ = true;
    bool clean = speaker_.Close(SoundCloseMs);
    shutDownClean_ = clean;
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
    staging_ = nullptr;
    StopControllers(controllers_);
    DestroyWindow();
    // With the sound device left hanging, SDL cannot be shut down (it would
    // wait for the device for ever): the caller ends the process instead.
    if (clean) SDL_Quit();
    videoUp_ = false;
    return clean;
}

// ---- Clock -------------------------------------------------------------------

uint64_t WindowHost::RealUs() const { return RealProgramUs(originNs_); }

void WindowHost::SleepUntil(uint64_t programUs, bool stopForInput) {
    for (;;) {
        if (interrupted) return;
        uint64_t real = RealUs();
        if (real >= programUs) return;
        if (videoUp_) {
            PumpEvents();
            if (stopForInput && !input_.Empty()) return;
        }
        real = RealUs();
        if (real >= programUs) return;
        uint64_t remainingUs = programUs - real;
        if (connection_ >= 0) {
            // Until then, or until the display server sends something.
            pollfd wake{connection_, POLLIN, 0};
            timespec timeout{static_cast<time_t>(remainingUs / 1000000),
                             static_cast<long>(remainingUs % 1000000) * 1000};
            ppoll(&wake, 1, &timeout, nullptr);
        } else {
            SleepNs(std::min(remainingUs, SleepStepUs) * 1000);
        }
    }
}

void WindowHost::WaitUntil(uint64_t untilUs) {
    if (untilUs <= nowUs_) return;
    uint64_t real = RealUs();
    if (real > untilUs + MostLagUs) originNs_.fetch_add((real - untilUs) * 1000, std::memory_order_relaxed);
    waiting_ = true;
    waitFromUs_ = nowUs_;
    waitToUs_ = untilUs;
    SleepUntil(untilUs, false);
    waiting_ = false;
    nowUs_ = untilUs;
    reachedUs_.store(nowUs_, std::memory_order_relaxed);
}

void WindowHost::Idle(uint64_t) {
    reachedUs_.store(nowUs_, std::memory_order_relaxed);
    uint64_t real = RealUs();
    if (real > nowUs_ + MostLagUs) originNs_.fetch_add((real - nowUs_) * 1000, std::memory_order_relaxed);
    if (nowUs_ <= real + IdleLeadUs) return;
    SleepUntil(nowUs_, true);
}

// ---- Input ---------------------------------------------------------------------

uint64_t WindowHost::SeenUs() const {
    // During a wait the program's time is anywhere from the wait's start to
    // its end: input is taken as seen when real time says.
    if (!waiting_) return nowUs_;
    return std::clamp(RealUs(), waitFromUs_, waitToUs_);
}

void WindowHost::Queue(HostInput input) { input_.Add(input, SeenUs()); }

void WindowHost::PumpEvents() {
    SDL_PumpEvents();
    lastPumpNs_ = MonotonicNs();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(event);
}

void WindowHost::PumpInput() {
    // A pause begins once the program has had the grace time to take the
    // releases of the keys let go and draw what follows from them.
    if (paused_ && nowUs_ >= pauseAtUs_ && input_.Empty()) WaitWhilePaused();
    if (interrupted) {
        interrupted = 0;
        Queue(HostInput{});
    }
    if (videoUp_ && MonotonicNs() - lastPumpNs_ >= PumpIntervalNs) PumpEvents();
    HostInput input;
    while (input_.TakeDue(nowUs_, input)) Deliver(input);
    if (player_ != nullptr) player_->PumpInput(nowUs_);
}

void WindowHost::Deliver(const HostInput& input) {
    switch (input.kind) {
    case HostInput::Kind::Mouse: machine::MouseMove(input.x, input.y); break;
    case HostInput::Kind::Button: machine::MouseButton(input.button, input.down); break;
    case HostInput::Kind::KeyDown: machine::KeyDown(input.scanCode, input.extended); break;
    case HostInput::Kind::KeyUp: machine::KeyUp(input.scanCode, input.extended); break;
    case HostInput::Kind::Pause: machine::PauseKey(); break;
    case HostInput::Kind::Break: machine::UserBreak(); break;
    case HostInput::Kind::Shot: {
        // The name is taken now, so that a recording has it at the
        // millisecond it was asked for; the picture follows at the next
        // refresh, as a replay's shot does (into the replay's own folder).
        std::string path, error;
        if (!ReserveNumberedShot(shotFolder_, path, error)) {
            WriteOwnLine("wallview: " + error);
            return;
        }
        pendingShots_.push_back({path, input.dueMs});
        if (recorder_ != nullptr) recorder_->ShotTaken(input.dueMs, path.substr(path.rfind('/') + 1));
        return;
    }
    }
    if (recorder_ != nullptr) recorder_->Delivered(input);
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        Queue(HostInput{});
        paused_ = false;  // the program must see it
        break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window.event); break;
    case SDL_KEYDOWN: HandleKey(event.key, true); break;
    case SDL_KEYUP: HandleKey(event.key, false); break;
    case SDL_MOUSEMOTION: MovePointer(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        MovePointer(event.button.x, event.button.y);
        if (player_ != nullptr) break;  // the script's clicks only
        HostInput input;
        input.kind = HostInput::Kind::Button;
        input.down = event.type == SDL_MOUSEBUTTONDOWN;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: input.button = 0; break;
        case SDL_BUTTON_RIGHT: input.button = 1; break;
        case SDL_BUTTON_MIDDLE: input.button = 2; break;
        default: return;
        }
        Queue(input);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: {
        std::vector<PadKeyChange> changes;
        HandleControllerEvent(controllers_, event, changes);
        QueueControllerKeys(changes);
        break;
    }
    case SDL_RENDER_DEVICE_RESET:
        // Textures are lost with the device.
        if (renderer_ != nullptr) {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
            texture_ = nullptr;
            prescaled_ = nullptr;
            CreateTexture();
        }
        redraw_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
        if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
        prescaled_ = nullptr;
        redraw_ = true;
        break;
    default: break;
    }
}

void WindowHost::HandleWindowEvent(uint8_t what) {
    switch (what) {
    case SDL_WINDOWEVENT_CLOSE:
        Queue(HostInput{});
        paused_ = false;  // the program must see it
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        ReleaseHeldKeys();
        hasFocus_ = false;
        ActivityChanged();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        hasFocus_ = true;
        ActivityChanged();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        minimised_ = true;
        ActivityChanged();
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        minimised_ = false;
        ActivityChanged();
        redraw_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
    default: break;
    }
}

void WindowHost::HandleKey(const SDL_KeyboardEvent& key, bool down) {
    // The emulated keyboard repeats a held key by itself.
    if (key.repeat != 0) return;
    SDL_Scancode scancode = key.keysym.scancode;
    // Keys the host keeps: F11 and Alt+Enter (full screen), PrintScreen,
    // F12 (mute).
    if (scancode == SDL_SCANCODE_F12) {
        if (down) ToggleMute();
        return;
    }
    if (scancode == SDL_SCANCODE_F11) {
        if (down) ToggleFullScreen();
        return;
    }
    if (scancode == SDL_SCANCODE_RETURN && down && (key.keysym.mod & KMOD_ALT) != 0) {
        // (Not held by the program, so its release is dropped too.)
        ToggleFullScreen();
        return;
    }
    if (scancode == SDL_SCANCODE_PRINTSCREEN) {
        if (down) {
            HostInput shot;
            shot.kind = HostInput::Kind::Shot;
            Queue(shot);
        }
        return;
    }
    if (player_ != nullptr) return;  // the script's keys only
    HostInput input;
    if (scancode == SDL_SCANCODE_PAUSE) {
        // Its burst on the press, nothing on the release; with Ctrl held
        // the keyboard makes it Break.
        if (!down) return;
        input.kind = HostInput::Kind::Pause;
        Queue(input);
        return;
    }
    PcKey pc;
    if (!MapScancode(scancode, pc)) return;
    QueueKey(pc, down);
}

void WindowHost::QueueKey(const PcKey& pc, bool down) {
    HostInput input;
    auto held = std::find_if(heldKeys_.begin(), heldKeys_.end(), [&](const PcKey& k) { return SameKey(k, pc); });
    if (down) {
        if (held == heldKeys_.end()) heldKeys_.push_back(pc);
    } else {
        // The release of a key the program never had (pressed in another
        // window, or taken by the host) is dropped.
        if (held == heldKeys_.end()) return;
        heldKeys_.erase(held);
    }
    input.kind = down ? HostInput::Kind::KeyDown : HostInput::Kind::KeyUp;
    input.scanCode = pc.scanCode;
    input.extended = pc.extended;
    Queue(input);
}

void WindowHost::QueueControllerKeys(const std::vector<PadKeyChange>& changes) {
    for (const PadKeyChange& change : changes) QueueKey(PcKey{change.key->makeCode, change.key->extended}, change.down);
}

// The focus gone: every key held is let go, so none sticks.
void WindowHost::ReleaseHeldKeys() {
    // The controllers' keys are among the keys held: they forget them.
    std::vector<PadKeyChange> changes;
    ReleaseControllerKeys(controllers_, changes);
    while (!heldKeys_.empty()) {
        HostInput input;
        input.kind = HostInput::Kind::KeyUp;
        input.scanCode = heldKeys_.back().scanCode;
        input.extended = heldKeys_.back().extended;
        heldKeys_.pop_back();
        Queue(input);
    }
}

PicturePlace WindowHost::PlaceInWindow() const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return PlacePicture(options_.scaling, width, height);
}

void WindowHost::MovePointer(int windowX, int windowY) {
    if (window_ == nullptr) return;
    PicturePlace place = PlaceInWindow();
    bool over = windowX >= place.x && windowX < place.x + place.w && windowY >= place.y && windowY < place.y + place.h;
    if (over != pointerHidden_) {
        SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
        pointerHidden_ = over;
    }
    if (player_ != nullptr) return;  // the script moves the mouse
    int x = PicturePixelAt(windowX, place.x, place.w, PictureWidth);
    int y = PicturePixelAt(windowY, place.y, place.h, PictureHeight);
    if (x == pointerX_ && y == pointerY_) return;
    pointerX_ = x;
    pointerY_ = y;
    HostInput input;
    input.kind = HostInput::Kind::Mouse;
    input.x = static_cast<int16_t>(x);
    input.y = static_cast<int16_t>(y);
    Queue(input);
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
        // SDL keeps the window's size and place from before and gives them
        // back when it leaves full screen.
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

void WindowHost::SetTitle(const char* title) {
    title_ = title;
    ShowTitle();
}

void WindowHost::ShowTitle() {
    if (window_ == nullptr || title_.empty()) return;
    std::string title = title_;
    if (mutedByKey_) title += " (muted, F12 for sound)";
    if (paused_) title += " (paused)";
    SDL_SetWindowTitle(window_, title.c_str());
}

// ---- Pause and mute -----------------------------------------------------------------

void WindowHost::UpdateSilence() {
    bool inactive = !hasFocus_ || minimised_;
    speaker_.Silence(mutedByKey_ || (inactive && options_.muteWhenInactive));
}

void WindowHost::ToggleMute() {
    mutedByKey_ = !mutedByKey_;
    UpdateSilence();
    ShowTitle();
}

void WindowHost::ActivityChanged() {
    UpdateSilence();
    bool inactive = !hasFocus_ || minimised_;
    bool pause = inactive && options_.pauseWhenInactive;
    if (pause == paused_) return;
    paused_ = pause;
    pauseAtUs_ = nowUs_ + PauseGraceUs;
    ShowTitle();
}

void WindowHost::Redraw() {
    if (!havePicture_ || window_ == nullptr) return;
    bool whole = redraw_;
    redraw_ = false;
    if (renderer_ != nullptr) {
        DrawWithRenderer();
    } else {
        DrawToSurface(whole);
    }
}

void WindowHost::WaitWhilePaused() {
    if (!paused_) return;
    uint64_t startNs = MonotonicNs();
    while (paused_ && !interrupted && videoUp_) {
        PumpEvents();
        if (redraw_) Redraw();
        if (!paused_) break;
        if (connection_ >= 0) {
            pollfd wake{connection_, POLLIN, 0};
            timespec timeout{0, 50 * 1000 * 1000};
            ppoll(&wake, 1, &timeout, nullptr);
        } else {
            SleepNs(SleepStepUs * 1000);
        }
    }
    paused_ = false;
    ShowTitle();
    // The program goes on as if no time had passed.
    originNs_.fetch_add(MonotonicNs() - startNs, std::memory_order_relaxed);
}

void WindowHost::SetIcon() {
    std::vector<uint32_t> icon = DrawIcon();
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), IconSize, IconSize, 32, IconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

// ---- Picture ---------------------------------------------------------------------

bool WindowHost::StartVideo() {
    if (videoUp_) return true;
    WatchForLostDisplay();
    // The system libraries under SDL (X, Wayland) report their own
    // failures while SDL looks for a display; the program says in one
    // line what failed.
    QuietStderr quiet;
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoUp_ = true;
    // Without game controllers the window goes on with the keyboard.
    StartControllers(controllers_);
    return true;
}

void WindowHost::StartSize(int& width, int& height) const {
    SDL_Rect usable{0, 0, 0, 0};
    bool known =
        SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= MinWindowWidth && usable.h >= MinWindowHeight;
    if (options_.windowWidth > 0) {
        width = options_.windowWidth;
        height = options_.windowHeight;
        if (!known || (width <= usable.w && height <= usable.h)) return;
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
        WriteOwnLine("wallview: the window of " + std::to_string(options_.windowWidth) + "x" +
                     std::to_string(options_.windowHeight) + " does not fit the screen's usable area of " +
                     std::to_string(usable.w) + "x" + std::to_string(usable.h) + ": it opens " + std::to_string(width) +
                     "x" + std::to_string(height));
        return;
    }
    int asked = options_.scale > 0 ? options_.scale : StartScale;
    int scale = asked;
    if (known) {
        while (scale > 1 && (usable.w < scale * MinWindowWidth || usable.h < scale * MinWindowHeight)) --scale;
    }
    width = scale * MinWindowWidth;
    height = scale * MinWindowHeight;
    if (scale == asked || options_.scale == 0) return;
    WriteOwnLine("wallview: a window " + std::to_string(asked) +
                 " times 320 x 240 does not fit the screen's usable area of " + std::to_string(usable.w) + "x" +
                 std::to_string(usable.h) + ": it opens " + std::to_string(scale) + " times (" + std::to_string(width) +
                 "x" + std::to_string(height) + ")");
}

bool WindowHost::OpenDisplay(char* reason, uint32_t reasonSize) {
    if (window_ != nullptr) return true;
    if (!StartVideo()) {
        CopyReason(reason, reasonSize, "no display available");
        return false;
    }
    int width = 0;
    int height = 0;
    StartSize(width, height);
    // Hidden until the way of drawing is chosen: trying OpenGL may make SDL
    // recreate the window.
    title_ = player_ != nullptr ? playTitle_ : std::string(EditorTitle);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    bool drawing = false;
    if (window_ != nullptr) {
        // OpenGL's libraries complain on standard error when they find no
        // driver to their liking.
        QuietStderr quiet;
        drawing = ChooseRenderer();
    }
    if (!drawing) {
        CopyReason(reason, reasonSize, SDL_GetError());
        DestroyWindow();
        return false;
    }
    SetIcon();
    connection_ = DisplayConnection(window_);
    SDL_SetWindowMinimumSize(window_, MinWindowWidth, MinWindowHeight);
    // Keys are keys here, not text: no input method in between.
    SDL_StopTextInput();
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    if (options_.fullScreen) ToggleFullScreen();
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
    if (player_ != nullptr) player_->Present(pixels, dac);
    for (const PendingShot& shot : pendingShots_) {
        std::string error;
        if (WriteShot(shot.path, pixels, dac, error)) {
            // Playing, with the time a script's shot line takes it at.
            std::string at = player_ != nullptr ? " (at " + std::to_string(shot.dueMs) + " ms)" : "";
            WriteOwnLine("wallview: screenshot " + shot.path + at);
        } else {
            ::unlink(shot.path.c_str());
            WriteOwnLine("wallview: " + error);
        }
    }
    pendingShots_.clear();
    if (window_ == nullptr) return;
    if (havePicture_ && !redraw_ && std::memcmp(pixels, pixels_, sizeof pixels_) == 0 &&
        std::memcmp(dac, dac_, sizeof dac_) == 0) {
        return;  // the window already shows this picture
    }
    std::memcpy(pixels_, pixels, sizeof pixels_);
    std::memcpy(dac_, dac, sizeof dac_);
    havePicture_ = true;
    Redraw();
    // The sound device is looked for once the first picture is out.
    speaker_.Open();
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
    PicturePlace place = PlacePicture(options_.scaling, width, height);
    SDL_Rect rect{place.x, place.y, place.w, place.h};
    // Sharp: a whole multiple drawn without smoothing, then smoothed to the
    // 4:3 size (where the renderer can draw into a texture).
    SDL_Texture* shown = texture_;
    if (options_.scaling == Scaling::Sharp) {
        int w = std::max(1, place.w / PictureWidth) * PictureWidth;
        int h = std::max(1, place.h / PictureHeight) * PictureHeight;
        if (w != place.w || h != place.h) {
            if (prescaled_ != nullptr && (prescaledW_ != w || prescaledH_ != h)) {
                SDL_DestroyTexture(prescaled_);
                prescaled_ = nullptr;
            }
            if (prescaled_ == nullptr) {
                prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
                if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
                prescaledW_ = w;
                prescaledH_ = h;
            }
            if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
                SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                shown = prescaled_;
            }
        }
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, shown, nullptr, &rect);
    SDL_RenderPresent(renderer_);
}

void WindowHost::DrawToSurface(bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->w < 1 || surface->h < 1) return;
    if (surface->format->BytesPerPixel != 4) {
        scaler_.Forget();  // drawn over
        DrawToOddSurface(surface);
        return;
    }
    PicturePlace place = PlacePicture(options_.scaling, surface->w, surface->h);
    if (place.w > surface->w || place.h > surface->h) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    bool cleared = whole || surface != lastSurface_ || surface->w != lastSurfaceW_ || surface->h != lastSurfaceH_;
    if (cleared) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        lastSurface_ = surface;
        lastSurfaceW_ = surface->w;
        lastSurfaceH_ = surface->h;
        scaler_.Forget();
    }
    if (!scaler_.PreparedFor(place.w, place.h)) scaler_.Prepare(options_.scaling, place.w, place.h);
    uint32_t colours[DacEntries];
    PixelColours(dac_, surface->format, colours);
    auto* base = static_cast<uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(place.y) * surface->pitch +
                 static_cast<std::ptrdiff_t>(place.x) * 4;
    DrawnArea drawn = scaler_.Draw(pixels_, colours, base, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (cleared) {
        SDL_UpdateWindowSurface(window_);
    } else if (drawn.w > 0 && drawn.h > 0) {
        // Only what changed goes to the display server.
        SDL_Rect rect{place.x + drawn.x, place.y + drawn.y, drawn.w, drawn.h};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
}

// A window surface of 2 or 3 bytes a pixel (rare): the picture is turned
// into a surface of the window's own format, which SDL then scales (without
// smoothing, whatever the scaling asked for).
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
    PicturePlace place = PlacePicture(options_.scaling, surface->w, surface->h);
    SDL_Rect rect{place.x, place.y, place.w, place.h};
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_BlitScaled(staging_, nullptr, surface, &rect);
    SDL_UpdateWindowSurface(window_);
}

// ---- Speaker, console, files ------------------------------------------------------

void WindowHost::ToneOn(uint16_t frequencyHz) {
    if (player_ != nullptr) player_->ToneOn(frequencyHz, nowUs_);
    speaker_.Open();
    speaker_.Set(frequencyHz, nowUs_);
}

void WindowHost::ToneOff() {
    if (player_ != nullptr) player_->ToneOff(nowUs_);
    speaker_.Set(0, nowUs_);
}

void WindowHost::ConsoleClear() {
    if (isatty(OwnStderr())) {
        static const char clear[] = "\x1b[H\x1b[2J";
        ssize_t written = write(OwnStderr(), clear, sizeof clear - 1);
        (void)written;
    }
}

void WindowHost::ConsoleLine(const char* text) { WriteOwnLine(text); }

void WindowHost::FileFailed(const char* name, uint16_t dosCode) { failedFiles_.push_back({name, dosCode}); }

std::vector<std::string> WindowHost::ReportFailedFiles(bool walkOn) {
    std::vector<std::string> lines;
    for (const FailedFile& failed : failedFiles_) {
        lines.push_back(FileFailureLine(data_, failed.name, failed.dosCode, walkOn));
        WriteOwnLine(lines.back());
    }
    failedFiles_.clear();
    return lines;
}

void WindowHost::FrameCopy(const uint8_t* frame) {
    if (player_ != nullptr) player_->FrameCopy(frame);
    if (walkThrough_) return;
    // The walk-through's first frame: the textures have been read.
    walkThrough_ = true;
    std::vector<std::string> failed;
    for (const FailedFile& file : failedFiles_) failed.push_back(file.name);
    std::string note = FailedTexturesNote(failed);
    // A playback keeps its "playing FILE" title, and runs on without a box.
    if (player_ == nullptr) SetTitle(note.empty() ? WalkTitle : (std::string(WalkTitle) + "; " + note).c_str());
    std::vector<std::string> lines = ReportFailedFiles(true);
    if (player_ == nullptr && !lines.empty() && DialogsWanted()) ShowMessageDialog(window_, "wallview: " + note, lines);
}

void WindowHost::DisplayLost() {
    if (recorder_ == nullptr) return;
    HostInput input;
    input.kind = HostInput::Kind::Break;
    input.dueMs = nowUs_ / 1000;
    recorder_->Delivered(input);
}

void WindowHost::ProgramEnded() {
    ReportFailedFiles(false);
    // Asked for too late to see another picture: the names taken go back.
    for (const PendingShot& shot : pendingShots_) {
        ::unlink(shot.path.c_str());
        WriteOwnLine("wallview: screenshot " + shot.path + " not taken: the program ended first");
    }
    pendingShots_.clear();
}
