// Sessions written as replay scripts: what the recording writes parses back,
// through the script host's own parser, to the inputs it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/shared/recording.h"
#include "hosts/shared/script.h"

namespace {

// The tests feed inputs to a Recording, take its text, and run that through ParseScript to see
// that the same events come out. Event builds the expected events by hand, turning milliseconds
// into the microseconds a script holds, and ExpectSameEvents compares the two lists in order.
// Other tests check the text itself: the header, the names of keys and shots, and the end of a
// session that grows too long.
ScriptEvent Event(uint64_t ms, EventKind kind) {
    ScriptEvent event;
    event.timeUs = ms * 1000;
    event.kind = kind;
    return event;
}

// Compares the events of script with expected, the file of a shot (kept by
// index in the script) with expectedFile.
void ExpectSameEvents(const Script& script, const std::vector<ScriptEvent>& expected, const std::string& expectedFile) {
    const std::vector<ScriptEvent>& got = script.events;
    // Must stop the function on failure, since the loop uses one index for both lists.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i) + " (line " + std::to_string(got[i].line) + ")");
        const ScriptEvent& a = got[i];
        const ScriptEvent& b = expected[i];
        EXPECT_EQ(a.timeUs, b.timeUs);
        EXPECT_EQ(static_cast<int>(a.kind), static_cast<int>(b.kind));
        // Fields that an event's kind doesn't use are compared too, so the parser must leave them
        // at their defaults.
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.button, b.button);
        EXPECT_EQ(a.down, b.down);
        EXPECT_EQ(a.scanCode, b.scanCode);
        EXPECT_EQ(a.extended, b.extended);
        EXPECT_EQ(a.byte, b.byte);
        if (a.kind == EventKind::Shot) {
            // Guards the lookup below: a path index out of range ends the comparison instead of
            // reading past the list.
            ASSERT_LT(a.path, script.paths.size());
            EXPECT_EQ(script.paths[a.path], expectedFile);
        }
    }
}

TEST(Recording, EveryInputParsesBackToItself) {
    RecordingStart start;
    start.version = "wallview 1.2.3";
    // Hundredths of a second since midnight: 13:05:09 is 47109 seconds, so the value is 4710907.
    start.startTimeOfDay = ((13 * 60 + 5) * 60 + 9) * 100 + 7;  // 13:05:09.07
    start.planPath = "rooms/first.plan";
    // The second wall holds the lowest and highest 16-bit values, to show that signs and range
    // survive the text.
    start.startWalls = {{120, 60, 200, 60}, {-32768, 32767, 0, -1}};
    Recording recording(start);

    std::vector<ScriptEvent> expected;
    // Each call on the recording is paired with an add, in the same order, because the events are
    // compared by position.
    auto add = [&](ScriptEvent event) { expected.push_back(event); };
    recording.MouseMove(0, 160, 100);
    {
        ScriptEvent e = Event(0, EventKind::Mouse);
        e.x = 160;
        e.y = 100;
        add(e);
    }
    recording.MouseMove(3, -32768, 32767);  // raw, unclamped
    {
        ScriptEvent e = Event(3, EventKind::Mouse);
        e.x = -32768;
        e.y = 32767;
        add(e);
    }
    for (int button = 0; button < 3; ++button) {
        for (bool down : {true, false}) {
            recording.MouseButton(40, button, down);
            ScriptEvent e = Event(40, EventKind::Button);
            e.button = button;
            e.down = down;
            add(e);
        }
    }
    // Keys plain and grey, a code two names share, and the key of a
    // 102-key keyboard beyond the 101.
    struct Key {
        uint8_t code;
        bool extended;
    } keys[] = {{0x01, false}, {0x48, true}, {0x1D, true}, {0x2A, false}, {0x56, false}, {0x39, false}};
    uint64_t ms = 100;
    for (const Key& key : keys) {
        EXPECT_TRUE(recording.KeyDown(ms, key.code, key.extended));
        ScriptEvent down = Event(ms, EventKind::KeyPress);
        down.scanCode = key.code;
        down.extended = key.extended;
        add(down);
        // Each release comes 17 ms after its press and the next press 50 ms after the last one, so
        // times only rise: 100, 117, 150, 167 and so on.
        EXPECT_TRUE(recording.KeyUp(ms + 17, key.code, key.extended));
        ScriptEvent up = down;
        up.timeUs = (ms + 17) * 1000;
        up.kind = EventKind::KeyRelease;
        add(up);
        ms += 50;
    }
    recording.PauseKey(900);
    add(Event(900, EventKind::Pause));
    recording.KeyboardByte(901, 0xE0);
    {
        ScriptEvent e = Event(901, EventKind::Byte);
        e.byte = 0xE0;
        add(e);
    }
    // Two bytes share the time 901, so their order in the script must be the order of the calls.
    recording.KeyboardByte(901, 0x05);
    {
        ScriptEvent e = Event(901, EventKind::Byte);
        e.byte = 0x05;
        add(e);
    }
    EXPECT_TRUE(recording.Shot(1000, "wallview-0001.png"));
    add(Event(1000, EventKind::Shot));
    // Time never runs backwards in a script: 999 after 1000 is written as 1000.
    recording.MouseMove(999, 1, 2);  // an earlier time is taken as the last
    {
        ScriptEvent e = Event(1000, EventKind::Mouse);
        e.x = 1;
        e.y = 2;
        add(e);
    }
    recording.UserBreak(61234);
    add(Event(61234, EventKind::Break));

    std::string text = recording.Text();
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(text, script, error)) << error << "\n" << text;
    EXPECT_EQ(script.startTimeOfDay, start.startTimeOfDay);
    EXPECT_EQ(script.startWalls, start.startWalls);
    EXPECT_TRUE(script.mousePresent);
    // The recording leaves the heap size alone, so the parser's default must remain.
    EXPECT_EQ(script.heapBytes, Script{}.heapBytes);
    ExpectSameEvents(script, expected, "wallview-0001.png");
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // first line.
    EXPECT_EQ(text.rfind("# wallview 1.2.3: a session recorded in the window\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nclock 13:05:09.07\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n# the editor started with the walls of the plan rooms/first.plan\n"), std::string::npos);
    // The last line is 15 characters long with its newline; nothing may follow the break.
    EXPECT_EQ(text.substr(text.size() - 15), "at 61234 break\n");
}

TEST(Recording, EveryNamedKeyGoesByItsName) {
    // Each code a key name stands for is written with a name that reads
    // back to that code.
    for (int extended = 0; extended < 2; ++extended) {
        // Codes stop below 80h because bit 7 marks a release.
        for (int code = 0; code < 0x80; ++code) {
            const char* name = KeyNameOf(static_cast<uint8_t>(code), extended != 0);
            if (name == nullptr) continue;
            uint8_t back = 0;
            bool backExtended = false;
            ASSERT_TRUE(LookUpKey(name, back, backExtended)) << name;
            // A key is its code together with the extended flag, so both must come back; a name
            // that led to the other key of a pair would replay the wrong one.
            EXPECT_EQ(back, code) << name;
            EXPECT_EQ(backExtended, extended != 0) << name;
        }
    }
    // A code without a name is not written at all.
    Recording recording(RecordingStart{});
    std::string before = recording.Text();
    // KeyDown returns false for a key it can't name, and the text stays as it was. Code 01h has a
    // name as a plain key but none as an extended one.
    EXPECT_FALSE(recording.KeyDown(0, 0x7E, false));
    EXPECT_FALSE(recording.KeyUp(0, 0x01, true));
    EXPECT_EQ(recording.Text(), before);
}

TEST(Recording, HeaderAndNamesCannotBreakTheScript) {
    struct Case {
        const char* what;
        // The clock cases are the two ends of the day: 0, and 24 * 360000 - 1 = 8639999
        // hundredths, the last value before midnight.
        uint32_t timeOfDay;
        const char* clock;
    } clocks[] = {
        {"midnight", 0, "00:00:00.00"},
        {"the last hundredth of a day", 24u * 360000 - 1, "23:59:59.99"},
    };
    for (const Case& c : clocks) {
        SCOPED_TRACE(c.what);
        RecordingStart start;
        start.startTimeOfDay = c.timeOfDay;
        // If the newline were kept, "nomouse" would stand on a line of its own and act as a
        // command. The mousePresent check below shows that it stays inside the comment. The "at 0
        // break" texts would likewise add events, which the empty event list rules out.
        start.version = "x\nnomouse";
        start.planPath = "a\nat 0 break\r.plan";
        start.place = "the web page\nat 0 break";
        start.note = "data files of your own:\nnomouse";
        Recording recording(start);
        // A refused shot returns false and writes nothing, so none of these names appears among
        // the parsed events.
        EXPECT_FALSE(recording.Shot(5, "two words.png"));
        EXPECT_FALSE(recording.Shot(5, "a#b.png"));
        EXPECT_FALSE(recording.Shot(5, ""));
        EXPECT_FALSE(recording.Shot(5, "line\nbreak.png"));
        // The replay refuses a shot in a folder it cannot write.
        EXPECT_FALSE(recording.Shot(5, "gone/shot.png"));
        EXPECT_FALSE(recording.Shot(5, ".."));
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(recording.Text(), script, error)) << error << "\n" << recording.Text();
        EXPECT_TRUE(script.mousePresent);
        EXPECT_TRUE(script.events.empty());
        EXPECT_NE(recording.Text().find(std::string("clock ") + c.clock + "\n"), std::string::npos);
        // The newline inside the text has become a question mark, which keeps the header comment
        // on one line.
        EXPECT_NE(recording.Text().find("recorded in the web page?at 0 break\n"), std::string::npos);
        EXPECT_NE(recording.Text().find("\n# data files of your own:?nomouse\n"), std::string::npos);
    }
}

// A session longer than a replay takes ends its recording with a break at
// the longest time; nothing after it is kept, and the script replays.
TEST(Recording, StopsAtTheLongestSessionAReplayTakes) {
    Recording recording(RecordingStart{});
    recording.MouseMove(1000, 10, 20);
    // The limit itself is still allowed: a press at exactly MaxEventMs is kept and the recording
    // isn't full yet.
    recording.KeyDown(MaxEventMs, 0x48, false);
    EXPECT_FALSE(recording.Full());
    // One millisecond past the limit, the release is dropped and a break at MaxEventMs is written
    // in its place.
    recording.KeyUp(MaxEventMs + 1, 0x48, false);
    EXPECT_TRUE(recording.Full());
    recording.MouseMove(MaxEventMs + 5000, 30, 40);
    // The script already ends with a break, so this later one must not add a second.
    recording.UserBreak(MaxEventMs + 6000);
    std::string text = recording.Text();
    // Compares everything from the first event to the end, so a line too many fails as well as a
    // missing one. The key, 48h without the extended flag, goes by the name kp8.
    EXPECT_EQ(text.substr(text.find("at 1000 ")), "at 1000 mouse 10 20\nat " + std::to_string(MaxEventMs) +
                                                      " press kp8\nat " + std::to_string(MaxEventMs) + " break\n");
    Script script;
    std::string error;
    // The break at the limit must itself be a time the parser accepts.
    EXPECT_TRUE(ParseScript(text, script, error)) << error;
}

}  // namespace
