// Hardware and DOS services of the PC the program runs on: ports, interrupt
// vectors, the keyboard buffer, the mouse driver, the speaker, the clock, the
// console, files, memory and the ways a program ends. The machine behind
// these calls is emulated (platform/machine.h) and run by a host.
#pragma once
#include <cstdint>

// ---- Ports ---------------------------------------------------------------
constexpr uint16_t KeyboardDataPort = 0x60;
constexpr uint16_t DacWriteIndexPort = 0x3C8;
constexpr uint16_t DacDataPort = 0x3C9;

// Port 60h: the last byte the keyboard sent; reading does not consume it.
uint8_t InPortB(uint16_t port);
// Port 3C8h: DAC write index; port 3C9h: red, green, blue, then next index.
void OutPortB(uint16_t port, uint8_t value);

// ---- Interrupt vectors ---------------------------------------------------
constexpr uint8_t KeyboardInterrupt = 9;
using InterruptVector = void (*)();
InterruptVector GetIntVec(uint8_t interruptNumber);
void SetIntVec(uint8_t interruptNumber, InterruptVector handler);
// Calls a handler as the hardware would (flags pushed, far call): used to pass
// an interrupt on to the previous handler.
void CallInterruptHandler(InterruptVector handler);
// The system's own keyboard handler, the one at vector 9 when a program starts.
void SystemKeyboardHandler();

// ---- Keyboard type-ahead buffer -------------------------------------------
bool KeyPressed();
// Takes one waiting key; returns false at once when none is waiting.
bool TakeKeyNoWait(uint16_t& keyCode);

// ---- Software interrupts (mouse driver, 33h) ------------------------------
constexpr uint8_t MouseInterrupt = 0x33;
struct Registers {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;
};
void Intr(uint8_t interruptNumber, Registers& regs);

// ---- Speaker, waiting, clock ----------------------------------------------
void Sound(uint16_t frequencyHz);
void NoSound();
void Delay(uint16_t delayMs);
void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& sec100);

// ---- Console (the text screen) --------------------------------------------
void ClrScr();
void WriteLine(const char* text);

// ---- Video memory ----------------------------------------------------------
constexpr uint32_t VideoMemorySize = 64000;
// Segment A000h, offset 0: 320 x 200 bytes, shown through the colour table.
uint8_t* VideoMemory();
// Copies count 32-bit words upwards from source to destination. A copy into
// video memory is the whole-frame presentation.
void MoveDWords(const void* source, void* destination, uint16_t count);

// ---- DOS files -------------------------------------------------------------
constexpr uint16_t dosFileNotFound = 2;
constexpr uint16_t dosPathNotFound = 3;
constexpr uint16_t dosTooManyOpenFiles = 4;
constexpr uint16_t dosAccessDenied = 5;
constexpr uint16_t dosReadPastEnd = 100;
constexpr uint16_t dosHeapOverflow = 203;

struct DosFile {
    int32_t handle;       // -1 when not open
    uint16_t recordSize;  // bytes per record
};
// Opens an existing file for reading. Returns 0 or a DOS error code.
uint16_t FileOpen(DosFile& file, const char* name, uint16_t recordSize);
// Reads count whole records into buffer (capacity bytes at most). Returns 0,
// or 100 when the file holds fewer records, or another error code. Given
// recordsRead, a read that ends early is no error: recordsRead is set to the
// whole records it delivered (the bytes of a last part record are in the
// buffer too).
uint16_t FileRead(DosFile& file, void* buffer, uint32_t count, uint32_t capacity, uint32_t* recordsRead = nullptr);
// The size of the file in whole records. Returns 0 or a DOS error code.
uint16_t FileSize(DosFile& file, uint32_t& records);
uint16_t FileClose(DosFile& file);

// ---- Memory ---------------------------------------------------------------
// A block kept until the program ends; error stop 203 when the heap is out.
void* GetMem(uint32_t size);

// ---- Ending the program ---------------------------------------------------
// Runs after every way out, in reverse order of registration, before the
// program ends: Halt, RunError and the user break alike.
void AddExitProc(void (*procedure)());
// Ends the program at once with the exit code.
[[noreturn]] void Halt(uint8_t exitCode);
// The error stop: "Runtime error NNN at SSSS:OOOO." and exit code errorCode.
[[noreturn]] void RunError(uint8_t errorCode);
