// A headless host for unit tests: a virtual clock that only moves when the
// machine waits or polls, input queued by the test, console lines kept.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

class TestHost : public Host {
public:
    uint64_t nowUs = 0;
    uint32_t startTimeOfDay = 12 * 360000;  // 12:00:00.00
    bool displayAvailable = true;
    std::vector<std::string> console;
    uint32_t presents = 0;
    std::vector<uint8_t> lastPresented;
    // Called from PumpInput with the clock: push input into the machine here.
    std::function<void(uint64_t)> onPump;

    uint64_t NowUs() override { return nowUs; }
    uint32_t StartTimeOfDay() override { return startTimeOfDay; }
    void WaitUntil(uint64_t untilUs) override {
        if (untilUs > nowUs) nowUs = untilUs;
    }
    void Idle(uint64_t) override {}
    void PollCost() override { nowUs += 10; }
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
    void ToneOn(uint16_t) override {}
    void ToneOff() override {}
    void ConsoleClear() override {}
    void ConsoleLine(const char* text) override { console.emplace_back(text); }
};

// Attaches a fresh machine with the host and default options.
inline void AttachTestMachine(TestHost& host, machine::Options options = {}) {
    machine::Attach(&host, options);
}
