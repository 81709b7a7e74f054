// The PC speaker on the default audio device (ToneTimeline does the
// sound): each tone change carries the program's time and is heard at that
// time plus one fixed latency, so tone lengths are exact to the sample.
//
// Finding the device can take a tenth of a second and more (a sound server
// that is not there, sound cards that are not there), and a sound server
// that takes the connection and never answers, or a device that takes no
// samples, can hold the sound library for as long as it likes. So the
// device is looked for on a thread of its own while the program runs on,
// and closing waits for the library only so long: a program ends within a
// second whatever the device does. Until the device is open the speaker is
// silent; a tone sounding when it opens is heard from then on.
#pragma once
#include <atomic>
#include <cstdint>

class SpeakerAudio {
public:
    SpeakerAudio() = default;
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    // Volume 0..100 (0, or muted: no device is ever looked for). The
    // program's clock: program time 0 is originNs on the monotonic clock,
    // and reachedUs the latest program time the program has reached; both
    // must outlive this.
    void Configure(int volume, bool mute, const std::atomic<uint64_t>* originNs,
                   const std::atomic<uint64_t>* reachedUs);
    // Starts looking for the default device, once; silent (and quiet on
    // standard error) when there is none.
    void Open();
    // Silent or heard again (the tones go on in time meanwhile).
    void Silence(bool silent);
    // The speaker sounds frequencyHz (0: silent) from program time programUs on.
    void Set(uint16_t frequencyHz, uint64_t programUs);
    // Lets the last tone change play out, then closes the device, waiting
    // for the sound library at most deadlineMs. False when it had to be
    // left (still looking for the device, or not letting go of it): SDL's
    // audio must then not be shut down, and the process should end soon.
    bool Close(uint64_t deadlineMs);

private:
    struct Shared;  // what the search thread and the audio callback use
    Shared* shared_ = nullptr;
    bool tried_ = false;
    bool closed_ = false;
    bool left_ = false;  // Shared is kept for ever: a thread may still use it
};
