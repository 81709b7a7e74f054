// SDL's game controllers to the shared controller mapping.
#include "hosts/window/controllers.h"

#include <algorithm>
#include <cstdlib>

namespace {

// On false, control is left unset, so the caller must not read it.
bool ControlOfButton(uint8_t button, PadControl& control) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: control = PadControl::A; return true;
    case SDL_CONTROLLER_BUTTON_B: control = PadControl::B; return true;
    case SDL_CONTROLLER_BUTTON_X: control = PadControl::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: control = PadControl::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: control = PadControl::Back; return true;
    case SDL_CONTROLLER_BUTTON_GUIDE: control = PadControl::Guide; return true;
    case SDL_CONTROLLER_BUTTON_START: control = PadControl::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: control = PadControl::LeftStickClick; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: control = PadControl::RightStickClick; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: control = PadControl::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: control = PadControl::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: control = PadControl::PadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: control = PadControl::PadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: control = PadControl::PadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: control = PadControl::PadRight; return true;
    default: return false;
    }
}

// Adds to changes only when SetPadControl reports a key change, so repeated axis events that alter
// nothing need no filtering by the callers.
void Set(Controllers& controllers, PadControl control, bool down, std::vector<PadKeyChange>& changes) {
    PadKeyChange change;
    if (SetPadControl(controllers.keys, control, down, change)) changes.push_back(change);
}

// An axis from -32768 to 32767 (a trigger from 0): past the threshold
// either way holds the direction that way.
void Axis(Controllers& controllers, uint8_t axis, int16_t value, std::vector<PadKeyChange>& changes) {
    // Held as an int, so negating it cannot overflow. The comparisons are strict: were
    // PadAxisThreshold 0.5, the threshold would be 16383, and a value of 16383 would not hold the
    // direction while 16384 would.
    const int threshold = static_cast<int>(PadAxisThreshold * 32767);
    bool negative = value < -threshold;
    bool positive = value > threshold;
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        // Both directions are set at each motion, so a stick thrown from one side to the other in
        // a single event also lets go of the side it left.
        Set(controllers, PadControl::StickLeft, negative, changes);
        Set(controllers, PadControl::StickRight, positive, changes);
        break;
    case SDL_CONTROLLER_AXIS_LEFTY:
        // SDL's vertical axis grows downwards, so negative is up.
        Set(controllers, PadControl::StickUp, negative, changes);
        Set(controllers, PadControl::StickDown, positive, changes);
        break;
    // A trigger rests at 0 and only goes up, so the negative side has no meaning here.
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: Set(controllers, PadControl::LeftTrigger, positive, changes); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: Set(controllers, PadControl::RightTrigger, positive, changes); break;
    // The right stick's axes end here and press nothing.
    default: break;
    }
}

}  // namespace

bool StartControllers(Controllers& controllers) {
    // SDL counts each start of a subsystem. Starting it only while up is false keeps that count at
    // one, matching the single quit in StopControllers.
    if (!controllers.up) controllers.up = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return controllers.up;
}

bool HandleControllerEvent(Controllers& controllers, const SDL_Event& event, std::vector<PadKeyChange>& changes) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // For an added event, which is a device index; for a removed event it is an instance id,
        // hence the different lookup there.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        // A controller that fails to open is left out, so the list never holds null. The event
        // still counts as handled.
        if (controller != nullptr) controllers.open.push_back(controller);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.cdevice.which);
        // The lookup gives null when no open controller has this id; null is never in the list, so
        // nothing is then closed.
        auto at = std::find(controllers.open.begin(), controllers.open.end(), controller);
        if (at != controllers.open.end()) {
            SDL_GameControllerClose(controller);
            controllers.open.erase(at);
        }
        // What the controller held is let go with it.
        if (controllers.open.empty()) ReleaseControllerKeys(controllers, changes);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        PadControl control;
        // A button outside the mapping changes nothing, yet the event is still reported as a
        // controller's.
        if (ControlOfButton(event.cbutton.button, control)) {
            Set(controllers, control, event.type == SDL_CONTROLLERBUTTONDOWN, changes);
        }
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: Axis(controllers, event.caxis.axis, event.caxis.value, changes); return true;
    default: return false;
    }
}

void ReleaseControllerKeys(Controllers& controllers, std::vector<PadKeyChange>& changes) {
    // Appends to changes, leaving what the caller has already gathered in place.
    ReleasePadControls(controllers.keys, [&](const PadKeyChange& change) { changes.push_back(change); });
}

void StopControllers(Controllers& controllers) {
    // The controllers are closed while the subsystem is still running, and the list is emptied so
    // that no closed pointer remains. A second call finds nothing to close or quit.
    for (SDL_GameController* controller : controllers.open) SDL_GameControllerClose(controller);
    controllers.open.clear();
    if (controllers.up) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    controllers.up = false;
}
