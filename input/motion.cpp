// Once a frame, after the picture is on the screen: turning with the Left and
// Right flags, walking with Up and Down unless a wall is within the probe
// distance, the six view keys read straight from port 60h, and then the
// derivation of the view angle and the forward step for the next frame.
// Every float is rounded once, where it is stored; the arithmetic on the
// right-hand side is done in double.
#include "input/motion.h"

#include <algorithm>

#include "common/numbers.h"
#include "input/keyboard.h"
#include "platform/pc.h"
#include "render/angles.h"
#include "render/prepare.h"
#include "world/world.h"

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
constexpr uint8_t ZoomInKey = 0x10;     // Q
constexpr uint8_t ZoomOutKey = 0x11;    // W
constexpr uint8_t StepLeftKey = 0x12;   // E
constexpr uint8_t StepRightKey = 0x13;  // R
constexpr uint8_t EyeUpKey = 0x14;      // T
constexpr uint8_t EyeDownKey = 0x15;    // Y

// Bounds that keep the zoom and the eye height finite however long a key is
// held; ordinary use never comes near them.
constexpr float MinFocalLength = 1.0f;
constexpr float MaxFocalLength = 1000000.0f;
constexpr float MinEyeHeight = -1000000.0f;
constexpr float MaxEyeHeight = 1000000.0f;

void CollisionBeep() {
    Sound(CollisionBeepHz);
    Delay(CollisionBeepMs);
    NoSound();
}

// A wall along the line of sight (constant view X) blocks when its extent in
// view Y meets the stretch from the viewer to the probe's end, ends included.
bool AlongLineOfSightBlocks(const WallRecord& wall, float probe) {
    float reach = Store(static_cast<double>(playerY) + probe);
    float wallNear = std::min(wall.viewY1, wall.viewY2);
    float wallFar = std::max(wall.viewY1, wall.viewY2);
    float probeNear = std::min(playerY, reach);
    float probeFar = std::max(playerY, reach);
    return wallNear <= probeFar && wallFar >= probeNear;
}

bool CrossingBlocks(const WallRecord& wall, float probe) {
    double slope = wall.lineSlope;
    float yHit = Store(slope * playerX + wall.lineOffset);
    float reach = Store((slope * slope + 1.0) * probe + playerY);
    return Between(yHit, playerY, reach);
}

}  // namespace

bool CheckCollision(float probe) {
    for (int16_t i = 1; i <= wallCount; ++i) {
        const WallRecord& wall = WallTable[i];
        if (!Between(playerX, wall.fullX1, wall.fullX2)) continue;
        bool blocked = wall.lineSlope == SentinelSlope ? AlongLineOfSightBlocks(wall, probe)
                                                       : CrossingBlocks(wall, probe);
        if (blocked) {
            CollisionBeep();
            return true;
        }
    }
    return false;
}

void DeriveViewFromHeading() {
    viewAngle = static_cast<int16_t>(ViewAngleBase - heading);
    if (viewAngle > FullTurn) viewAngle = static_cast<int16_t>(viewAngle - FullTurn);
    if (viewAngle < 0) viewAngle = static_cast<int16_t>(viewAngle + FullTurn);

    if (heading > FullTurn) heading = static_cast<int16_t>(heading - FullTurn);
    if (heading < 0) heading = static_cast<int16_t>(heading + FullTurn);

    stepX = Store(StepLength * CosTable[heading]);
    stepY = Store(StepLength * SinTable[heading]);
}

void MotionStep() {
    if (KeyState.keyLeft) heading = static_cast<int16_t>(heading + TurnStep);
    if (KeyState.keyRight) heading = static_cast<int16_t>(heading - TurnStep);

    if (KeyState.keyUp && !CheckCollision(ProbeDistance)) {
        playerX = Store(static_cast<double>(playerX) + stepX);
        playerY = Store(static_cast<double>(playerY) + stepY);
    }
    if (KeyState.keyDown && !CheckCollision(-ProbeDistance)) {
        playerX = Store(static_cast<double>(playerX) - stepX);
        playerY = Store(static_cast<double>(playerY) - stepY);
    }

    switch (InPortB(KeyboardDataPort)) {
    case ZoomInKey:
        focalLength = std::clamp(Store(ZoomFactor * focalLength), MinFocalLength, MaxFocalLength);
        break;
    case ZoomOutKey:
        focalLength = std::clamp(Store(focalLength / ZoomFactor), MinFocalLength, MaxFocalLength);
        break;
    case StepLeftKey:
        playerX = Store(static_cast<double>(playerX) - stepY);
        playerY = Store(static_cast<double>(playerY) + stepX);
        break;
    case StepRightKey:
        playerX = Store(static_cast<double>(playerX) + stepY);
        playerY = Store(static_cast<double>(playerY) - stepX);
        break;
    case EyeUpKey:
        eyeHeight = std::clamp(Store(eyeHeight + EyeStep), MinEyeHeight, MaxEyeHeight);
        break;
    case EyeDownKey:
        eyeHeight = std::clamp(Store(eyeHeight - EyeStep), MinEyeHeight, MaxEyeHeight);
        break;
    default:
        break;
    }

    DeriveViewFromHeading();
}
