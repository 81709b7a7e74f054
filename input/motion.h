// Turning, walking with the collision test, and the view keys.
#pragma once
#include <cstdint>

#include "input/keyboard.h"
#include "world/world.h"

// Steps 1 to 8 of the per-frame motion.
void MotionStep(SceneState& scene, const World& world, const KeyStateFlags& KeyState);
// Steps 6 to 8: viewAngle, heading wrap, stepX and stepY from heading.
void DeriveViewFromHeading(SceneState& scene);
// True, after the collision beep, when a prepared wall blocks the probe.
bool CheckCollision(const World& world, const SceneState& scene, float probe);
