// The frame benchmark's scenes: no walls; a twelve-sided room seen from
// inside; a maze of 250 walls round the viewer (the most walls the table
// holds, laid out as a floor plan would be); and, for comparison, 250 walls
// with random ends anywhere on the map, crossing each other and the
// viewer's surroundings.
#pragma once

#include "app/program_state.h"
#include "platform/host.h"

constexpr int EmptyScene = 0;
constexpr int RoomScene = 12;
constexpr int MazeScene = 250;
constexpr int RandomScene = -250;

// The program as it stands when the walk-through begins, on host, with the
// walls the scene asks for; the data files are read from the current folder.
void SetUpScene(Host& host, ProgramState& program, int scene);
