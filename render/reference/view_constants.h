// The constants the renderer's stages share, each named once: the screen
// columns as the renderer numbers them, the nudge that keeps depth
// denominators away from zero, and the fixed point of the vertical texture
// coordinate.
#pragma once
#include <cstdint>

// Relative screen columns: -160 at the left edge, 159 at the right; column
// c is screen column c + 160.
constexpr int32_t LeftColumn = -160;
constexpr int32_t RightColumn = 159;

// Added to every depth denominator: focal - c * slope + DepthNudge, and
// c + DepthNudge for a wall of constant X.
constexpr double DepthNudge = 0.001;

// The vertical texture coordinate and its step: 16-bit fixed point with
// this many fraction bits; the texture row is the coordinate shifted right
// by them.
constexpr int32_t TextureFractionBits = 9;
