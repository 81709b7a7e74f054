// The frame benchmark's scenes, shared by wallview-bench and the web page's
// bench.
#include "bench/frame_scenes.h"

#include <algorithm>
#include <iterator>

#include "common/screen.h"
#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/textures.h"
#include "input/keyboard.h"
#include "platform/pc.h"
#include "world/world.h"

namespace {

void AddWall(World& world, float x1, float y1, float x2, float y2) {
    ++world.wallCount;
    WallRecord& wall = world.WallTable[world.wallCount];
    wall.mapX1 = x1;
    wall.mapY1 = y1;
    wall.mapX2 = x2;
    wall.mapY2 = y2;
}

// A maze of 9 x 24 cells of 10 x 10 with the viewer in the middle of a cell
// (cell edges at 35, 45, .. across and 55, 65, .. down): a perfect maze (one
// way between any two cells, dug by a depth-first walk with a fixed seed)
// leaves (9 + 1) x (24 + 1) = 250 walls, outer ones included.
void AddMaze(World& world) {
    constexpr int Rows = 9;
    constexpr int Columns = 24;
    constexpr float Cell = 10.0f;
    constexpr float Left = 35.0f;
    constexpr float Top = 55.0f;
    // Wall on the east side of (row, column) and on its south side.
    bool east[Rows][Columns];
    bool south[Rows][Columns];
    bool visited[Rows][Columns] = {};
    for (auto& row : east) std::fill(std::begin(row), std::end(row), true);
    for (auto& row : south) std::fill(std::begin(row), std::end(row), true);
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int stack[Rows * Columns][2];
    int depth = 0;
    stack[depth][0] = Rows / 2;
    stack[depth][1] = Columns / 2;
    ++depth;
    visited[Rows / 2][Columns / 2] = true;
    while (depth > 0) {
        const int r = stack[depth - 1][0];
        const int c = stack[depth - 1][1];
        int choices[4][2];
        int count = 0;
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& step : steps) {
            const int nr = r + step[0];
            const int nc = c + step[1];
            if (nr >= 0 && nr < Rows && nc >= 0 && nc < Columns && !visited[nr][nc]) {
                choices[count][0] = nr;
                choices[count][1] = nc;
                ++count;
            }
        }
        if (count == 0) {
            --depth;
            continue;
        }
        const int* to = choices[next(static_cast<uint32_t>(count))];
        if (to[0] != r) {
            south[std::min(r, to[0])][c] = false;
        } else {
            east[r][std::min(c, to[1])] = false;
        }
        visited[to[0]][to[1]] = true;
        stack[depth][0] = to[0];
        stack[depth][1] = to[1];
        ++depth;
    }
    for (int c = 0; c < Columns; ++c) AddWall(world, Left + c * Cell, Top, Left + (c + 1) * Cell, Top);
    for (int r = 0; r < Rows; ++r) AddWall(world, Left, Top + r * Cell, Left, Top + (r + 1) * Cell);
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const float x = Left + c * Cell;
            const float y = Top + r * Cell;
            if (east[r][c]) AddWall(world, x + Cell, y, x + Cell, y + Cell);
            if (south[r][c]) AddWall(world, x, y + Cell, x + Cell, y + Cell);
        }
    }
}

}  // namespace

void SetUpScene(Host& host, ProgramState& program, int scene) {
    PrepareMachine(host, ProgramOptions{});
    program = ProgramState{};
    StartGraphics(0, "");
    LoadPalette(program.palette);
    if (scene == RoomScene) {
        // A twelve-sided room round the start point.
        const float xs[12] = {110, 150, 190, 230, 250, 250, 230, 190, 150, 110, 90, 90};
        const float ys[12] = {50, 40, 40, 50, 80, 120, 150, 160, 160, 150, 120, 80};
        for (int i = 0; i < 12; ++i) AddWall(program.world, xs[i], ys[i], xs[(i + 1) % 12], ys[(i + 1) % 12]);
    } else if (scene == MazeScene) {
        AddMaze(program.world);
    } else if (scene == RandomScene) {
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 16) % 64) * 5.0f;
        };
        // The numbers are drawn in a fixed order (last coordinate first, the
        // order these scenes were first measured in), so every compiler
        // builds the same walls.
        for (int i = 0; i < 250; ++i) {
            const float y2 = next() * 0.625f;
            const float x2 = next();
            const float y1 = next() * 0.625f;
            const float x1 = next();
            AddWall(program.world, x1, y1, x2, y2);
        }
    }
    InstallKeyboardHandler(program.keyboard);
    SetViewerDefaults(program.scene);
    LoadTextures(program.textures);
    program.FrameBuffer = static_cast<uint8_t*>(GetMem(ScreenBytes));
}
