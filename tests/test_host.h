// A headless host for unit tests: input pushed by the test at each poll,
// console lines, presented pictures and tones kept.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hosts/shared/headless_host.h"
#include "hosts/shared/tone_log.h"
#include "platform/graphics_library.h"
#include "platform/machine.h"

class TestHost : public HeadlessHost {
public:
    bool displayAvailable = true;
    std::vector<std::string> console;
    uint32_t presents = 0;
    std::vector<uint8_t> lastPresented;
    ToneLog tones;
    // Called from PumpInput with the clock: push input into the machine here.
    std::function<void(uint64_t)> onPump;

    void ToneOn(uint16_t frequencyHz) override { tones.On(frequencyHz, nowUs); }
    void ToneOff() override { tones.Off(nowUs); }

    void PumpInput() override {
        if (onPump) onPump(nowUs);
    }
    bool OpenDisplay(char* reason, uint32_t reasonSize) override {
        if (!displayAvailable && reasonSize > 0) {
            std::snprintf(reason, reasonSize, "no display");
        }
        return displayAvailable;
    }
    void Present(const uint8_t* pixels, const uint8_t*) override {
        ++presents;
        lastPresented.assign(pixels, pixels + 64000);
    }
    void ConsoleLine(const char* text) override { console.emplace_back(text); }
};

// Attaches a fresh machine with the host and default options, under a fresh
// graphics library.
inline void AttachTestMachine(TestHost& host, machine::Options options = {}) {
    host.tones = ToneLog{};
    machine::Attach(&host, options);
    ResetGraphicsLibrary();
}
