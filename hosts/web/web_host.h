// The program in a web page. The program's clock runs as on the script host
// (each poll costs 10 us, a wait moves the clock to its end) and is paced to
// the real clock: when it runs ahead, the host sleeps, which hands the
// browser back its event loop (the program's blocking loops are suspended
// there and resumed, by Asyncify). Input is queued with due times in whole
// milliseconds of the program's clock and recorded as delivered, so the
// session replays bit for bit. The picture, the speaker and the console go
// to the page's script.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/shared/headless_host.h"
#include "common/screen.h"
#include "hosts/web/input_queue.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/recording.h"
#include "hosts/shared/script_feed.h"

struct ProgramSnapshot;

class WebHost : public HeadlessHost {
public:
    // Starts the program's clock at the real clock's now, the editor
    // starting with startWallCount walls (the plan the page already keeps).
    void Start(uint32_t timeOfDay, double realNowMs, int startWallCount);

    void WaitUntil(uint64_t untilUs) override;
    void Idle(uint64_t untilUs) override;
    void PollCost() override;
    void PumpInput() override;
    bool OpenDisplay(char* reason, uint32_t reasonSize) override;
    void Present(const uint8_t* pixels, const uint8_t* dac) override;
    void ToneOn(uint16_t frequencyHz) override;
    void ToneOff() override;
    void ConsoleClear() override;
    void ConsoleLine(const char* text) override;
    void FrameCopy(const uint8_t* frame) override;

    // The page's input, at the program's clock as it stands.
    void Queue(const WebEvent& event);
    void ReleaseAllKeys();
    // The editor ended with these walls (or the program was ended in it):
    // the page keeps them as its plan.
    void EditorEnded(const std::vector<PlanWall>& walls);

    // What the page reads back. The recording is made when the program
    // starts; every input is written to it as it is delivered.
    std::optional<Recording> recording;
    // Watching a session: its script's input in place of the visitor's
    // (whose input is dropped, but for a user break), and no plan kept.
    std::optional<ScriptFeed> watching;
    InputQueue input;
    // The picture last presented and the frame last copied, with the
    // program's clock and frame count at that moment. pictureUs is the
    // first present of the picture as it stands, picturePreviousUs the
    // present before that one.
    uint8_t picture[ScreenBytes] = {};
    uint8_t pictureDac[DacBytes] = {};
    uint64_t pictureUs = 0;
    uint64_t picturePreviousUs = 0;
    int32_t pictureFrameCount = 0;
    uint32_t pictureCount = 0;
    uint8_t rgba[ScreenBytes * 4] = {};
    uint8_t copied[ScreenBytes] = {};
    uint64_t copyUs = 0;
    // The program counts its frames after each copy: the count at a copy is
    // the number of copies before it.
    int32_t copyFrameCount = 0;
    uint32_t copies = 0;
    bool haveCopy = false;

private:
    void Pace(uint64_t slackUs);
    void NotePlan();
    void Record(const WebEvent& event);

    double realStartMs_ = 0;
    uint32_t pollsSincePace_ = 0;
    int lastWallCount_ = 0;
    bool walkThrough_ = false;
    uint16_t toneHz_ = 0;
    uint64_t lastPresentUs_ = 0;
};
