// Once a frame, after the picture is on the screen: turning with the Left and
// Right flags, walking with Up and Down unless a wall is within the probe
// distance, the six view keys read straight from port 60h, and then the
// derivation of the view angle and the forward step for the next frame.
// Every float is rounded once, where it is stored; the arithmetic on the
// right-hand side is done in double.
#include "input/motion.h"

#include <algorithm>

#include "common/numbers.h"
#include "common/scan_codes.h"
#include "platform/pc.h"
#include "world/angles.h"
#include "world/collision.h"

namespace {

constexpr int16_t TurnStep = 2;
constexpr float ProbeDistance = 10.0f;
constexpr double ZoomFactor = 1.1;
constexpr double EyeStep = 2.0;
constexpr double StepLength = 1.0;
constexpr int16_t ViewAngleBase = 90;
constexpr int16_t FullTurn = 360;

constexpr uint16_t CollisionBeepHz = 2000;
constexpr uint16_t CollisionBeepMs = 5;

// The view keys, by their make codes.
constexpr uint8_t ZoomInKey = MakeCodeOf("q");
constexpr uint8_t ZoomOutKey = MakeCodeOf("w");
constexpr uint8_t StepLeftKey = MakeCodeOf("e");
constexpr uint8_t StepRightKey = MakeCodeOf("r");
constexpr uint8_t EyeUpKey = MakeCodeOf("t");
constexpr uint8_t EyeDownKey = MakeCodeOf("y");

// Bounds that keep the zoom and the eye height finite however long a key is
// held, and the zoom off zero and the denormals, from which a division or
// multiplication by 1.1 would never bring it back. Ordinary use never meets
// them: from the start values, 672 frames (9.6 s) of Q reach the zoom's
// ceiling and 779 frames (11.1 s) of W its floor, and the eye takes 500,000
// frames (two hours) of T or Y to a bound. Every frame before a bound is the
// plain arithmetic.
constexpr float MinFocalLength = 1e-30f;
constexpr float MaxFocalLength = 1e30f;
constexpr float MinEyeHeight = -1000000.0f;
constexpr float MaxEyeHeight = 1000000.0f;

void CollisionBeep() {
    Sound(CollisionBeepHz);
    Delay(CollisionBeepMs);
    NoSound();
}

}  // namespace

bool CheckCollision(const World& world, const SceneState& scene, float probe) {
    for (int16_t i = 1; i <= world.wallCount; ++i) {
        if (WallBlocks(world.WallTable[i], scene, probe)) {
            CollisionBeep();
            return true;
        }
    }
    return false;
}

void DeriveViewFromHeading(SceneState& scene) {
    int16_t& heading = scene.heading;
    int16_t& viewAngle = scene.viewAngle;
    const AngleTables& tables = Angles();
    viewAngle = static_cast<int16_t>(ViewAngleBase - heading);
    if (viewAngle > FullTurn) viewAngle = static_cast<int16_t>(viewAngle - FullTurn);
    if (viewAngle < 0) viewAngle = static_cast<int16_t>(viewAngle + FullTurn);

    if (heading > FullTurn) heading = static_cast<int16_t>(heading - FullTurn);
    if (heading < 0) heading = static_cast<int16_t>(heading + FullTurn);

    scene.stepX = Store(StepLength * tables.CosTable[heading]);
    scene.stepY = Store(StepLength * tables.SinTable[heading]);
}

void MotionStep(SceneState& scene, const World& world, const KeyStateFlags& KeyState) {
    float& playerX = scene.playerX;
    float& playerY = scene.playerY;
    float& eyeHeight = scene.eyeHeight;
    float& focalLength = scene.focalLength;
    int16_t& heading = scene.heading;
    const float& stepX = scene.stepX;
    const float& stepY = scene.stepY;
    if (KeyState.keyLeft) heading = static_cast<int16_t>(heading + TurnStep);
    if (KeyState.keyRight) heading = static_cast<int16_t>(heading - TurnStep);

    if (KeyState.keyUp && !CheckCollision(world, scene, ProbeDistance)) {
        playerX = Store(static_cast<double>(playerX) + stepX);
        playerY = Store(static_cast<double>(playerY) + stepY);
    }
    if (KeyState.keyDown && !CheckCollision(world, scene, -ProbeDistance)) {
        playerX = Store(static_cast<double>(playerX) - stepX);
        playerY = Store(static_cast<double>(playerY) - stepY);
    }

    switch (InPortB(KeyboardDataPort)) {
    case ZoomInKey: focalLength = std::clamp(Store(ZoomFactor * focalLength), MinFocalLength, MaxFocalLength); break;
    case ZoomOutKey: focalLength = std::clamp(Store(focalLength / ZoomFactor), MinFocalLength, MaxFocalLength); break;
    case StepLeftKey:
        playerX = Store(static_cast<double>(playerX) - stepY);
        playerY = Store(static_cast<double>(playerY) + stepX);
        break;
    case StepRightKey:
        playerX = Store(static_cast<double>(playerX) + stepY);
        playerY = Store(static_cast<double>(playerY) - stepX);
        break;
    case EyeUpKey: eyeHeight = std::clamp(Store(eyeHeight + EyeStep), MinEyeHeight, MaxEyeHeight); break;
    case EyeDownKey: eyeHeight = std::clamp(Store(eyeHeight - EyeStep), MinEyeHeight, MaxEyeHeight); break;
    default: break;
    }

    DeriveViewFromHeading(scene);
}
