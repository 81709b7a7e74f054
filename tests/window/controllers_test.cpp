// The window's game controllers, driven through SDL's virtual joystick: a
// controller plugged in is opened, and its buttons, pad, stick and triggers
// press and let go the keys of the shared mapping.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hosts/window/controllers.h"

namespace {

using Keys = std::vector<std::string>;

// Named(true, "Space") gives "+Space" and Named(false, "Space") gives "-Space", the form the tests
// compare key histories in.
std::string Named(bool down, std::string_view code) {
    std::string name(down ? "+" : "-");
    name.append(code);
    return name;
}

// Each test gets a fresh virtual device. Button and Axis change its state and pump at once, so the
// resulting key changes are in keys when they return.
class VirtualController : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before SDL starts, since SDL reads this hint when it initialises its events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_TRUE(StartControllers(controllers)) << SDL_GetError();
        // With a full set of axes and buttons, SDL's controller enum values serve directly as
        // indices in the setters below. There are no hats, so the pad arrives as four buttons.
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index));
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        // The controller is opened by handling the event of its arrival, so the size check below
        // holds only after a pump.
        Pump();
        ASSERT_EQ(controllers.open.size(), 1u);
        keys.clear();
    }
    // Runs even when an assertion in SetUp failed, hence the null check.
    void TearDown() override {
        if (joystick != nullptr) {
            int index = 0;
            // Detaching takes a device index, while the open handle knows only its instance id.
            // The search must come before the close, as it reads the id from the handle.
            for (; index < SDL_NumJoysticks(); ++index) {
                if (SDL_JoystickGetDeviceInstanceID(index) == SDL_JoystickInstanceID(joystick)) break;
            }
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(index);
        }
        StopControllers(controllers);
        SDL_Quit();
    }

    // Runs SDL's events through the controllers; the keys they changed, as
    // "+Code" and "-Code" by DOM code.
    void Pump() {
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        SDL_PumpEvents();
        SDL_Event event;
        std::vector<PadKeyChange> changes;
        while (SDL_PollEvent(&event) != 0) HandleControllerEvent(controllers, event, changes);
        for (const PadKeyChange& change : changes) keys.push_back(Named(change.down, change.key->domCode));
    }
    // Pumping after each change keeps a press and its release apart; set back to back without an
    // update, they would leave no change to see.
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
        Pump();
    }
    void Axis(SDL_GameControllerAxis axis, int16_t value) {
        SDL_JoystickSetVirtualAxis(joystick, axis, value);
        Pump();
    }

    Controllers controllers;
    SDL_Joystick* joystick = nullptr;
    // Grows over successive pumps until a test clears it, so one comparison can cover a whole
    // sequence in order.
    std::vector<std::string> keys;
};

TEST_F(VirtualController, ButtonsHoldTheirKeysAsTheTableSays) {
    struct Case {
        SDL_GameControllerButton button;
        const char* key;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, "Space"},
        {SDL_CONTROLLER_BUTTON_B, "ControlLeft"},
        {SDL_CONTROLLER_BUTTON_X, "KeyQ"},
        {SDL_CONTROLLER_BUTTON_Y, "KeyW"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "KeyE"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "KeyR"},
        {SDL_CONTROLLER_BUTTON_BACK, "AltLeft"},
        {SDL_CONTROLLER_BUTTON_START, "Escape"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "ArrowUp"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "ArrowDown"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "ArrowLeft"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "ArrowRight"},
    };
    for (const Case& c : cases) {
        keys.clear();
        Button(c.button, true);
        Button(c.button, false);
        // Exact equality also fails on an additional key or a repeated press.
        EXPECT_EQ(keys, (Keys{Named(true, c.key), Named(false, c.key)})) << c.key;
    }
    keys.clear();
    Button(SDL_CONTROLLER_BUTTON_GUIDE, true);
    Button(SDL_CONTROLLER_BUTTON_GUIDE, false);
    EXPECT_TRUE(keys.empty()) << "the guide button holds no key";
}

TEST_F(VirtualController, StickAndTriggersHoldPastHalfTheirTravel) {
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -10000);  // within the dead half
    EXPECT_TRUE(keys.empty());
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    // Straight from one side to the other, with no stop at the centre: the left key must be let go
    // before the right one is pressed.
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    EXPECT_EQ(keys, (Keys{"+ArrowLeft", "-ArrowLeft", "+ArrowRight", "-ArrowRight", "+ArrowUp", "-ArrowUp", "+KeyT",
                          "-KeyT", "+KeyY", "-KeyY"}));
}

TEST_F(VirtualController, PadAndStickTogetherLetGoWithTheLast) {
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    // One entry shows both that the stick did not press the held key again and that releasing the
    // pad did not let it go.
    EXPECT_EQ(keys, (Keys{"+ArrowUp"}));
    Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    EXPECT_EQ(keys, (Keys{"+ArrowUp", "-ArrowUp"}));
}

TEST_F(VirtualController, AControllerUnpluggedLetsGoOfItsKeys) {
    Button(SDL_CONTROLLER_BUTTON_A, true);
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickClose(joystick);
    // Tells TearDown that the device is already gone.
    joystick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    Pump();
    EXPECT_TRUE(controllers.open.empty());
    // (SDL may let go of the controls itself before the controller goes.)
    ASSERT_EQ(keys.size(), 4u);
    // Only the two releases are sorted, as their order may vary; the presses must stay in the
    // order made. "-ArrowRight" sorts before "-Space". The size check above keeps begin() + 2
    // within the list.
    std::sort(keys.begin() + 2, keys.end());
    EXPECT_EQ(keys, (Keys{"+Space", "+ArrowRight", "-ArrowRight", "-Space"}));
}

}  // namespace
