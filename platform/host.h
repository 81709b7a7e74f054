// The narrow interface between the emulated PC and the real machine. A host
// (the SDL window, or the headless script player) implements it; the
// program's folders (world, render, input, display) never see it, and hosts
// start the program through RunProgram (app/program.h). All calls come from the program's own thread.
#pragma once
#include <cstdint>

class Host {
public:
    virtual ~Host() = default;

    // Clock: microseconds since the program started (real or virtual).
    virtual uint64_t NowUs() = 0;
    // Time of day at NowUs() == 0, in hundredths of a second since midnight.
    virtual uint32_t StartTimeOfDay() = 0;
    // Waits until NowUs() >= untilUs (a virtual host moves its clock there).
    virtual void WaitUntil(uint64_t untilUs) = 0;
    // Called while the program spins on a poll with nothing changing: a real
    // host may sleep until input arrives or untilUs; a virtual host ignores it.
    virtual void Idle(uint64_t untilUs) = 0;
    // The cost of one poll (mouse call, port read, key-buffer test): a
    // virtual host advances its clock, a real host does nothing.
    virtual void PollCost() = 0;
    // Delivers input that is due into the machine (machine::Key..., Mouse...).
    virtual void PumpInput() = 0;

    // Graphics mode entered: open the picture. False (with a reason) when no
    // display can be had.
    virtual bool OpenDisplay(char* reason, uint32_t reasonSize) = 0;
    // One refresh: the picture as it stands, with the colour table (768
    // six-bit values).
    virtual void Present(const uint8_t* pixels, const uint8_t* dac) = 0;

    // Speaker: on at a frequency (a new frequency comes as off, then on);
    // off, and off once more when the program ends, sounding or not.
    virtual void ToneOn(uint16_t frequencyHz) = 0;
    virtual void ToneOff() = 0;

    // Console (standard error).
    virtual void ConsoleClear() = 0;
    virtual void ConsoleLine(const char* text) = 0;

    // A file the program asked for could not be opened, or not read whole:
    // its name as the program gave it and the DOS result code. Only the
    // window host uses it, to name the file and the fix on standard error
    // after the program's own messages.
    virtual void FileFailed(const char* name, uint16_t dosCode) {
        (void)name;
        (void)dosCode;
    }

    // A whole frame is about to be copied to video memory from frame (64000
    // bytes); after the refresh that precedes it has been presented. The
    // script host's dumps are of the frame copied; the window host takes
    // the first one for the start of the walk-through.
    virtual void FrameCopy(const uint8_t* frame) { (void)frame; }
};
