#include "hosts/window/parts/tone_timeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// run samples of which the first sounding carry the square wave of
// frequency (none when it is 0 or past half the sample rate), the rest
// silence.
void WriteRun(int16_t* to, int run, int sounding, uint32_t frequency, const ToneTimeline::Setup& setup,
              uint32_t& phase) {
    if (frequency == 0 || frequency * 2 >= static_cast<uint32_t>(setup.sampleRate)) sounding = 0;
    if (sounding > 0) {
        uint32_t step =
            static_cast<uint32_t>((static_cast<uint64_t>(frequency) << 32) / static_cast<uint64_t>(setup.sampleRate));
        int16_t high = setup.amplitude;
        int16_t low = static_cast<int16_t>(-setup.amplitude);
        for (int i = 0; i < sounding; ++i) {
            phase += step;
            to[i] = (phase & 0x80000000u) ? high : low;
        }
    }
    if (run > sounding) std::memset(to + sounding, 0, static_cast<std::size_t>(run - sounding) * sizeof(int16_t));
}

}  // namespace

ToneTimeline::ToneTimeline(const Setup& setup) : setup_(setup) { latency_ = SampleAt(setup_.latencyUs); }

int64_t ToneTimeline::SampleAt(uint64_t timeUs) const {
    return static_cast<int64_t>(timeUs * static_cast<uint64_t>(setup_.sampleRate) / 1000000u);
}

void ToneTimeline::Change(uint64_t timeUs, uint16_t frequencyHz) {
    uint16_t last = waiting_.empty() ? hz_ : waiting_.back().frequencyHz;
    if (frequencyHz == last) return;
    if (!waiting_.empty() && timeUs < waiting_.back().timeUs) timeUs = waiting_.back().timeUs;
    while (waiting_.size() >= setup_.maxWaiting) waiting_.pop_front();
    waiting_.push_back({timeUs, frequencyHz});
}

void ToneTimeline::Render(int16_t* out, int count, uint64_t nowUs, uint64_t reachedUs) {
    int64_t start = position_;
    // How far this buffer's first sample is from where it should be: the
    // one that carries program time nowUs less the latency.
    auto drift = [&] { return start - (SampleAt(nowUs) - latency_ + offset_); };
    if (!anchored_) {
        offset_ = start - (SampleAt(nowUs) - latency_);
        anchored_ = true;
    }
    int64_t tolerance = SampleAt(setup_.toleranceUs);
    bool setRight = std::abs(drift()) > tolerance;
    int64_t end = position_ + count;
    while (position_ < end) {
        // A change whose place has been passed starts now; the ones after
        // it move with it.
        if (!waiting_.empty() && SampleAt(waiting_.front().timeUs) + offset_ < position_) {
            int64_t late = position_ - (SampleAt(waiting_.front().timeUs) + offset_);
            offset_ += late;
            // A millisecond more than it took, so the next one is in time.
            latency_ = std::min(SampleAt(setup_.mostLatencyUs), latency_ + late + SampleAt(1000));
            setRight = std::abs(drift()) > tolerance;
        }
        if (hz_ == 0 && setRight) {
            // In silence: ahead of the latency, silence is added (the
            // waiting changes move later); behind it, silence is left out,
            // at most half of what there is before the next change, so two
            // tones never run into one.
            int64_t shift = drift();
            if (shift < 0 && !waiting_.empty()) {
                shift = std::max(shift, (position_ - (SampleAt(waiting_.front().timeUs) + offset_)) / 2);
            }
            offset_ += shift;
            setRight = drift() != 0 && std::abs(drift()) > tolerance / 2;
        }
        int64_t runEnd = end;
        if (!waiting_.empty()) runEnd = std::min(runEnd, SampleAt(waiting_.front().timeUs) + offset_);
        int64_t stallAt = end;
        if (hz_ != 0) stallAt = std::max(position_, SampleAt(reachedUs + setup_.stallUs) + offset_);
        int run = static_cast<int>(runEnd - position_);
        int sounding = static_cast<int>(std::min(runEnd, stallAt) - position_);
        int16_t* to = out + (count - static_cast<int>(end - position_));
        WriteRun(to, run, sounding, hz_, setup_, phase_);
        position_ = runEnd;
        if (!waiting_.empty() && SampleAt(waiting_.front().timeUs) + offset_ <= position_) {
            hz_ = waiting_.front().frequencyHz;
            waiting_.pop_front();
        }
    }
}
