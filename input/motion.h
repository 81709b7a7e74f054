// Turning, walking with the collision test, and the view keys.
#pragma once
#include <cstdint>

// Steps 1 to 8 of the per-frame motion.
void MotionStep();
// Steps 6 to 8: viewAngle, heading wrap, stepX and stepY from heading.
void DeriveViewFromHeading();
bool CheckCollision(float probe);
