// Text on a colour-0 box, numbers as text, and the frame-rate meter.
#pragma once
#include <cstdint>

struct ShortString {
    char text[256];  // up to 255 characters, nul-terminated
};

// When the frame-rate figure was last drawn, and the frame count then.
struct FrameRateMeter {
    float lastMeterTime = 0.0f;
    int32_t lastMeterFrameCount = 0;
};

ShortString NumberText(float value);
void DrawTextBox(int16_t x, int16_t y, const char* text);
void DrawTextAtCurrentPosition(const char* text);
float SecondsOfDay();
void UpdateFrameRateMeter(FrameRateMeter& meter, int32_t frameCount);
