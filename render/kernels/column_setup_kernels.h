// The set-up of the wall columns for every run of the screen at once, on
// the chosen vector target: the same lanes and edges as SetUpRunReference
// run by run.
#pragma once
#include "render/reference/column_setup_reference.h"

// The runs' columns set up side by side; edges.others must start clear.
void SetUpColumns(const ColumnSetUpInput& input, const ColumnRuns& runs, const SampledLaneArrays& lanes,
                  ColumnEdges& edges);

// EntryWallsReference on the chosen target (walls aligned to 64 bytes).
bool GatherEntryWalls(const int16_t* entries, int16_t* walls);
