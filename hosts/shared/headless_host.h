// A host with no window, no sound and no input of its own, on a virtual
// clock that moves only when the machine waits or polls: the base of the
// script host, and what tests, fuzz targets and benchmarks run the machine
// on. A derived host adds what it needs (input, pictures, console).
#pragma once
#include <cstdint>

#include "platform/host.h"

class HeadlessHost : public Host {
public:
    // The clock starts at 12:00:00.00 unless a derived host says otherwise.
    static constexpr uint32_t Noon = 12u * 60 * 60 * 100;

    uint64_t NowUs() override { return nowUs; }
    uint32_t StartTimeOfDay() override { return startTimeOfDay; }
    void WaitUntil(uint64_t untilUs) override {
        if (untilUs > nowUs) nowUs = untilUs;
    }
    void Idle(uint64_t) override {}
    void PollCost() override { nowUs += 10; }
    void PumpInput() override {}
    bool OpenDisplay(char*, uint32_t) override { return true; }
    void Present(const uint8_t*, const uint8_t*) override {}
    void ToneOn(uint16_t) override {}
    void ToneOff() override {}
    void ConsoleClear() override {}
    void ConsoleLine(const char*) override {}

    uint64_t nowUs = 0;
    uint32_t startTimeOfDay = Noon;
};
