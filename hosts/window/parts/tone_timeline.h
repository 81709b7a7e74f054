// The PC speaker as audio samples: a square wave whose phase runs on across
// tone changes. Each change carries the program time at which the program
// made it and is rendered at that time plus one fixed latency, so a tone
// lasts, to the sample, as long as the program kept it on (a 3 ms click is
// 132 or 133 samples at 44100 Hz) and beeps repeat at the program's pace.
//
// The audio device runs on a clock of its own, which drifts from the real-
// time clock the program is paced to. When the samples handed over stray
// from the latency by more than a tolerance, the timeline is set right, in
// silence only (silent samples added or left out), so no tone ever changes
// its length. A change that comes too late for its place starts at once, the
// later ones keep their spacing to it, and the latency grows by as much (to
// 30 ms at most) so that the next ones are in time.
//
// Not thread-safe: the owner serialises Change and Render.
#pragma once
#include <cstdint>
#include <deque>

class ToneTimeline {
public:
    struct Setup {
        int sampleRate = 44100;
        int16_t amplitude = 3000;
        // From the program time of a change to the samples that carry it,
        // as handed to the device; it grows, up to mostLatencyUs, when
        // changes come too late for it (the program running behind).
        uint64_t latencyUs = 20000;
        uint64_t mostLatencyUs = 30000;
        // How far the device's clock may stray before it is set right.
        uint64_t toleranceUs = 8000;
        // A tone still sounding this long past the last program time the
        // program is known to have reached is silenced (a stalled program
        // leaves no tone stuck).
        uint64_t stallUs = 100000;
        // Changes beyond this many waiting drop the oldest (a device that
        // takes no samples).
        uint32_t maxWaiting = 4096;
    };

    explicit ToneTimeline(const Setup& setup);

    // The speaker sounds frequencyHz (0: silent) from program time timeUs on.
    // Times never decrease.
    void Change(uint64_t timeUs, uint16_t frequencyHz);
    // The next count samples for the device. nowUs: the program time now by
    // the real-time clock the program is paced to; reachedUs: the latest
    // program time the program is known to have reached.
    void Render(int16_t* out, int count, uint64_t nowUs, uint64_t reachedUs);
    // Every change has been rendered and the speaker is silent.
    bool Drained() const { return waiting_.empty() && hz_ == 0; }

private:
    struct ToneChange {
        uint64_t timeUs;
        uint16_t frequencyHz;
    };
    int64_t SampleAt(uint64_t timeUs) const;

    Setup setup_;
    std::deque<ToneChange> waiting_;
    bool anchored_ = false;
    int64_t latency_ = 0;   // in samples
    int64_t offset_ = 0;    // sample index = SampleAt(program time) + offset_
    int64_t position_ = 0;  // the next sample to render
    uint16_t hz_ = 0;       // sounding at position_
    uint32_t phase_ = 0;
};
