// The PC speaker on the default audio device: a square wave whose phase runs
// on across tone changes. The speaker's clicks are a few milliseconds long,
// shorter than one audio buffer, so the tone is kept as a timeline of
// segments (a frequency or silence, with its length on the machine's clock)
// that the audio callback plays back sample-exact, one buffer behind.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>

class SpeakerAudio {
public:
    ~SpeakerAudio();
    // Opens the default device once; silent (and quiet) when there is none.
    void Open();
    bool Tried() const { return tried_; }
    void Close();
    // The speaker sounds frequencyHz (0: silent) from nowUs on; nothing is
    // heard before Open.
    void Set(uint16_t frequencyHz, uint64_t nowUs);

private:
    struct Segment {
        uint16_t frequencyHz;
        bool open;              // still sounding: plays until it is closed
        uint64_t lengthSamples; // when closed
        uint64_t playedSamples;
    };
    static void Callback(void* self, Uint8* stream, int length);
    void Fill(int16_t* out, int count);

    bool tried_ = false;
    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 44100;
    // Shared with the callback, under the device lock.
    std::deque<Segment> segments_;
    uint32_t phase_ = 0;
    // The main thread's side.
    uint16_t currentHz_ = 0;
    uint64_t segmentStartUs_ = 0;
};
