// The program in an SDL window: the picture, the keyboard and mouse, the
// speaker, the clock and the terminal it was started from.
#pragma once
#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/script/script_driver.h"
#include "hosts/shared/options.h"
#include "hosts/window/controllers.h"
#include "hosts/window/data_folder.h"
#include "hosts/window/input_recorder.h"
#include "hosts/window/keymap.h"
#include "hosts/window/parts/input_queue.h"
#include "hosts/window/parts/picture_scaler.h"
#include "hosts/window/parts/window_options.h"
#include "hosts/window/speaker_audio.h"
#include "platform/host.h"

class WindowHost : public Host {
public:
    WindowHost(const WindowOptions& options, const DataFolder& data);
    ~WindowHost() override;

    // The program's clock: the script host's virtual clock, paced to real
    // time (see window_host.cpp).
    uint64_t NowUs() override { return nowUs_; }
    uint32_t StartTimeOfDay() override { return startTimeOfDay_; }
    void WaitUntil(uint64_t untilUs) override;
    void Idle(uint64_t untilUs) override;
    void PollCost() override { nowUs_ += 10; }
    void PumpInput() override;

    bool OpenDisplay(char* reason, uint32_t reasonSize) override;
    void Present(const uint8_t* pixels, const uint8_t* dac) override;

    void ToneOn(uint16_t frequencyHz) override;
    void ToneOff() override;

    void ConsoleClear() override;
    void ConsoleLine(const char* text) override;

    void FileFailed(const char* name, uint16_t dosCode) override;
    void FrameCopy(const uint8_t* frame) override;

    // Told every input as the program receives it (nullptr: no one).
    void SetRecorder(InputRecorder* recorder);
    // Plays a replay script: its input in place of the person's keys and
    // mouse (the host's own keys still work, and closing the window is
    // still a user break), its clock start, its shots and dumps; title
    // names it.
    void Play(ScriptDriver* driver, uint32_t startTimeOfDay, const std::string& title);
    // Where PrintScreen's pictures go ("" for the current folder).
    void SetShotFolder(const std::string& folder) { shotFolder_ = folder; }
    // The program has ended: names the data files that failed and were not
    // named yet, and gives back the screenshot names still waiting for a
    // picture.
    void ProgramEnded();
    // The display is gone and the process about to end: the recorder is
    // told of a user break at the program time reached, which is where a
    // replay of the recording ends.
    void DisplayLost();
    // Closes the sound device, the window and SDL, waiting for the sound
    // library at most a fraction of a second. False when the sound device
    // had to be left as it was: the process must then end at once (_exit),
    // since SDL cannot be shut down around it.
    bool Shutdown();

    // Set from the SIGINT handler; turned into a user break at the next poll.
    static volatile std::sig_atomic_t interrupted;

private:
    uint64_t RealUs() const;
    // Sleeps until real time reaches programUs, looking at the window's
    // events meanwhile; with stopForInput, returns when input has arrived.
    void SleepUntil(uint64_t programUs, bool stopForInput);
    // The program time input seen now is taken to be seen at.
    uint64_t SeenUs() const;
    void PumpEvents();
    void Queue(HostInput input);
    void Deliver(const HostInput& input);

    void HandleEvent(const SDL_Event& event);
    void HandleWindowEvent(uint8_t what);
    void HandleKey(const SDL_KeyboardEvent& key, bool down);
    // A key goes down or up for the program (the keyboard's or a
    // controller's); the release of a key it does not hold is dropped.
    void QueueKey(const PcKey& pc, bool down);
    void QueueControllerKeys(const std::vector<PadKeyChange>& changes);
    void ReleaseHeldKeys();
    void MovePointer(int windowX, int windowY);
    PicturePlace PlaceInWindow() const;
    // SDL's video, once: false when there is no display.
    bool StartVideo();
    // The window's first size: as asked, or the largest that fits the
    // screen's usable area (saying so), or the default scale that fits.
    void StartSize(int& width, int& height) const;
    void ToggleFullScreen();
    void SetTitle(const char* title);
    // The title again, with what the host adds ("muted", "paused").
    void ShowTitle();
    // The window became active or inactive (focus, minimised): pauses and
    // mutes as the options say.
    void ActivityChanged();
    void ToggleMute();
    // Silent when muted by the key, or inactive with mute-when-inactive.
    void UpdateSilence();
    // While paused: looks at the window's events and redraws it, the
    // program's clock standing still, until the pause ends (the window
    // active again, closed, or Ctrl+C). Real time paused is taken out of
    // the program's clock.
    void WaitWhilePaused();
    // The picture last presented, drawn into the window again.
    void Redraw();
    void SetIcon();
    bool ChooseRenderer();
    bool CreateTexture();
    void DrawWithRenderer();
    void DrawToSurface(bool whole);
    void DrawToOddSurface(SDL_Surface* surface);
    // Names them on standard error; gives back the lines.
    std::vector<std::string> ReportFailedFiles(bool walkOn);
    // The window with its renderer and textures, if any.
    void DestroyWindow();

    WindowOptions options_;
    DataFolder data_;

    // Clock. Program time 0 is originNs_ on the monotonic clock (moved on
    // when the program falls far behind real time, so it is not rushed to
    // catch up); the program's own time moves only as the script host's.
    uint64_t nowUs_ = 0;
    std::atomic<uint64_t> originNs_{0};
    std::atomic<uint64_t> reachedUs_{0};  // for the sound: the program got this far
    uint32_t startTimeOfDay_ = 0;
    bool waiting_ = false;  // in WaitUntil, from waitFromUs_ to waitToUs_
    uint64_t waitFromUs_ = 0;
    uint64_t waitToUs_ = 0;
    uint64_t lastPumpNs_ = 0;

    // Input.
    InputQueue input_;
    InputRecorder* recorder_ = nullptr;
    ScriptDriver* player_ = nullptr;  // playing a script
    std::string playTitle_;
    std::vector<PcKey> heldKeys_;  // delivered down and not yet up
    Controllers controllers_;
    int pointerX_ = -1;  // as last queued
    int pointerY_ = -1;

    // Window.
    bool videoUp_ = false;
    bool shutDown_ = false;
    bool shutDownClean_ = true;
    SDL_Window* window_ = nullptr;
    int connection_ = -1;  // to the X server, to sleep on
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* prescaled_ = nullptr;  // sharp scaling with a renderer
    int prescaledW_ = 0;
    int prescaledH_ = 0;
    bool walkThrough_ = false;
    std::string title_;  // the program's part of the title ("" before the window has one)

    // Activity: the window is active while it has the focus (as far as
    // the host was told) and is not minimised.
    bool hasFocus_ = true;
    bool minimised_ = false;
    bool paused_ = false;     // inactive with pause-when-inactive: paused, or about to be
    uint64_t pauseAtUs_ = 0;  // the program time the pause begins at
    bool mutedByKey_ = false;
    // Drawing into the window surface (when there is no renderer).
    PictureScaler scaler_;
    SDL_Surface* lastSurface_ = nullptr;
    int lastSurfaceW_ = 0;
    int lastSurfaceH_ = 0;
    SDL_Surface* staging_ = nullptr;

    // The picture last presented, kept to redraw after an exposure or a
    // resize and to skip presents that change nothing.
    uint8_t pixels_[PictureWidth * PictureHeight] = {};
    uint8_t dac_[768] = {};
    bool havePicture_ = false;
    bool redraw_ = true;

    // Full screen made by the host itself, where no window manager offers
    // it: the window covers the display, and goes back to this place.
    bool coverScreen_ = false;
    SDL_Rect windowedPlace_{};
    bool pointerHidden_ = false;

    // Screenshots asked for, each a file name taken and waiting for the
    // next picture presented.
    std::string shotFolder_;
    struct PendingShot {
        std::string path;
        uint64_t dueMs = 0;  // when asked for, on the program's clock
    };
    std::vector<PendingShot> pendingShots_;

    // Data files that failed, not yet named on standard error.
    struct FailedFile {
        std::string name;
        uint16_t dosCode = 0;
    };
    std::vector<FailedFile> failedFiles_;

    SpeakerAudio speaker_;
};
