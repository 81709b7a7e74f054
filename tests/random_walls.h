// Random walls laid round the viewer, for the tests that compare a pass
// with its plain column-by-column form: many short walls close to the
// viewer and to each other, or walls that cross the viewer's position (one
// end ahead, the other behind, passing a little to either side).
#pragma once
#include <cmath>
#include <cstdint>
#include <random>

#include "world/world.h"

enum class WallLayout { ShortWalls, CrossingTheViewer };

// Sets the world's wall count and walls 1 .. wallCount about the scene's
// viewer; the other fields of each record are cleared.
inline void LayWallsRoundTheViewer(std::mt19937& random, WallLayout layout, World& world, const SceneState& scene) {
    int16_t& wallCount = world.wallCount;
    const float playerX = scene.playerX;
    const float playerY = scene.playerY;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    wallCount = static_cast<int16_t>(layout == WallLayout::ShortWalls ? 100 + random() % 151 : 1 + random() % 40);
    for (int16_t i = 1; i <= wallCount; ++i) {
        WallRecord& wall = world.WallTable[i];
        wall = WallRecord{};
        if (layout == WallLayout::ShortWalls) {
            // Up to three units long, within twenty of the viewer.
            const float x = playerX + between(-20.0f, 20.0f);
            const float y = playerY + between(-20.0f, 20.0f);
            const float angle = between(0.0f, 6.2831853f);
            const float length = random() % 8 == 0 ? 0.0f : between(0.0f, 3.0f);
            wall.mapX1 = x;
            wall.mapY1 = y;
            wall.mapX2 = x + length * std::cos(angle);
            wall.mapY2 = y + length * std::sin(angle);
        } else {
            // Through a point at most two units from the viewer, reaching
            // out to both sides of it; some exactly through it.
            const float angle = between(0.0f, 6.2831853f);
            const float offset = random() % 4 == 0 ? 0.0f : between(-2.0f, 2.0f);
            const float x = playerX + offset * -std::sin(angle);
            const float y = playerY + offset * std::cos(angle);
            const float ahead = between(0.5f, 60.0f);
            const float behind = between(0.5f, 60.0f);
            wall.mapX1 = x + ahead * std::cos(angle);
            wall.mapY1 = y + ahead * std::sin(angle);
            wall.mapX2 = x - behind * std::cos(angle);
            wall.mapY2 = y - behind * std::sin(angle);
        }
    }
}
