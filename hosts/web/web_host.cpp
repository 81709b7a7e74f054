/*
 * Runs the program in a browser page: keeps its clock near real time, feeds it input, and passes
 * picture, tones, console text and wall plan to the page's script. Everything is timed by nowUs,
 * the program's clock, which Pace compares with the real one and which stamps input, pictures and
 * tones. Queue stores page events until PumpInput finds them due, writes them to the recording and
 * hands them to the machine. Present keeps the latest picture for the page to read back and also
 * looks for new walls. Start has to come first, because pacing measures from the real time it
 * stores.
 */
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <cstring>

#include "app/program.h"
#include "platform/machine.h"

namespace {

// The program's clock may run this far ahead of the real one before the
// host sleeps; the real clock may run this far ahead (a slow machine, a tab
// in the background) before the program's clock lets the difference go.
constexpr uint64_t PaceSlackUs = 2000;
// A lag of up to 100 ms is caught up by not sleeping; a longer one is forgiven in Pace.
constexpr uint64_t MaxLagUs = 100000;
// Polls between looks at the real clock.
constexpr uint32_t PollsPerPaceCheck = 32;

// The page's side: hosts/web/page/page.js, reached through the module.
EM_JS(void, PageOpenDisplay, (), { Module.wallviewPage.openDisplay(); });
// rgba reaches the script as an address in the module's memory, not as an array.
EM_JS(void, PagePresent, (const uint8_t* rgba, int changed), { Module.wallviewPage.present(rgba, changed); });
EM_JS(void, PageTone, (int frequencyHz, double programUs), { Module.wallviewPage.tone(frequencyHz, programUs); });
EM_JS(void, PageConsoleClear, (), { Module.wallviewPage.consoleClear(); });
EM_JS(void, PageConsoleLine, (const char* text), { Module.wallviewPage.consoleLine(UTF8ToString(text)); });
// UTF8ToString builds its own JavaScript string during the call, so callers may pass the c_str()
// of a temporary.
EM_JS(void, PagePlanChanged, (const char* text), { Module.wallviewPage.planChanged(UTF8ToString(text)); });

}  // namespace

void WebHost::Start(uint32_t timeOfDay, double realNowMs, int startWallCount) {
    startTimeOfDay = timeOfDay;
    lastWallCount_ = startWallCount;
    // Must come from the same clock as emscripten_get_now(), since Pace subtracts one from the
    // other.
    realStartMs_ = realNowMs;
    nowUs = 0;
}

// ---- Clock ---------------------------------------------------------------------

void WebHost::Pace(uint64_t slackUs) {
    pollsSincePace_ = 0;
    double realUs = (emscripten_get_now() - realStartMs_) * 1000.0;
    // Converting a negative double to an unsigned integer is undefined, so it is held at zero
    // first.
    if (realUs < 0) realUs = 0;
    auto real = static_cast<uint64_t>(realUs);
    if (nowUs > real + slackUs) {
        // Rounded up to whole milliseconds so that the sleep is not too short: with nowUs 5300,
        // real 3000 and slack 2000, the lead of 2300 us sleeps 3 ms.
        emscripten_sleep(static_cast<unsigned>((nowUs - real + 999) / 1000));
    } else if (real > nowUs + MaxLagUs) {
        // Moving the start later makes both clocks agree again without touching nowUs, so input
        // times stay in order. With real at 350000 and nowUs at 100000, the start moves 250 ms.
        realStartMs_ += static_cast<double>(real - nowUs) / 1000.0;
    }
}

void WebHost::WaitUntil(uint64_t untilUs) {
    HeadlessHost::WaitUntil(untilUs);
    // A wait can move the clock a long way at once, so no lead is allowed to remain.
    Pace(0);
}

void WebHost::Idle(uint64_t) { Pace(0); }

void WebHost::PollCost() {
    HeadlessHost::PollCost();
    // Asking for the real time at every poll would be costly; at 10 us a poll, 32 polls are 320 us
    // of program time, well inside the slack.
    if (++pollsSincePace_ >= PollsPerPaceCheck) Pace(PaceSlackUs);
}

// ---- Input -----------------------------------------------------------------------

void WebHost::Queue(const WebEvent& event) { QueueEvent(input, event, nowUs); }

void WebHost::ReleaseAllKeys() { QueueReleaseAll(input, nowUs); }

void WebHost::PumpInput() {
    WebEvent event;
    while (TakeDueEvent(input, nowUs, event)) {
        // Dropped before Record, so the visitor's input neither reaches the program nor enters the
        // recording.
        if (watching && event.kind != WebEventKind::Break) continue;
        Record(event);
        switch (event.kind) {
        case WebEventKind::Mouse: machine::MouseMove(event.x, event.y); break;
        case WebEventKind::Button: machine::MouseButton(event.button, event.down); break;
        case WebEventKind::KeyDown: machine::KeyDown(event.scanCode, event.extended); break;
        case WebEventKind::KeyUp: machine::KeyUp(event.scanCode, event.extended); break;
        case WebEventKind::Pause: machine::PauseKey(); break;
        case WebEventKind::Byte: machine::KeyboardByte(event.byte); break;
        case WebEventKind::Break: machine::UserBreak(); break;
        }
    }
    if (watching) watching->Deliver(nowUs, nullptr);
}

// The editor's walls so far, handed to the page when there are more.
void WebHost::NotePlan() {
    ProgramSnapshot snapshot;
    if (watching || walkThrough_ || !SnapshotProgram(snapshot)) return;
    // Once set, this ends all later looks at the walls. It is set before the count is compared, so
    // walls added just before the walk-through are still sent.
    walkThrough_ = snapshot.walkThrough;
    // lastWallCount_ begins at the count given to Start, so the plan the page already keeps is not
    // sent back to it.
    if (snapshot.wallCount > lastWallCount_) PagePlanChanged(FormatPlan(EditorWallsOf(snapshot.walls)).c_str());
    lastWallCount_ = snapshot.wallCount;
}

void WebHost::EditorEnded(const std::vector<PlanWall>& walls) {
    // The editor only adds walls: an empty plan is nothing drawn.
    if (!walls.empty()) PagePlanChanged(FormatPlan(walls).c_str());
}

// A key the script has no name for goes in as the bytes the keyboard sent.
void WebHost::Record(const WebEvent& event) {
    if (!recording) return;
    Recording& to = *recording;
    // The due time, not nowUs at delivery, is what the script gets.
    const uint64_t ms = event.dueMs;
    switch (event.kind) {
    case WebEventKind::Mouse: to.MouseMove(ms, event.x, event.y); break;
    case WebEventKind::Button: to.MouseButton(ms, event.button, event.down); break;
    case WebEventKind::KeyDown:
    case WebEventKind::KeyUp: {
        bool down = event.kind == WebEventKind::KeyDown;
        if (down ? to.KeyDown(ms, event.scanCode, event.extended) : to.KeyUp(ms, event.scanCode, event.extended)) {
            break;
        }
        // The prefix goes ahead of the code, and a release sets the top bit: letting go extended
        // 0x1E is written as 0xE0, 0x9E.
        if (event.extended) to.KeyboardByte(ms, 0xE0);
        to.KeyboardByte(ms, static_cast<uint8_t>(event.scanCode | (down ? 0 : 0x80)));
        break;
    }
    case WebEventKind::Pause: to.PauseKey(ms); break;
    case WebEventKind::Byte: to.KeyboardByte(ms, event.byte); break;
    case WebEventKind::Break: to.UserBreak(ms); break;
    }
}

// ---- Picture -----------------------------------------------------------------------

bool WebHost::OpenDisplay(char*, uint32_t) {
    PageOpenDisplay();
    return true;
}

void WebHost::Present(const uint8_t* pixels, const uint8_t* dac) {
    // The first picture counts as changed even if it equals the zeroed buffers; otherwise rgba
    // would never be filled for it. A new colour table alone also counts.
    bool changed = pictureCount == 0 || std::memcmp(pixels, picture, sizeof picture) != 0 ||
                   std::memcmp(dac, pictureDac, sizeof pictureDac) != 0;
    ++pictureCount;
    if (changed) {
        pictureUs = nowUs;
        // lastPresentUs_ still holds the previous present here, changed or not; it is updated only
        // further down.
        picturePreviousUs = lastPresentUs_;
        pictureFrameCount = static_cast<int32_t>(copies);
        std::memcpy(picture, pixels, sizeof picture);
        std::memcpy(pictureDac, dac, sizeof pictureDac);
        Rgb8 colours[DacEntries];
        ColourTableToRgb8(dac, colours);
        for (uint32_t i = 0; i < ScreenBytes; ++i) {
            const Rgb8& colour = colours[pixels[i]];
            uint8_t* to = rgba + i * 4;
            to[0] = colour.red;
            to[1] = colour.green;
            to[2] = colour.blue;
            to[3] = 255;
        }
    }
    NotePlan();
    lastPresentUs_ = nowUs;
    PagePresent(rgba, changed ? 1 : 0);
}

void WebHost::FrameCopy(const uint8_t* frame) {
    std::memcpy(copied, frame, sizeof copied);
    copyUs = nowUs;
    // Post-increment gives the number of copies before this one: the first copy stores 0 and
    // leaves copies at 1.
    copyFrameCount = static_cast<int32_t>(copies++);
    haveCopy = true;
}

// ---- Speaker and console -----------------------------------------------------------

void WebHost::ToneOn(uint16_t frequencyHz) {
    // Repeats are not sent on. Silence is frequency 0, which is also the starting value, so
    // ToneOff before any tone sends nothing.
    if (frequencyHz == toneHz_) return;
    toneHz_ = frequencyHz;
    PageTone(frequencyHz, static_cast<double>(nowUs));
}

void WebHost::ToneOff() { ToneOn(0); }

void WebHost::ConsoleClear() { PageConsoleClear(); }

void WebHost::ConsoleLine(const char* text) { PageConsoleLine(text); }
