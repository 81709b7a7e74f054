// The tone log of the headless hosts: the last 4096 tones, oldest first,
// and a count of those before them.
#include <gtest/gtest.h>

#include "hosts/shared/tone_log.h"

namespace {

TEST(ToneLog, KeepsTheLastTonesInOrderAndCountsTheRest) {
    ToneLog log;
    uint64_t now = 0;
    for (uint32_t i = 0; i < 10000; ++i) {
        log.On(static_cast<uint16_t>(100 + i % 7), now);
        now += i * 1000;
        log.Off(now);
        log.Off(now + 5000);  // off again, as at the program's end: nothing more
    }
    ASSERT_EQ(log.Count(), ToneLog::Capacity);
    EXPECT_EQ(log.Dropped(), 10000u - ToneLog::Capacity);
    for (uint32_t k = 0; k < log.Count(); ++k) {
        uint32_t i = 10000 - ToneLog::Capacity + k;
        ASSERT_EQ(log[k].lengthMs, i) << k;
        ASSERT_EQ(log[k].frequencyHz, 100 + i % 7) << k;
    }

    // A new frequency ends the tone before it; lengths round to the
    // nearest millisecond.
    ToneLog change;
    change.On(3000, 0);
    change.On(2000, 2500);
    change.Off(7499);
    ASSERT_EQ(change.Count(), 2u);
    EXPECT_EQ(change[0].frequencyHz, 3000);
    EXPECT_EQ(change[0].lengthMs, 3u);
    EXPECT_EQ(change[1].frequencyHz, 2000);
    EXPECT_EQ(change[1].lengthMs, 5u);
}

}  // namespace
