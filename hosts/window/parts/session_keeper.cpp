#include "hosts/window/parts/session_keeper.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/shared/options.h"
#include "hosts/window/parts/kept_plans.h"
#include "hosts/window/parts/shell_word.h"

namespace {

constexpr int DataError = 65;
constexpr int NoInput = 66;

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SessionKeeper::SessionKeeper(std::string version, std::function<void(const std::string&)> say, int64_t startSeconds)
    : version_(std::move(version)), say_(std::move(say)), startSeconds_(startSeconds) {}

int SessionKeeper::Prepare(const std::string& planFile, const std::string& recordFile, bool continueLast) {
    planFile_ = planFile;
    recordFile_ = recordFile;
    startPlan_ = planFile;
    std::string error;
    if (continueLast && !LastPlanPath(startPlan_, error)) {
        say_("wallview: no kept plan to continue (" + error + "); starting an empty editor");
        startPlan_.clear();
    }
    if (!startPlan_.empty()) {
        switch (ReadPlanFile(startPlan_, startWalls_, error)) {
        case PlanRead::Loaded: break;
        case PlanRead::Missing:
            if (continueLast) say_("wallview: no plan is kept yet; starting an empty editor");
            break;
        case PlanRead::Unreadable: say_("wallview: " + error); return NoInput;
        case PlanRead::Bad: say_("wallview: " + error); return DataError;
        }
    }
    if (!recordFile_.empty()) {
        // Found out now rather than when the session is over.
        std::string folder = FolderOf(recordFile_);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            say_("wallview: --record " + recordFile_ + ": cannot write in " + folder + ": " + std::strerror(errno));
            return UsageExitCode;
        }
    }
    return -1;
}

std::vector<EditorWall> SessionKeeper::StartWalls() const { return startWalls_; }

void SessionKeeper::EditorEnded(const std::vector<EditorWall>& walls) {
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
        }
    }
    // An empty plan is never kept: the plans kept so far stay as they are.
    if (noWalls_) return;
    std::string folder;
    if (!StateFolder(folder, error)) {
        say_("wallview: the plan cannot be kept: " + error);
    } else if (!KeepPlan(folder, startSeconds_, walls, keptPlan_, error)) {
        say_("wallview: " + error);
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
        }
    }
    if (!editorEnded_) return;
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

void SessionKeeper::Started(uint32_t startTimeOfDay) {
    RecordingStart start;
    start.version = version_;
    start.startTimeOfDay = startTimeOfDay;
    start.planPath = startWalls_.empty() ? std::string() : startPlan_;
    start.startWalls = startWalls_;
    recording_.emplace(start);
}

void SessionKeeper::Delivered(const HostInput& input) {
    if (!recording_) return;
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
    if (!written && !saidUnnamedKey_) {
        saidUnnamedKey_ = true;
        say_("wallview: a key with no name in replay scripts was pressed; the recording leaves it out");
    }
}

void SessionKeeper::ShotTaken(uint64_t dueMs, const std::string& file) {
    if (recording_) recording_->Shot(dueMs, file);
}
