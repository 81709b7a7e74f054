// Text on the graphics screen over a box of colour 0, numbers as decimal
// text, the time of day in seconds and the frame-rate figure at the top right.
#include "display/text.h"

#include <cstdio>

#include "common/numbers.h"
#include "platform/graphics.h"
#include "platform/pc.h"

namespace {

constexpr double MeterInterval = 0.4;  // seconds, compared in double
constexpr double SecondsPerDay = 86400.0;
constexpr int16_t MeterX = 280;
constexpr int16_t MeterY = 20;

// How far the box reaches from the text's reference point, by justification.
float HorizontalFactor(int16_t horiz) {
    switch (horiz) {
    case CenterText: return 0.5f;
    case RightText: return 0.0f;
    default: return 1.0f;  // LeftText
    }
}

float VerticalFactor(int16_t vert) {
    switch (vert) {
    case BottomText: return 0.0f;
    case CenterText: return 0.5f;
    default: return 1.0f;  // TopText
    }
}

// Seconds from one reading of the time of day to a later one. Past midnight
// the time of day starts again at 0, so a negative difference gains a day.
double SecondsSince(float earlier, float later) {
    double elapsed = static_cast<double>(later) - static_cast<double>(earlier);
    if (elapsed < 0.0) elapsed += SecondsPerDay;
    return elapsed;
}

}  // namespace

ShortString NumberText(float value) {
    ShortString result;
    std::snprintf(result.text, sizeof result.text, "%d", static_cast<int>(Low16(RoundToInt32(value))));
    return result;
}

void DrawTextBox(int16_t x, int16_t y, const char* text) {
    FillSettingsType savedFill;
    GetFillSettings(savedFill);
    TextSettingsType textSettings;
    GetTextSettings(textSettings);
    SetFillStyle(SolidFill, 0);

    float fx = HorizontalFactor(textSettings.Horiz);
    float fy = VerticalFactor(textSettings.Vert);
    int16_t w = static_cast<int16_t>(TextWidth(text));
    int16_t h = static_cast<int16_t>(TextHeight(text));
    int32_t ox = RoundToInt32(static_cast<double>(w) * static_cast<double>(fx));
    int32_t oy = RoundToInt32(static_cast<double>(h) * static_cast<double>(fy));

    Bar(Low16(x + ox), Low16(y + oy), Low16(x + ox - w), Low16(y + oy - h));
    OutTextXY(x, y, text);
    SetFillStyle(static_cast<uint16_t>(savedFill.Pattern), static_cast<uint16_t>(savedFill.Color));
}

void DrawTextAtCurrentPosition(const char* text) { DrawTextBox(GetX(), GetY(), text); }

float SecondsOfDay() {
    uint16_t hour, minute, second, sec100;
    GetTime(hour, minute, second, sec100);
    double seconds = static_cast<double>(hour) * 3600.0 + static_cast<double>(minute) * 60.0 +
                     static_cast<double>(second) + static_cast<double>(sec100) / 100.0;
    return static_cast<float>(seconds);
}

void UpdateFrameRateMeter(FrameRateMeter& meter, int32_t frameCount) {
    float& lastMeterTime = meter.lastMeterTime;
    int32_t& lastMeterFrameCount = meter.lastMeterFrameCount;
    if (!(SecondsSince(lastMeterTime, SecondsOfDay()) > MeterInterval)) return;
    int32_t frames =
        static_cast<int32_t>(static_cast<uint32_t>(frameCount) - static_cast<uint32_t>(lastMeterFrameCount));
    float rate = static_cast<float>(static_cast<double>(frames) / SecondsSince(lastMeterTime, SecondsOfDay()));
    DrawTextBox(MeterX, MeterY, NumberText(rate).text);
    lastMeterTime = SecondsOfDay();
    lastMeterFrameCount = frameCount;
}
