// Our graphics library: the operations and constants the program draws with,
// under their published names. Everything lands directly in video memory
// (320 x 200, one byte per pixel) of the emulated PC; the 256-colour driver
// "svga256" is built in, so no driver file is read.
#pragma once
#include <cstdint>

// Results of GraphResult.
constexpr int16_t grOk = 0;
constexpr int16_t grNoInitGraph = -1;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grNoLoadMem = -5;
constexpr int16_t grError = -11;
constexpr int16_t grInvalidMode = -10;

// Driver selection.
constexpr int16_t Detect = 0;

// Write modes.
constexpr int16_t CopyPut = 0;
constexpr int16_t XORPut = 1;

// Fill patterns.
constexpr uint16_t EmptyFill = 0;
constexpr uint16_t SolidFill = 1;
constexpr uint16_t LineFill = 2;
constexpr uint16_t LtSlashFill = 3;
constexpr uint16_t SlashFill = 4;
constexpr uint16_t BkSlashFill = 5;
constexpr uint16_t LtBkSlashFill = 6;
constexpr uint16_t HatchFill = 7;
constexpr uint16_t XHatchFill = 8;
constexpr uint16_t InterleaveFill = 9;
constexpr uint16_t WideDotFill = 10;
constexpr uint16_t CloseDotFill = 11;

// Text.
constexpr int16_t DefaultFont = 0;
constexpr int16_t HorizDir = 0;
constexpr int16_t LeftText = 0;
constexpr int16_t CenterText = 1;
constexpr int16_t RightText = 2;
constexpr int16_t BottomText = 0;
constexpr int16_t TopText = 2;

struct PointType {
    int16_t X;
    int16_t Y;
};

struct FillSettingsType {
    int16_t Pattern;
    int16_t Color;
};

struct TextSettingsType {
    int16_t Font;
    int16_t Direction;
    int16_t CharSize;
    int16_t Horiz;
    int16_t Vert;
};

// A user driver's detect routine: 0 or more means "present, use this mode".
using DetectRoutine = int16_t (*)();

// Registers a user driver; returns its driver number (or a negative error,
// also left in GraphResult).
int16_t InstallUserDriver(const char* name, DetectRoutine detect);
// Status of the last operation that can fail; reading it resets it to grOk.
int16_t GraphResult();
// A readable text for a GraphResult value (with the display's own reason
// when the display could not be opened).
const char* GraphErrorMsg(int16_t errorCode);

// With graphDriver = Detect, asks the registered user drivers' detect routines
// in registration order; the first answer of 0 or more picks driver and mode.
void InitGraph(int16_t& graphDriver, int16_t& graphMode, const char* pathToDriver);
// Enters the mode again: screen cleared to index 0, defaults restored.
void SetGraphMode(int16_t mode);

void SetColor(uint16_t color);
uint16_t GetColor();
void SetWriteMode(int16_t writeMode);
void PutPixel(int16_t x, int16_t y, uint16_t color);
// Clipped to the screen; the current position does not move.
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The ends of a line for DrawLines: from (X1, Y1) to (X2, Y2).
struct LineEndsType {
    int16_t X1;
    int16_t Y1;
    int16_t X2;
    int16_t Y2;
};
// Each line as Line draws it, in the current colour and write mode, in
// order: the same pixels as Line on each in turn.
void DrawLines(uint16_t numLines, const LineEndsType* lines);
// Outline through the points in the current colour and write mode.
void DrawPoly(uint16_t numPoints, const PointType* polyPoints);

void SetFillStyle(uint16_t pattern, uint16_t color);
void GetFillSettings(FillSettingsType& fillInfo);
// Filled rectangle between two corners (either order), corners included.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Justification of later OutTextXY: LeftText, CenterText or RightText
// horizontally, BottomText, CenterText or TopText vertically.
void SetTextJustify(int16_t horiz, int16_t vert);
void GetTextSettings(TextSettingsType& textInfo);
uint16_t TextWidth(const char* text);
uint16_t TextHeight(const char* text);
// Text in the current colour and justification; the current position stays.
void OutTextXY(int16_t x, int16_t y, const char* text);
int16_t GetX();
int16_t GetY();
