// The keyboard state handler on the emulated keyboard: the seven flags from
// make and break codes, the type-ahead buffer kept short, the interrupt
// passed on to the handler found at installation, and vector 9 put back on
// every way out.
//
// Everything that installs the handler runs inside machine::Run, so the
// program's exit procedures run when the test program ends, as they do for
// the real program.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/keyboard.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/test_host.h"

namespace {

TestHost* currentHost = nullptr;

// The keyboard state of the program under test: the entries below run as
// plain functions inside machine::Run.
KeyboardState keyboard;
KeyStateFlags& KeyState = keyboard.KeyState;
void ClearKeyState() { keyboard = KeyboardState{}; }
void InstallKeyboardHandler() { ::InstallKeyboardHandler(keyboard); }
void RestoreKeyboardHandler() { ::RestoreKeyboardHandler(keyboard); }

// The flags as seven digits in table order: Left Right Up Down Ctrl Alt Space.
std::string Flags() {
    const volatile uint8_t* f[] = {&KeyState.keyLeft, &KeyState.keyRight, &KeyState.keyUp,   &KeyState.keyDown,
                                   &KeyState.keyCtrl, &KeyState.keyAlt,   &KeyState.keySpace};
    std::string s;
    for (const volatile uint8_t* flag : f) s += static_cast<char>('0' + *flag);
    return s;
}

// A handler put at vector 9 before installation: it sees every byte after
// KeyboardHandler has dealt with it, notes the flags, and goes on to the
// system's handler.
struct Seen {
    uint8_t byte;
    std::string flags;
};
std::vector<Seen> seen;
void RecordingHandler() {
    seen.push_back({machine::Port60(), Flags()});
    SystemKeyboardHandler();
}

// Lets virtual time pass with a poll every millisecond, so the keyboard's
// own repeat is delivered.
void WaitMs(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
        currentHost->nowUs += 1000;
        machine::Poll();
    }
}

void Press(uint8_t code, bool extended = false) {
    machine::KeyDown(code, extended);
    machine::Poll();
}

void Release(uint8_t code, bool extended = false) {
    machine::KeyUp(code, extended);
    machine::Poll();
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        AttachTestMachine(host);
        currentHost = &host;
        ClearKeyState();
        seen.clear();
    }
    TestHost host;
};

enum class Act { Press, Release, Wait };
struct Step {
    Act act;
    uint8_t code;  // scan code, or milliseconds for Wait
    bool extended;
    const char* flags;  // after the step
};
struct FlagCase {
    const char* name;
    std::vector<Step> steps;
};

const FlagCase* currentCase = nullptr;

void RunFlagCase() {
    InstallKeyboardHandler();
    for (const Step& step : currentCase->steps) {
        switch (step.act) {
        case Act::Press: Press(step.code, step.extended); break;
        case Act::Release: Release(step.code, step.extended); break;
        case Act::Wait: WaitMs(step.code * 10u); break;
        }
        EXPECT_EQ(Flags(), step.flags) << "after step " << (&step - currentCase->steps.data());
    }
}

TEST_F(KeyboardTest, FlagsFollowMakeAndBreakCodes) {
    const std::vector<FlagCase> cases = {
        {"each flag set and cleared",
         {{Act::Press, 0x4B, true, "1000000"},
          {Act::Release, 0x4B, true, "0000000"},
          {Act::Press, 0x4D, true, "0100000"},
          {Act::Release, 0x4D, true, "0000000"},
          {Act::Press, 0x48, true, "0010000"},
          {Act::Release, 0x48, true, "0000000"},
          {Act::Press, 0x50, true, "0001000"},
          {Act::Release, 0x50, true, "0000000"},
          {Act::Press, 0x1D, false, "0000100"},
          {Act::Release, 0x1D, false, "0000000"},
          {Act::Press, 0x38, false, "0000010"},
          {Act::Release, 0x38, false, "0000000"},
          {Act::Press, 0x39, false, "0000001"},
          {Act::Release, 0x39, false, "0000000"}}},
        {"keypad arrows drive the same flags as the grey ones",
         {{Act::Press, 0x48, false, "0010000"}, {Act::Release, 0x48, true, "0000000"}}},
        // Up held, Left tapped: the keyboard now repeats Left only (60 =
        // 600 ms, past the repeat delay), and keyUp stays set throughout.
        {"Up held and Left tapped",
         {{Act::Press, 0x48, true, "0010000"},
          {Act::Wait, 60, false, "0010000"},
          {Act::Press, 0x4B, true, "1010000"},
          {Act::Wait, 60, false, "1010000"},
          {Act::Release, 0x4B, true, "0010000"},
          {Act::Wait, 10, false, "0010000"},
          {Act::Release, 0x48, true, "0000000"}}},
        {"right Ctrl released while left Ctrl is held",
         {{Act::Press, 0x1D, false, "0000100"},
          {Act::Press, 0x1D, true, "0000100"},
          {Act::Release, 0x1D, true, "0000000"},
          {Act::Wait, 60, false, "0000000"}}},
        {"right Alt and left Alt share a flag",
         {{Act::Press, 0x38, true, "0000010"}, {Act::Release, 0x38, false, "0000000"}}},
        {"unwatched keys change nothing",
         {{Act::Press, 0x39, false, "0000001"},
          {Act::Press, 0x1E, false, "0000001"},
          {Act::Release, 0x1E, false, "0000001"},
          {Act::Press, 0x01, false, "0000001"},
          {Act::Release, 0x01, false, "0000001"},
          {Act::Press, 0x10, false, "0000001"},
          {Act::Release, 0x39, false, "0000000"}}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTestMachine(host);
        ClearKeyState();
        currentCase = &c;
        EXPECT_EQ(machine::Run(RunFlagCase), 0);
    }
}

void PauseBurstEntry() {
    SetIntVec(KeyboardInterrupt, RecordingHandler);
    InstallKeyboardHandler();
    machine::PauseKey();
    machine::Poll();
}

TEST_F(KeyboardTest, PauseBurstSetsAndClearsCtrl) {
    ASSERT_EQ(machine::Run(PauseBurstEntry), 0);
    const uint8_t bytes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    const char* ctrl = "011100";
    ASSERT_EQ(seen.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].byte, bytes[i]);
        EXPECT_EQ(seen[i].flags, std::string("0000") + ctrl[i] + "00");
    }
}

// Unwatched keys typed with the handler installed: every byte still reaches
// the previous handler, which stores the keys, but the handler takes one
// waiting key per interrupt, so the buffer never fills.
void TypingEntry() {
    SetIntVec(KeyboardInterrupt, RecordingHandler);
    InstallKeyboardHandler();
    EXPECT_EQ(keyboard.savedKeyboardVector, RecordingHandler);
    for (uint8_t code = 0x10; code < 0x10 + 30; ++code) {
        if (code == 0x1D) continue;  // Ctrl is watched
        Press(code);
        Release(code);
    }
    EXPECT_EQ(Flags(), "0000000");
    EXPECT_EQ(machine::TypeAheadCount(), 0u);
    EXPECT_EQ(seen.size(), 58u);  // every make and break code was passed on
    // A key held down is in the buffer: it got there through the saved vector.
    Press(0x1E);
    EXPECT_EQ(machine::TypeAheadCount(), 1u);
    Release(0x1E);
}

TEST_F(KeyboardTest, UnwatchedKeysReachThePreviousHandlerButDoNotPileUp) { EXPECT_EQ(machine::Run(TypingEntry), 0); }

void RestoreEntry() {
    InstallKeyboardHandler();
    EXPECT_EQ(machine::CurrentKeyboardVector(), KeyboardHandler);
    RestoreKeyboardHandler();
    EXPECT_EQ(machine::CurrentKeyboardVector(), SystemKeyboardHandler);
    RestoreKeyboardHandler();  // a second time changes nothing
    EXPECT_EQ(machine::CurrentKeyboardVector(), SystemKeyboardHandler);
    // The system's handling alone: flags stay, keys fill the buffer to 16.
    Press(0x48, true);
    for (uint8_t code = 0x10; code < 0x10 + 20; ++code) {
        if (code == 0x1D) continue;
        Press(code);
        Release(code);
    }
    EXPECT_EQ(Flags(), "0000000");
    EXPECT_EQ(machine::TypeAheadCount(), 16u);
}

TEST_F(KeyboardTest, RestorePutsTheSystemHandlerBack) {
    EXPECT_EQ(machine::Run(RestoreEntry), 0);
    // Never installed: restoring leaves the vector alone.
    AttachTestMachine(host);
    RestoreKeyboardHandler();
    EXPECT_EQ(machine::CurrentKeyboardVector(), SystemKeyboardHandler);
}

void InstallThenHalt() {
    InstallKeyboardHandler();
    Halt(7);
}
void InstallThenRunError() {
    InstallKeyboardHandler();
    RunError(203);
}
void InstallThenUserBreak() {
    InstallKeyboardHandler();
    machine::UserBreak();
    machine::Poll();
}
void InstallThenReturn() { InstallKeyboardHandler(); }
void InstallRestoreInstallThenHalt() {
    InstallKeyboardHandler();
    RestoreKeyboardHandler();
    InstallKeyboardHandler();
    Halt(0);
}

TEST_F(KeyboardTest, EveryWayOutPutsTheVectorBack) {
    struct Case {
        const char* name;
        void (*entry)();
        int exitCode;
    } cases[] = {
        {"Halt", InstallThenHalt, 7},
        {"error stop", InstallThenRunError, 203},
        {"user break", InstallThenUserBreak, 255},
        {"end of the program", InstallThenReturn, 0},
        {"installed a second time", InstallRestoreInstallThenHalt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttachTestMachine(host);
        EXPECT_EQ(machine::Run(c.entry), c.exitCode);
        EXPECT_EQ(machine::CurrentKeyboardVector(), SystemKeyboardHandler);
    }
}

}  // namespace
