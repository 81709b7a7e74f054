/*
 * Turns input events, handed over as they happen, into the text of a replay script. The
 * constructor settles the header: comments, the starting clock and the walls the editor began
 * with. The event methods format their words and pass them to At, which alone appends events and
 * keeps their times in order. The script is the two strings joined, so it can be taken or written
 * at any point in a session.
 */
#include "hosts/shared/recording.h"

#include <cstdio>
#include <ctime>

#include "hosts/shared/output_file.h"
#include "hosts/shared/script.h"

uint32_t LocalTimeOfDay() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    tm local{};
    localtime_r(&wall.tv_sec, &local);
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // 14:03:22.41 gives ((14 * 60 + 3) * 60 + 22) * 100 + 41 = 5060241; ClockText takes it apart
    // again.
    return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + second) * 100 + wall.tv_nsec / 10000000);
}

namespace {

// Text for a comment line: no line breaks or other control bytes in it.
std::string CommentText(const std::string& text) {
    // A line break in a note or path would end the comment and leave the rest standing as a script
    // line of its own.
    std::string shown;
    for (char c : text) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return shown;
}

std::string ClockText(uint32_t hundredths) {
    // Wraps at midnight: 8640000 becomes 00:00:00.00.
    hundredths %= 24u * 60 * 60 * 100;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000, hundredths / 6000 % 60,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

const char* ButtonName(int button) {
    switch (button) {
    case 0: return "left";
    case 1: return "right";
    default: return "middle";
    }
}

}  // namespace

Recording::Recording(const RecordingStart& start) {
    header_ = "# " + CommentText(start.version) + ": a session recorded in " + CommentText(start.place) + "\n";
    header_ += "# replay it with: wallview-replay FILE, in a folder with the same data files\n";
    if (!start.note.empty()) header_ += "# " + CommentText(start.note) + "\n";
    header_ += "clock " + ClockText(start.startTimeOfDay) + "\n";
    if (!start.planPath.empty()) {
        header_ += "# the editor started with the walls of the plan " + CommentText(start.planPath) + "\n";
    }
    for (const PlanWall& w : start.startWalls) {
        header_ += "wall " + std::to_string(w.x1) + " " + std::to_string(w.y1) + " " + std::to_string(w.x2) + " " +
                   std::to_string(w.y2) + "\n";
    }
}

void Recording::At(uint64_t ms, const std::string& what) {
    if (full_) return;
    // An event exactly at MaxEventMs is still recorded. The first later one is dropped and a
    // single break written in its place; full_ then turns away further calls.
    if (ms > MaxEventMs) {
        full_ = true;
        ms = MaxEventMs;
        lastMs_ = ms;
        events_ += "at " + std::to_string(ms) + " break\n";
        return;
    }
    if (ms < lastMs_) ms = lastMs_;
    lastMs_ = ms;
    events_ += "at " + std::to_string(ms) + " " + what + "\n";
}

void Recording::MouseMove(uint64_t ms, int16_t x, int16_t y) {
    At(ms, "mouse " + std::to_string(x) + " " + std::to_string(y));
}

void Recording::MouseButton(uint64_t ms, int button, bool down) {
    At(ms, std::string(down ? "down " : "up ") + ButtonName(button));
}

bool Recording::KeyDown(uint64_t ms, uint8_t scanCode, bool extended) {
    // The mask drops the top bit, so 0x01 and 0x81 find the same name; the method called decides
    // between press and release. True means that the key has a name, even when At drops the event
    // because the recording is full.
    const char* name = KeyNameOf(scanCode & 0x7F, extended);
    if (name == nullptr) return false;
    At(ms, std::string("press ") + name);
    return true;
}

bool Recording::KeyUp(uint64_t ms, uint8_t scanCode, bool extended) {
    const char* name = KeyNameOf(scanCode & 0x7F, extended);
    if (name == nullptr) return false;
    At(ms, std::string("release ") + name);
    return true;
}

void Recording::PauseKey(uint64_t ms) { At(ms, "press pause"); }

void Recording::KeyboardByte(uint64_t ms, uint8_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", value);
    At(ms, text);
}

void Recording::UserBreak(uint64_t ms) { At(ms, "break"); }

bool Recording::Shot(uint64_t ms, const std::string& file) {
    // A name in the replay's own folder, which the replay can take as it is.
    if (file.empty() || file == "." || file == "..") return false;
    for (char c : file) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '#' || c == '/') return false;
    }
    At(ms, "shot " + file);
    return true;
}

std::string Recording::Text() const { return header_ + events_; }

bool Recording::Write(const std::string& path, std::string& error) const {
    std::string text = Text();
    return WriteFileWhole(path, text.data(), text.size(), error);
}
