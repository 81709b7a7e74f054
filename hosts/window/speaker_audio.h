// The PC speaker on the default audio device: a square wave whose phase runs
// on across tone changes. The speaker's clicks are a few milliseconds long,
// shorter than one audio buffer, so the tone is kept as a timeline of
// segments (a frequency or silence, with its length on the machine's clock)
// that the audio callback plays back sample-exact, one buffer behind.
//
// Finding the device can take a tenth of a second and more (a sound server
// that is not there, sound cards that are not there), so it is looked for on
// a thread of its own while the program runs on. Until the device is open
// the speaker is silent; a tone sounding when it opens is heard from then on.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class SpeakerAudio {
public:
    ~SpeakerAudio();
    // Starts looking for the default device, once; silent (and quiet on
    // standard error) when there is none.
    void Open();
    bool Tried() const { return tried_; }
    // Waits for the search to end, then closes the device.
    void Close();
    // The speaker sounds frequencyHz (0: silent) from nowUs on.
    void Set(uint16_t frequencyHz, uint64_t nowUs);

private:
    struct Segment {
        uint16_t frequencyHz;
        bool open;              // still sounding: plays until it is closed
        uint64_t lengthSamples; // when closed
        uint64_t playedSamples;
    };
    void OpenDevice();
    static void Callback(void* self, Uint8* stream, int length);
    void Fill(int16_t* out, int count);

    // The program's thread.
    bool tried_ = false;
    std::thread opener_;
    SDL_AudioDeviceID device_ = 0;  // once the opener has ended
    // Shared by the program's thread, the opener and the callback.
    std::mutex mutex_;
    bool playing_ = false;  // the device is open and takes segments
    int sampleRate_ = 44100;
    std::deque<Segment> segments_;
    uint16_t currentHz_ = 0;
    uint64_t segmentStartUs_ = 0;
    // The callback's own.
    uint32_t phase_ = 0;
};
