// The program: module initialisation, start-up, the frame loop, shutdown.
#pragma once
#include <cstdint>

extern uint8_t* FrameBuffer;
extern int32_t frameCount;

// The program's entry; ends through Halt.
void ProgramMain();
// One pass of the walk-through's frame loop, without its end test.
void RunFrame();
// The viewer's start values, and the view angle and step derived from them.
void SetViewerDefaults();
