#include "hosts/window/speaker_audio.h"

#include <cstring>

#include "hosts/window/quiet_stderr.h"

namespace {

constexpr int SampleRate = 44100;
constexpr int BufferSamples = 512;      // 11.6 ms
constexpr int16_t Amplitude = 3000;     // about -20 dB of full scale
constexpr std::size_t MaxSegments = 256;

}  // namespace

SpeakerAudio::~SpeakerAudio() { Close(); }

void SpeakerAudio::Open() {
    if (tried_) return;
    tried_ = true;
    opener_ = std::thread(&SpeakerAudio::OpenDevice, this);
}

// On the opener thread. The sound libraries' complaints about devices they
// cannot find stay off standard error.
void SpeakerAudio::OpenDevice() {
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec have{};
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        SDL_AudioSpec want{};
        want.freq = SampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = BufferSamples;
        want.callback = Callback;
        want.userdata = this;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sampleRate_ = have.freq;
        playing_ = true;
        if (currentHz_ != 0) segments_.push_back({currentHz_, true, 0, 0});
    }
    device_ = device;
    SDL_PauseAudioDevice(device, 0);
}

void SpeakerAudio::Close() {
    if (opener_.joinable()) opener_.join();
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
    segments_.clear();
}

void SpeakerAudio::Set(uint16_t frequencyHz, uint64_t nowUs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frequencyHz == currentHz_) return;
    uint64_t lengthUs = nowUs - segmentStartUs_;
    currentHz_ = frequencyHz;
    segmentStartUs_ = nowUs;
    if (!playing_) return;
    if (!segments_.empty() && segments_.back().open) {
        Segment& last = segments_.back();
        last.open = false;
        last.lengthSamples = lengthUs * static_cast<uint64_t>(sampleRate_) / 1000000;
        if (last.lengthSamples == 0) last.lengthSamples = 1;
    }
    // A callback that does not run (device stalled) must not let the
    // timeline grow without end: the oldest segments go first.
    while (segments_.size() >= MaxSegments) segments_.pop_front();
    segments_.push_back({frequencyHz, true, 0, 0});
}

void SpeakerAudio::Callback(void* self, Uint8* stream, int length) {
    static_cast<SpeakerAudio*>(self)->Fill(reinterpret_cast<int16_t*>(stream),
                                           length / static_cast<int>(sizeof(int16_t)));
}

void SpeakerAudio::Fill(int16_t* out, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    int done = 0;
    while (done < count) {
        // Closed segments that have already been played out (the callback
        // ran on while they were open) are dropped.
        while (!segments_.empty() && !segments_.front().open &&
               segments_.front().playedSamples >= segments_.front().lengthSamples) {
            segments_.pop_front();
        }
        if (segments_.empty()) {
            std::memset(out + done, 0, static_cast<std::size_t>(count - done) * sizeof(int16_t));
            return;
        }
        Segment& segment = segments_.front();
        uint64_t run = static_cast<uint64_t>(count - done);
        if (!segment.open && segment.lengthSamples - segment.playedSamples < run) {
            run = segment.lengthSamples - segment.playedSamples;
        }
        uint32_t frequency = segment.frequencyHz;
        if (frequency == 0 || frequency * 2 >= static_cast<uint32_t>(sampleRate_)) {
            std::memset(out + done, 0, static_cast<std::size_t>(run) * sizeof(int16_t));
        } else {
            uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(frequency) << 32) /
                                                  static_cast<uint64_t>(sampleRate_));
            for (uint64_t i = 0; i < run; ++i) {
                phase_ += step;
                out[done + static_cast<int>(i)] = (phase_ & 0x80000000u) ? Amplitude : -Amplitude;
            }
        }
        segment.playedSamples += run;
        done += static_cast<int>(run);
        if (segment.open) return;
    }
}
