// The time of day: hours, minutes, seconds and hundredths, from the host's
// clock and the time of day at which the machine started.
#include "platform/pc/machine_state.h"

using namespace machine::detail;

void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& sec100) {
    constexpr uint64_t HundredthsPerDay = 24ull * 60 * 60 * 100;
    uint64_t t = (host->StartTimeOfDay() + host->NowUs() / 10000) % HundredthsPerDay;
    sec100 = static_cast<uint16_t>(t % 100);
    t /= 100;
    second = static_cast<uint16_t>(t % 60);
    t /= 60;
    minute = static_cast<uint16_t>(t % 60);
    hour = static_cast<uint16_t>(t / 60);
}
