// The PC speaker and the wait service. A tone sounds from Sound until
// NoSound; every tone is recorded with its frequency and length. Delay waits
// the given milliseconds of the machine's clock.
#include "platform/pc/machine_state.h"

namespace machine::detail {

namespace {
struct SpeakerState {
    std::vector<ToneRecord> tones;  // every tone so far
    bool sounding = false;
    uint16_t soundingHz = 0;
    uint64_t soundStartUs = 0;
};
SpeakerState speaker;
std::vector<ToneRecord>& tones = speaker.tones;
bool& sounding = speaker.sounding;
uint16_t& soundingHz = speaker.soundingHz;
uint64_t& soundStartUs = speaker.soundStartUs;

void EndTone() {
    if (!sounding) return;
    uint64_t lengthUs = host->NowUs() - soundStartUs;
    tones.push_back({soundingHz, static_cast<uint32_t>((lengthUs + 500) / 1000)});
    sounding = false;
    host->ToneOff();
}
}  // namespace

void ResetSpeaker() { speaker = SpeakerState{}; }

}  // namespace machine::detail

namespace machine {
using namespace detail;

const ToneRecord* Tones(uint32_t& count) {
    count = static_cast<uint32_t>(tones.size());
    return tones.data();
}


}  // namespace machine

using namespace machine::detail;

void Sound(uint16_t frequencyHz) {
    if (sounding && soundingHz == frequencyHz) return;
    EndTone();
    sounding = true;
    soundingHz = frequencyHz;
    soundStartUs = host->NowUs();
    host->ToneOn(frequencyHz);
}

void NoSound() { EndTone(); }

void Delay(uint16_t delayMs) {
    host->WaitUntil(host->NowUs() + static_cast<uint64_t>(delayMs) * 1000);
    activity = true;
    PollPoint(false);
}
