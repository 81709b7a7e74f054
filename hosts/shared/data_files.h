// The data files the program reads from its current folder: the palette and
// the six wall textures.
#pragma once

inline constexpr const char* DataFileNames[] = {"paldosya", "r1", "r2", "r3", "r4", "r5", "r6"};
