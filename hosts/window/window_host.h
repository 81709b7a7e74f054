// The program in an SDL window: the picture, the keyboard and mouse, the
// speaker, the clock and the terminal it was started from.
#pragma once
#include <SDL.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "hosts/window/quiet_stderr.h"
#include "hosts/window/speaker_audio.h"
#include "platform/host.h"

class WindowHost : public Host {
public:
    WindowHost();
    ~WindowHost() override;

    uint64_t NowUs() override;
    uint32_t StartTimeOfDay() override { return startTimeOfDay_; }
    void WaitUntil(uint64_t untilUs) override;
    void Idle(uint64_t untilUs) override;
    void PollCost() override {}
    void PumpInput() override;

    bool OpenDisplay(char* reason, uint32_t reasonSize) override;
    void Present(const uint8_t* pixels, const uint8_t* dac) override;

    void ToneOn(uint16_t frequencyHz) override;
    void ToneOff() override;

    void ConsoleClear() override;
    void ConsoleLine(const char* text) override;

    // Set from the SIGINT handler; turned into a user break at the next poll.
    static volatile std::sig_atomic_t interrupted;

private:
    void HandleEvent(const SDL_Event& event);
    void HandleKey(const SDL_KeyboardEvent& key, bool down);
    void MovePointer(int windowX, int windowY);
    void ToggleFullScreen();
    bool ChooseRenderer();
    bool CreateTexture();
    void DrawWithRenderer();
    void DrawToSurface(bool whole);
    void DrawToOddSurface(SDL_Surface* surface);
    // The window with its renderer and texture, if any.
    void DestroyWindow();
    void Shutdown();

    uint64_t startNs_ = 0;
    uint32_t startTimeOfDay_ = 0;

    bool videoUp_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Drawing into the window surface (when there is no renderer).
    std::vector<uint16_t> sourceColumn_;
    SDL_Surface* lastSurface_ = nullptr;
    int lastSurfaceW_ = 0;
    int lastSurfaceH_ = 0;
    SDL_Surface* staging_ = nullptr;
    uint64_t lastPumpNs_ = 0;
    uint64_t holdUntilNs_ = 0;

    // The picture last presented, kept to redraw after an exposure or a
    // resize and to skip presents that change nothing.
    uint8_t pixels_[320 * 200] = {};
    uint8_t dac_[768] = {};
    bool havePicture_ = false;
    bool redraw_ = true;

    // Full screen made by the host itself, where no window manager offers
    // it: the window covers the display, and goes back to this place.
    bool coverScreen_ = false;
    SDL_Rect windowedPlace_{};

    bool pointerHidden_ = false;
    int pointerX_ = -1;
    int pointerY_ = -1;

    SpeakerAudio speaker_;
};
