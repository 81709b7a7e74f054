/*
 * Looks for an audio device on a detached thread and plays a timeline of tone changes from SDL's
 * audio callback. Configure comes first, then Open; Set records each change, and Search hands the
 * latest frequency to the timeline when it makes one. The threads meet in a heap-allocated Shared,
 * mostly under its mutex, and its condition variable tells Close when the search has ended, a
 * buffer has been played or the device is closed. Close goes through those three stages in turn
 * against a single deadline.
 */
#include "hosts/window/speaker_audio.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "hosts/window/monotonic_clock.h"
#include "hosts/window/parts/tone_timeline.h"
#include "hosts/window/quiet_stderr.h"

namespace {

constexpr int SampleRate = 44100;
constexpr int BufferSamples = SampleRate / 100;  // 10 ms
constexpr int AmplitudePerVolume = 60;           // 100: 6000 of 32767, about -15 dB
constexpr uint64_t MostLatencyUs = 30000;
constexpr uint64_t LatencyOverBufferUs = 10000;
constexpr uint64_t MostToleranceUs = 8000;
// Closing lets the last change play out for at most this long.
constexpr auto PlayOutTime = std::chrono::milliseconds(120);

}  // namespace

struct SpeakerAudio::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    const std::atomic<uint64_t>* originNs = nullptr;
    const std::atomic<uint64_t>* reachedUs = nullptr;
    int16_t amplitude = 0;
    // The search.
    bool searchEnded = false;
    SDL_AudioDeviceID device = 0;
    // Playing: the timeline exists once the device is open.
    std::optional<ToneTimeline> timeline;
    // The last frequency given to Set, kept even while there is no timeline to take it.
    uint16_t currentHz = 0;
    uint64_t callbacks = 0;
    // Closing.
    bool deviceClosed = false;
    // Muted for a while (the mute key, an inactive window): the tones go
    // on in time, unheard.
    std::atomic<bool> silenced{false};

    uint64_t ProgramNowUs() const { return RealProgramUs(*originNs); }

    static void Callback(void* self, Uint8* stream, int length) {
        auto* shared = static_cast<Shared*>(self);
        int16_t* out = reinterpret_cast<int16_t*>(stream);
        int count = length / static_cast<int>(sizeof(int16_t));
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->timeline) {
            shared->timeline->Render(out, count, shared->ProgramNowUs(),
                                     shared->reachedUs->load(std::memory_order_relaxed));
            // Render has already run, so the timeline has moved on and only its output is wiped.
            if (shared->silenced.load(std::memory_order_relaxed)) {
                SDL_memset(stream, 0, static_cast<std::size_t>(length));
            }
        } else {
            SDL_memset(stream, 0, static_cast<std::size_t>(length));
        }
        // Close measures the silence after the last tone by this count, and each notice makes it
        // look again.
        ++shared->callbacks;
        shared->changed.notify_all();
    }

    // On the search thread. The sound libraries' complaints about devices
    // they cannot find stay off standard error.
    void Search() {
        SDL_AudioDeviceID found = 0;
        SDL_AudioSpec have{};
        {
            QuietStderr quiet;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{};
                want.freq = SampleRate;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = BufferSamples;
                want.callback = Callback;
                want.userdata = this;
                // No changes are allowed, so SDL converts where the device differs and the
                // callback gets mono 16-bit samples as asked. The device opens paused, which
                // leaves time to make the timeline below.
                found = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
                if (found == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (found != 0) {
            ToneTimeline::Setup setup;
            setup.sampleRate = have.freq;
            setup.amplitude = amplitude;
            // With 441 samples at 44100 Hz the buffer is 10000 us, the latency 20000 and the
            // tolerance 8000. With 1024 samples they are 23219, 30000 (capped) and 4781.
            uint64_t bufferUs = static_cast<uint64_t>(have.samples) * 1000000u / static_cast<uint64_t>(have.freq);
            setup.latencyUs = std::min(MostLatencyUs, bufferUs + LatencyOverBufferUs);
            // The comparison keeps the unsigned subtraction from wrapping when the buffer nearly
            // fills or exceeds the capped latency; the tolerance is then 1000.
            setup.toleranceUs =
                std::min(MostToleranceUs, setup.latencyUs > bufferUs + 2000 ? setup.latencyUs - bufferUs - 2000 : 1000);
            timeline.emplace(setup);
            if (currentHz != 0) timeline->Change(ProgramNowUs(), currentHz);
            device = found;
            // SDL holds its device lock while the callback waits for mutex, and
            // SDL_PauseAudioDevice takes that same lock, so calling it with mutex held could
            // deadlock.
            lock.unlock();
            SDL_PauseAudioDevice(found, 0);
            lock.lock();
        }
        searchEnded = true;
        changed.notify_all();
    }

    // The SDL calls are made without mutex, because closing waits for an audio thread whose
    // callback may need it. Notifying under the lock keeps Close from returning, and Shared from
    // being deleted, while the condition variable is still in use here.
    void CloseDevice() {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        std::lock_guard<std::mutex> lock(mutex);
        deviceClosed = true;
        changed.notify_all();
    }
};

SpeakerAudio::~SpeakerAudio() {
    Close(500);
    if (!left_) delete shared_;
}

void SpeakerAudio::Configure(int volume, bool mute, const std::atomic<uint64_t>* originNs,
                             const std::atomic<uint64_t>* reachedUs) {
    if (shared_ == nullptr) shared_ = new Shared;
    // These fields are written without the mutex, so Configure must come before Open starts the
    // thread that reads them.
    shared_->originNs = originNs;
    shared_->reachedUs = reachedUs;
    shared_->amplitude = static_cast<int16_t>(mute ? 0 : volume * AmplitudePerVolume);
}

void SpeakerAudio::Open() {
    if (tried_) return;
    // Set even when nothing is started below, so a call made before Configure uses up the only
    // try.
    tried_ = true;
    if (shared_ == nullptr || shared_->amplitude == 0) return;
    // Left to run: Close waits for it only so long.
    std::thread(&Shared::Search, shared_).detach();
}

void SpeakerAudio::Silence(bool silent) {
    if (shared_ != nullptr) shared_->silenced.store(silent, std::memory_order_relaxed);
}

void SpeakerAudio::Set(uint16_t frequencyHz, uint64_t programUs) {
    if (shared_ == nullptr) return;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->currentHz = frequencyHz;
    if (shared_->timeline) shared_->timeline->Change(programUs, frequencyHz);
}

bool SpeakerAudio::Close(uint64_t deadlineMs) {
    if (closed_) return !left_;
    closed_ = true;
    // In these cases no search was started, and searchEnded would never become true.
    if (!tried_ || shared_ == nullptr || shared_->amplitude == 0) return true;
    Shared& shared = *shared_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    std::unique_lock<std::mutex> lock(shared.mutex);
    if (!shared.changed.wait_until(lock, deadline, [&] { return shared.searchEnded; })) {
        left_ = true;
        return false;
    }
    if (shared.device == 0) return true;
    // The last change heard, and a buffer of silence after it, so the
    // device stops on silence.
    auto playedOut = std::min(deadline, std::chrono::steady_clock::now() + PlayOutTime);
    bool drained = false;
    uint64_t drainedAt = 0;
    // The predicate keeps state: when it first finds the timeline drained it notes the count, say
    // 40, and the wait ends at 42. If time runs out first, the device is closed all the same.
    shared.changed.wait_until(lock, playedOut, [&] {
        if (!drained && shared.timeline->Drained()) {
            drained = true;
            drainedAt = shared.callbacks;
        }
        return drained && shared.callbacks >= drainedAt + 2;
    });
    lock.unlock();
    std::thread(&Shared::CloseDevice, shared_).detach();
    lock.lock();
    if (!shared.changed.wait_until(lock, deadline, [&] { return shared.deviceClosed; })) {
        left_ = true;
        return false;
    }
    return true;
}
