// The replay script's lines at the edges of what is accepted.
#include <gtest/gtest.h>

#include "hosts/shared/script.h"

namespace {

TEST(ScriptParse, EdgesThatAreAccepted) {
    struct Case {
        const char* why;
        const char* text;
        // Only the at lines count: clock and atexit add no event, so a dump followed by an atexit
        // gives 1.
        std::size_t events;
    } cases[] = {
        {"the last time of 24 hours", "at 86400000 break\n", 1},
        {"one and two hex digits", "at 0 byte 0xF\nat 0 byte 0XfF\n", 2},
        {"the last clock time", "clock 23:59:59.99\n", 0},
        {"a dump and an exit record of other names", "at 0 dump x\natexit y\n", 1},
        {"one dump name twice", "at 0 dump x\nat 5 dump x\n", 2},
        {"lines ended by CR LF", "at 0 mouse 1 2\r\nat 1 break\r\n", 2},
        {"no line end at the end", "at 0 break", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, script, error)) << error;
        EXPECT_EQ(script.events.size(), c.events);
    }
    Script script;
    std::string error;
    // The loop compares only counts; this script checks the values read at the same edges.
    ASSERT_TRUE(ParseScript("clock 23:59:59.99\nat 86400000 byte 0XfF\n", script, error)) << error;
    // In hundredths of a second: (23 * 3600 + 59 * 60 + 59) * 100 + 99 = 8639999.
    EXPECT_EQ(script.startTimeOfDay, 8639999u);
    // Milliseconds in the script, microseconds in the event: 86400000 * 1000 needs more than 32
    // bits.
    EXPECT_EQ(script.events[0].timeUs, 86400000000u);
    EXPECT_EQ(script.events[0].byte, 0xFF);
}

}  // namespace
