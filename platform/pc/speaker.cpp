// The PC speaker and the wait service. A tone sounds from Sound until
// NoSound; the host hears each change (and may keep a log of the tones).
// Delay waits the given milliseconds of the machine's clock.
#include "platform/pc/machine_state.h"

namespace machine::detail {

namespace {
struct SpeakerState {
    bool sounding = false;
    uint16_t soundingHz = 0;
};
SpeakerState speaker;
bool& sounding = speaker.sounding;
uint16_t& soundingHz = speaker.soundingHz;

void EndTone() {
    if (!sounding) return;
    sounding = false;
    host->ToneOff();
}
}  // namespace

void ResetSpeaker() { speaker = SpeakerState{}; }

}  // namespace machine::detail

using namespace machine::detail;

void Sound(uint16_t frequencyHz) {
    if (sounding && soundingHz == frequencyHz) return;
    EndTone();
    sounding = true;
    soundingHz = frequencyHz;
    host->ToneOn(frequencyHz);
}

void NoSound() { EndTone(); }

void Delay(uint16_t delayMs) {
    host->WaitUntil(host->NowUs() + static_cast<uint64_t>(delayMs) * 1000);
    activity = true;
    PollPoint(false);
}
