// The speaker's tones as a host hears them, for dumps and tests: the
// frequency of each and its length to the nearest millisecond. Only the last
// Capacity are kept, with a count of the earlier ones dropped, so a run of
// any length takes the same memory.
#pragma once
#include <array>
#include <cstdint>

class ToneLog {
public:
    static constexpr uint32_t Capacity = 4096;

    struct Tone {
        uint16_t frequencyHz = 0;
        uint32_t lengthMs = 0;
    };

    // The speaker went on at a frequency, or off, at the host's clock.
    void On(uint16_t frequencyHz, uint64_t nowUs) {
        Off(nowUs);
        sounding_ = true;
        soundingHz_ = frequencyHz;
        startUs_ = nowUs;
    }
    void Off(uint64_t nowUs) {
        if (!sounding_) return;
        sounding_ = false;
        if (count_ == Capacity) {
            first_ = (first_ + 1) % Capacity;
            --count_;
            ++dropped_;
        }
        tones_[(first_ + count_) % Capacity] = {soundingHz_, static_cast<uint32_t>((nowUs - startUs_ + 500) / 1000)};
        ++count_;
    }

    // The tones kept, oldest first, and how many came before them.
    uint32_t Count() const { return count_; }
    const Tone& operator[](uint32_t i) const { return tones_[(first_ + i) % Capacity]; }
    uint64_t Dropped() const { return dropped_; }

private:
    std::array<Tone, Capacity> tones_{};
    uint32_t first_ = 0;
    uint32_t count_ = 0;
    uint64_t dropped_ = 0;
    bool sounding_ = false;
    uint16_t soundingHz_ = 0;
    uint64_t startUs_ = 0;
};
