// What the window keeps of a session, so that nothing the user makes is
// lost: the plan, written when the editor ends (or the program is ended
// while it runs) to --plan FILE and, when it holds a wall, as a new kept
// plan of the state folder (kept_plans.h), never over an earlier one; the
// recording of --record FILE, a replay script of
// every input with the program time it was delivered at, written when the
// program ends; and the names of the screenshots it took.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "hosts/shared/plan_file.h"
#include "hosts/shared/recording.h"
#include "hosts/window/input_recorder.h"

class SessionKeeper : public InputRecorder {
public:
    // say: writes one line on standard error. startSeconds: when the
    // session started (seconds since 1970), which names its kept plan.
    SessionKeeper(std::string version, std::function<void(const std::string&)> say, int64_t startSeconds);

    // Before anything runs: reads the plan FILE (when given and there), or
    // with continueLast the newest kept plan (last.plan; when there is none
    // yet that is said and the editor starts empty), and checks that the
    // recording can be written, by trying (nothing is left). Returns -1 to
    // go on, or the exit code of a refusal (64 the recording's target, 65 a
    // bad plan, 66 a plan that cannot be read), its line said.
    int Prepare(const std::string& planFile, const std::string& recordFile, bool continueLast = false);
    // Whether a plan or the recording could not be written (each failure
    // said): the program then ends with exit code 73.
    bool WriteFailed() const { return writeFailed_; }
    // The walls the editor starts with.
    std::vector<EditorWall> StartWalls() const;
    // The editor ended with these walls: the plan is written.
    void EditorEnded(const std::vector<EditorWall>& walls);
    // The display was lost with the program running (its walls now, the
    // editor's while it runs): the plan, when the editor has not ended yet,
    // and the recording are written as at the end. Returns the exit code to
    // end with: 1, or 73 when a file could not be written.
    int DisplayLost(const std::vector<EditorWall>& walls);
    // The program has ended: the recording is written, and a line says
    // where the plan is kept and how to go on with it.
    void ProgramEnded();

    // InputRecorder.
    void Started(uint32_t startTimeOfDay) override;
    void Delivered(const HostInput& input) override;
    void ShotTaken(uint64_t dueMs, const std::string& file) override;

private:
    std::string version_;
    std::function<void(const std::string&)> say_;
    int64_t startSeconds_ = 0;
    std::string planFile_;
    std::string recordFile_;
    std::string startPlan_;  // the file the start walls came from
    std::vector<PlanWall> startWalls_;
    bool editorEnded_ = false;
    bool noWalls_ = false;                // the editor ended with none: nothing new kept
    std::string planWritten_;             // --plan FILE, when written whole
    std::string keptPlan_;                // the new kept plan, when written whole
    std::optional<Recording> recording_;  // while recording
    bool saidUnnamedKey_ = false;
    bool saidFull_ = false;
    bool writeFailed_ = false;
};
