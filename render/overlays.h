// Line-art overlays drawn straight onto the screen: wall outlines, the
// top-down map and the centre marker.
#pragma once
#include <cstdint>

#include "world/world.h"

constexpr uint16_t TopDownColour = 23;
constexpr uint16_t OutlineColour = 15;
constexpr uint16_t MarkerColour = 14;

void DrawWallOutline(const WallRecord& wall, uint16_t fillColour, uint16_t fillPattern);
// Frame-loop steps: the top-down line of a wall, and the centre marker.
void DrawTopDownLine(const WallRecord& wall, const SceneState& scene);
// The top-down lines of count walls from walls[0] on, in that order: the
// same bytes as DrawTopDownLine wall by wall (at most MaxWalls are drawn).
void DrawTopDownLines(const WallRecord* walls, int16_t count, const SceneState& scene);
void DrawCentreMarker();
