/*
 * Turns a session into files and messages: the plan drawn, a kept copy of it, and a recording of
 * the input. Prepare comes first, since it sets the paths and start walls the other calls rely on.
 * Started then opens the recording, Delivered and ShotTaken fill it, EditorEnded writes the plan,
 * and ProgramEnded writes the recording and reports where things went. A failed write does not
 * stop the sequence; it is remembered in writeFailed_ for the exit code.
 */
#include "hosts/window/parts/session_keeper.h"

#include <algorithm>

#include "hosts/shared/options.h"
#include "hosts/shared/output_file.h"
#include "hosts/window/parts/kept_plans.h"
#include "hosts/window/parts/shell_word.h"

namespace {

constexpr int DataError = 65;
constexpr int NoInput = 66;

}  // namespace

SessionKeeper::SessionKeeper(std::string version, std::function<void(const std::string&)> say, int64_t startSeconds)
    : version_(std::move(version)), say_(std::move(say)), startSeconds_(startSeconds) {}

int SessionKeeper::Prepare(const std::string& planFile, const std::string& recordFile, bool continueLast) {
    planFile_ = planFile;
    recordFile_ = recordFile;
    startPlan_ = planFile;
    std::string error;
    // LastPlanPath replaces the path in startPlan_ while planFile_ keeps what was asked for, so a
    // continued plan is read from a file that does not become the target of the later write.
    if (continueLast && !LastPlanPath(startPlan_, error)) {
        say_("wallview: no kept plan to continue (" + error + "); starting an empty editor");
        startPlan_.clear();
    }
    if (!startPlan_.empty()) {
        switch (ReadPlanFile(startPlan_, startWalls_, error)) {
        case PlanRead::Loaded: break;
        // A --plan file that does not exist yet is accepted without a message: the editor starts
        // empty and EditorEnded writes the file.
        case PlanRead::Missing:
            if (continueLast) say_("wallview: no plan is kept yet; starting an empty editor");
            break;
        case PlanRead::Unreadable: say_("wallview: " + error); return NoInput;
        case PlanRead::Bad: say_("wallview: " + error); return DataError;
        }
    }
    if (!recordFile_.empty()) {
        // Found out now rather than when the session is over.
        if (!ProbeOutputFile(recordFile_, error)) {
            say_("wallview: --record: " + error);
            return UsageExitCode;
        }
    }
    return -1;
}

std::vector<EditorWall> SessionKeeper::StartWalls() const { return startWalls_; }

// With 5 start walls and 3 passed in, this returns with editorEnded_ still false, so ProgramEnded
// says nothing about a plan. The cap at MaxWalls lets a plan file longer than that limit count as
// fully drawn once MaxWalls walls are there.
void SessionKeeper::EditorEnded(const std::vector<EditorWall>& walls) {
    // Fewer walls than the plan began with: the editor was ended while it
    // was still drawing them. The plan is left as it was.
    if (walls.size() < std::min<std::size_t>(startWalls_.size(), MaxWalls)) return;
    // Set before the writes, so DisplayLost does not run them a second time even when one has
    // failed.
    editorEnded_ = true;
    noWalls_ = walls.empty();
    planWritten_.clear();
    keptPlan_.clear();
    std::string error;
    if (!planFile_.empty()) {
        if (WritePlanFile(planFile_, walls, error)) {
            planWritten_ = planFile_;
        } else {
            say_("wallview: " + error);
            writeFailed_ = true;
        }
    }
    // An empty plan is never kept: the plans kept so far stay as they are.
    if (noWalls_) return;
    std::string folder;
    if (!StateFolder(folder, error)) {
        say_("wallview: the plan cannot be kept: " + error);
        writeFailed_ = true;
    } else if (!KeepPlan(folder, startSeconds_, walls, keptPlan_, error)) {
        say_("wallview: " + error);
        writeFailed_ = true;
    }
}

void SessionKeeper::ProgramEnded() {
    if (recording_) {
        std::string error;
        if (recording_->Write(recordFile_, error)) {
            say_("wallview: the session is recorded in " + recordFile_ + "; replay it with: wallview-replay " +
                 ShellWord(recordFile_) + " or watch it with: wallview --play " + ShellWord(recordFile_));
        } else {
            say_("wallview: " + error);
            writeFailed_ = true;
        }
    }
    if (!editorEnded_) return;
    // EditorEnded sets planWritten_ on success alone, so a failed write, already reported there,
    // gets no line here claiming that file holds the plan.
    if (!planWritten_.empty()) {
        std::string also = keptPlan_.empty() ? "" : " (and a copy in " + keptPlan_ + ")";
        say_("wallview: the plan is kept in " + planWritten_ + also + "; go on drawing it with: wallview --plan " +
             ShellWord(planWritten_));
    } else if (!keptPlan_.empty()) {
        say_("wallview: the plan is kept in " + keptPlan_ + "; go on drawing it with: wallview --continue");
    } else if (noWalls_ && planFile_.empty()) {
        say_("wallview: no walls were drawn: nothing new is kept, the kept plans are as they were");
    }
}

int SessionKeeper::DisplayLost(const std::vector<EditorWall>& walls) {
    // Once the editor has ended, the walls passed in are ignored, so they cannot replace the plan
    // written then.
    if (!editorEnded_) EditorEnded(walls);
    ProgramEnded();
    return writeFailed_ ? 73 : 1;
}

void SessionKeeper::Started(uint32_t startTimeOfDay) {
    RecordingStart start;
    start.version = version_;
    start.startTimeOfDay = startTimeOfDay;
    // startPlan_ may name a file that was missing, so the path goes into the recording only
    // together with walls.
    start.planPath = startWalls_.empty() ? std::string() : startPlan_;
    start.startWalls = startWalls_;
    recording_.emplace(start);
}

void SessionKeeper::Delivered(const HostInput& input) {
    if (!recording_) return;
    // Only the two key calls can clear this, for a key that replay scripts have no name for.
    bool written = true;
    switch (input.kind) {
    case HostInput::Kind::Mouse: recording_->MouseMove(input.dueMs, input.x, input.y); break;
    case HostInput::Kind::Button: recording_->MouseButton(input.dueMs, input.button, input.down); break;
    case HostInput::Kind::KeyDown: written = recording_->KeyDown(input.dueMs, input.scanCode, input.extended); break;
    case HostInput::Kind::KeyUp: written = recording_->KeyUp(input.dueMs, input.scanCode, input.extended); break;
    case HostInput::Kind::Pause: recording_->PauseKey(input.dueMs); break;
    case HostInput::Kind::Break: recording_->UserBreak(input.dueMs); break;
    case HostInput::Kind::Shot: break;  // with its file, in ShotTaken
    }
    if (recording_->Full() && !saidFull_) {
        saidFull_ = true;
        say_(
            "wallview: the session has reached 24 hours, the longest a recording can be replayed; the recording "
            "ends here and the program goes on");
    }
    if (!written && !saidUnnamedKey_) {
        saidUnnamedKey_ = true;
        say_("wallview: a key with no name in replay scripts was pressed; the recording leaves it out");
    }
}

void SessionKeeper::ShotTaken(uint64_t dueMs, const std::string& file) {
    if (recording_) recording_->Shot(dueMs, file);
}
