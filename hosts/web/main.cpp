// The web page's module: one program a module instance (the page makes a
// new instance to start again, so every run begins with a fresh machine and
// program). The page's script calls the functions below; wv_run is called
// through Asyncify and returns the exit code when the program ends.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"
#include "common/scan_codes.h"
#include "common/screen.h"
#include "hosts/shared/controller_map.h"
#include "hosts/shared/failure_text.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/recording.h"
#include "hosts/shared/script.h"
#include "hosts/web/pointer_map.h"
#include "hosts/web/web_host.h"

namespace {

struct Page {
    WebHost host;
    bool running = false;
    bool ended = false;
    int exitCode = 0;
    int pointerX = -1;
    int pointerY = -1;
    PadKeys pad;
    std::string text;  // the last string handed to the page
    Script watched;    // the session to watch, when one is given
    bool watch = false;
};

Page page;

void QueueKey(uint8_t scanCode, bool extended, bool down) {
    WebEvent event;
    event.kind = down ? WebEventKind::KeyDown : WebEventKind::KeyUp;
    event.scanCode = scanCode;
    event.extended = extended;
    page.host.Queue(event);
}

void QueueByte(uint8_t value) {
    WebEvent event;
    event.kind = WebEventKind::Byte;
    event.byte = value;
    page.host.Queue(event);
}

}  // namespace

extern "C" {

// Checks a plan of size bytes at text (in the heap, NUL bytes and all); ""
// when it is one, else the reason, naming the line.
EMSCRIPTEN_KEEPALIVE const char* wv_check_plan(const char* text, int size) {
    std::vector<PlanWall> walls;
    page.text.clear();
    ParsePlan(std::string(text, static_cast<std::size_t>(size)), walls, page.text);
    return page.text.c_str();
}

// Takes the replay script of size bytes at text as the session the next
// wv_run plays; "" when it is one, else the reason, naming the line.
EMSCRIPTEN_KEEPALIVE const char* wv_watch(const char* text, int size) {
    page.text.clear();
    page.watch = ParseScript(std::string_view(text, static_cast<std::size_t>(size)), page.watched, page.text);
    return page.text.c_str();
}

// Runs the program (once a module instance) in the current folder, which
// holds the data files: the session wv_watch took, or the editor starting
// with the walls of the plan of planSize bytes at planText (in the heap)
// when it is one. The note of noteSize bytes goes into the recording's
// header.
EMSCRIPTEN_KEEPALIVE int wv_run(const char* planText, int planSize, const char* note, int noteSize) {
    if (page.running || page.ended) return -1;
    page.running = true;
    ProgramOptions options;
    if (page.watch) {
        options = ScriptProgramOptions(page.watched);
        page.host.Start(page.watched.startTimeOfDay, emscripten_get_now(), 0);
        page.host.watching.emplace(page.watched);
    } else {
        RecordingStart start;
        std::string error;
        std::string plan(planText, static_cast<std::size_t>(planSize));
        if (!plan.empty() && !ParsePlan(plan, start.startWalls, error)) start.startWalls.clear();
        options.startWalls = start.startWalls;
        options.editorEnded = [](const std::vector<EditorWall>& walls) { page.host.EditorEnded(walls); };
        start.version = std::string("wallview ") + WALLVIEW_VERSION;
        start.place = "the web page";
        start.note.assign(note, static_cast<std::size_t>(noteSize));
        start.startTimeOfDay = LocalTimeOfDay();
        page.host.Start(start.startTimeOfDay, emscripten_get_now(), static_cast<int>(start.startWalls.size()));
        page.host.recording.emplace(start);
    }
    page.exitCode = RunProgram(page.host, options);
    page.running = false;
    page.ended = true;
    return page.exitCode;
}

// A key of the page went down or up (KeyboardEvent.code). 1 when the
// program takes it, 0 when the key is none of its keyboard's.
EMSCRIPTEN_KEEPALIVE int wv_key(const char* code, int down, int ctrl) {
    const ScanKey* key = KeyByDomCode(code);
    if (key == nullptr) return 0;
    if (key->pause) {
        // With Ctrl held the key is Break (E0 46, E0 C6); Pause sends its
        // whole burst on the press and nothing on the release.
        if (down && ctrl) {
            for (uint8_t value : {0xE0, 0x46, 0xE0, 0xC6}) QueueByte(value);
        } else if (down) {
            WebEvent event;
            event.kind = WebEventKind::Pause;
            page.host.Queue(event);
        }
        return 1;
    }
    QueueKey(key->makeCode, key->extended, down != 0);
    return 1;
}

// A control of a game controller went down or up (PadControl's numbers,
// the standard gamepad layout's): the key it holds goes down with the first
// control that holds it and up with the last.
EMSCRIPTEN_KEEPALIVE void wv_pad(int control, int down) {
    if (control < 0 || control >= PadControlCount) return;
    PadKeyChange change;
    if (SetPadControl(page.pad, static_cast<PadControl>(control), down != 0, change)) {
        QueueKey(change.key->makeCode, change.key->extended, change.down);
    }
}

// What an exit code means and how to mend it; "" for none.
EMSCRIPTEN_KEEPALIVE const char* wv_failure(int exitCode) {
    page.text = ExplainFailure(exitCode);
    return page.text.c_str();
}

// The controller mapping, a control a line: "NUMBER\tCONTROL\tKEY CODE\tWHAT".
EMSCRIPTEN_KEEPALIVE const char* wv_pad_bindings() {
    page.text.clear();
    for (const PadBinding& binding : PadBindings()) {
        page.text += std::to_string(static_cast<int>(binding.control)) + '\t';
        page.text.append(binding.controlName).append("\t").append(binding.domCode).append("\t");
        page.text.append(binding.does).append("\n");
    }
    return page.text.c_str();
}

// The pointer at (x, y) within the canvas's box of width x height.
EMSCRIPTEN_KEEPALIVE void wv_pointer(double x, double y, double width, double height) {
    int px = PicturePixel(x, width, ScreenWidth);
    int py = PicturePixel(y, height, ScreenHeight);
    if (px == page.pointerX && py == page.pointerY) return;
    page.pointerX = px;
    page.pointerY = py;
    WebEvent event;
    event.kind = WebEventKind::Mouse;
    event.x = static_cast<int16_t>(px);
    event.y = static_cast<int16_t>(py);
    page.host.Queue(event);
}

// A mouse button (0 left, 1 right, 2 middle).
EMSCRIPTEN_KEEPALIVE void wv_button(int button, int down) {
    WebEvent event;
    event.kind = WebEventKind::Button;
    event.button = button;
    event.down = down != 0;
    page.host.Queue(event);
}

// The page lost the focus: every key held goes up.
EMSCRIPTEN_KEEPALIVE void wv_release_all() {
    page.pad = PadKeys{};
    page.host.ReleaseAllKeys();
}

// A user break: the program ends with exit code 255 at its next poll.
EMSCRIPTEN_KEEPALIVE void wv_break() {
    WebEvent event;
    event.kind = WebEventKind::Break;
    page.host.Queue(event);
}

// Numbers the page and its tests read back.
EMSCRIPTEN_KEEPALIVE double wv_info(int what) {
    const WebHost& host = page.host;
    switch (what) {
    case 0: return static_cast<double>(host.nowUs);
    case 1: return host.copies;
    case 2: return static_cast<double>(host.pictureUs);
    case 3: return host.pictureFrameCount;
    case 4: return host.pictureCount;
    case 5: return host.haveCopy ? static_cast<double>(host.copyUs) : -1.0;
    case 6: return host.copyFrameCount;
    case 7: return page.pointerX;
    case 8: return page.pointerY;
    case 9: {
        ProgramSnapshot snapshot;
        return SnapshotProgram(snapshot) ? snapshot.wallCount : 0;
    }
    case 10: return page.running ? 1 : 0;
    case 11: return page.exitCode;
    case 13: return static_cast<double>(host.picturePreviousUs);
    case 14: {
        ProgramSnapshot snapshot;
        return SnapshotProgram(snapshot) && snapshot.walkThrough ? 1 : 0;
    }
    case 15: return PadAxisThreshold;
    default: return 0;
    }
}

// Buffers the page and its tests read back: the picture last presented
// (64000 indexes), its colour table (768), the frame last copied (64000).
EMSCRIPTEN_KEEPALIVE const uint8_t* wv_buffer(int which) {
    switch (which) {
    case 0: return page.host.picture;
    case 1: return page.host.pictureDac;
    case 2: return page.host.copied;
    default: return nullptr;
    }
}

// The session as a replay script.
EMSCRIPTEN_KEEPALIVE const char* wv_recording() {
    if (!page.host.recording) return "";
    if (!page.running) {
        page.text = page.host.recording->Text();
    } else {
        // Taken while the program runs: the session ends there.
        Recording taken = *page.host.recording;
        taken.UserBreak((page.host.nowUs + 999) / 1000);
        page.text = taken.Text();
    }
    return page.text.c_str();
}

// The walls drawn so far, as a plan file.
EMSCRIPTEN_KEEPALIVE const char* wv_plan() {
    ProgramSnapshot snapshot;
    page.text = SnapshotProgram(snapshot) ? FormatPlan(EditorWallsOf(snapshot.walls)) : "";
    return page.text.c_str();
}

}  // extern "C"
