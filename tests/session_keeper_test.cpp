// What the window keeps of a session, without a window: the plan refused or
// taken at the start, written to --plan FILE and to last.plan when the editor
// ends, the lines that say where, and the recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/shared/script.h"
#include "hosts/window/parts/session_keeper.h"
#include "tests/replay_support.h"
#include "tests/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// A keeper whose lines are kept, with its state folder in folder.
struct Kept {
    std::vector<std::string> lines;
    SessionKeeper keeper{"wallview 9.9.9", [this](const std::string& line) { lines.push_back(line); }};
};

const std::string Header = "# wallview plan 1\n";

TEST(SessionKeeper, RefusesBeforeAnythingRuns) {
    ReplayFolder folder(false);
    folder.Write("bad.plan", Header + "1 2 3\n");
    fs::create_directory(folder / "plans");
    struct Case {
        const char* what;
        std::string plan, record;
        int exitCode;
        std::string line;
    } cases[] = {
        {"a bad plan", (folder / "bad.plan").string(), "", 65,
         "wallview: " + (folder / "bad.plan").string() + ": line 2: expected a wall as four numbers 'x1 y1 x2 y2'"},
        {"a plan that is a folder", (folder / "plans").string(), "", 66,
         "wallview: cannot read the plan " + (folder / "plans").string() + ": Is a directory"},
        {"a recording in no folder", "", (folder / "gone/session.script").string(), 64,
         "wallview: --record: cannot write " + (folder / "gone/session.script").string() +
             ": No such file or directory"},
        {"a recording into a device that fails", "", "/dev/full", 64,
         "wallview: --record: cannot write /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kept kept;
        EXPECT_EQ(kept.keeper.Prepare(c.plan, c.record), c.exitCode);
        EXPECT_EQ(kept.lines, std::vector<std::string>{c.line});
    }
    EXPECT_EQ(folder.Read("bad.plan"), Header + "1 2 3\n");
}

TEST(SessionKeeper, KeepsThePlanInBothPlacesAndSaysWhere) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    std::string plan = (folder / "my room.plan").string();
    folder.Write("my room.plan", Header + "10 20 30 40\n");
    Kept kept;
    ASSERT_EQ(kept.keeper.Prepare(plan, ""), -1);
    std::vector<EditorWall> start = kept.keeper.StartWalls();
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(start[0].x2, 30);

    kept.keeper.EditorEnded({{10, 20, 30, 40}, {30, 40, 50, 60}});
    kept.keeper.ProgramEnded();
    std::string written = Header + "# x1 y1 x2 y2: a wall's two endpoints, one wall a line\n10 20 30 40\n30 40 50 60\n";
    EXPECT_EQ(folder.Read("my room.plan"), written);
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), written);
    EXPECT_EQ(kept.lines, std::vector<std::string>{"wallview: the plan is kept in " + plan +
                                                   "; go on drawing it with: wallview --plan '" + plan + "'"});

    // Without --plan, in last.plan only; and nothing said when the editor
    // never ended.
    Kept second;
    ASSERT_EQ(second.keeper.Prepare("", ""), -1);
    EXPECT_TRUE(second.keeper.StartWalls().empty());
    second.keeper.EditorEnded({});
    second.keeper.ProgramEnded();
    std::string last = (folder / "state/wallview/last.plan").string();
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), FormatPlan({}));
    EXPECT_EQ(second.lines, std::vector<std::string>{"wallview: the plan is kept in " + last +
                                                     "; go on drawing it with: wallview --plan " + last});
    Kept third;
    ASSERT_EQ(third.keeper.Prepare("", ""), -1);
    third.keeper.ProgramEnded();
    EXPECT_TRUE(third.lines.empty());
}

TEST(SessionKeeper, APlanThatCannotBeWrittenIsStillKeptInTheStateFolder) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    std::string plan = (folder / "gone/room.plan").string();
    Kept kept;
    ASSERT_EQ(kept.keeper.Prepare(plan, ""), -1);  // not there: the editor starts empty
    kept.keeper.EditorEnded({{1, 2, 3, 4}});
    kept.keeper.ProgramEnded();
    std::string last = (folder / "state/wallview/last.plan").string();
    EXPECT_EQ(kept.lines, (std::vector<std::string>{"wallview: cannot write " + plan + ": No such file or directory",
                                                    "wallview: the plan is kept in " + last +
                                                        "; go on drawing it with: wallview --plan " + last}));
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), FormatPlan({{1, 2, 3, 4}}));

    // Nowhere at all: said, and no line about where it is kept.
    folder.Write("blocked", "");
    ScopedEnv blocked("XDG_STATE_HOME", (folder / "blocked").c_str());
    Kept nowhere;
    ASSERT_EQ(nowhere.keeper.Prepare(plan, ""), -1);
    nowhere.keeper.EditorEnded({{1, 2, 3, 4}});
    nowhere.keeper.ProgramEnded();
    ASSERT_EQ(nowhere.lines.size(), 2u);
    EXPECT_EQ(nowhere.lines[0].rfind("wallview: the plan cannot be kept: cannot make the folder ", 0), 0u)
        << nowhere.lines[0];
    EXPECT_EQ(nowhere.lines[1], "wallview: cannot write " + plan + ": No such file or directory");
    EXPECT_TRUE(nowhere.keeper.WriteFailed()) << "the program ends with 73";
}

// A lost display keeps the plan as the editor has it and the recording; an
// editor ended before it had drawn the plan's walls leaves the plan alone.
TEST(SessionKeeper, ALostDisplayKeepsWhatWasDrawnAndNeverLessThanThePlan) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    std::string plan = (folder / "room.plan").string();
    const std::string start = FormatPlan({{1, 2, 3, 4}, {3, 4, 5, 6}});
    folder.Write("room.plan", start);
    struct Case {
        const char* what;
        std::vector<EditorWall> walls;  // the editor's when the display goes
        std::string plan;               // then in room.plan
    } cases[] = {
        {"a wall drawn after the plan's",
         {{1, 2, 3, 4}, {3, 4, 5, 6}, {5, 6, 7, 8}},
         FormatPlan({{1, 2, 3, 4}, {3, 4, 5, 6}, {5, 6, 7, 8}})},
        {"the plan's walls still being drawn", {{1, 2, 3, 4}}, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("room.plan", start);
        Kept kept;
        ASSERT_EQ(kept.keeper.Prepare(plan, (folder / "s.script").string()), -1);
        kept.keeper.Started(0);
        EXPECT_EQ(kept.keeper.DisplayLost(c.walls), 1);
        EXPECT_EQ(folder.Read("room.plan"), c.plan);
        EXPECT_NE(folder.Read("s.script").find("\nwall 3 4 5 6\n"), std::string::npos);
        EXPECT_FALSE(kept.keeper.WriteFailed());
    }
}

TEST(SessionKeeper, RecordsWhatWasDeliveredFromThePlansWalls) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    folder.Write("room.plan", Header + "10 20 30 40\n");
    std::string record = (folder / "session.script").string();
    Kept kept;
    ASSERT_EQ(kept.keeper.Prepare((folder / "room.plan").string(), record), -1);
    kept.keeper.Started(((9 * 60 + 30) * 60) * 100);
    HostInput mouse;
    mouse.kind = HostInput::Kind::Mouse;
    mouse.dueMs = 5;
    mouse.x = 17;
    mouse.y = 33;
    kept.keeper.Delivered(mouse);
    kept.keeper.ShotTaken(6, "wallview-0001.png");
    HostInput esc;
    esc.kind = HostInput::Kind::KeyDown;
    esc.dueMs = 900;
    esc.scanCode = 0x01;
    kept.keeper.Delivered(esc);
    kept.keeper.EditorEnded({{10, 20, 30, 40}});
    kept.keeper.ProgramEnded();

    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(folder.Read("session.script"), script, error)) << error;
    EXPECT_EQ(script.startTimeOfDay, 9u * 360000 + 30 * 6000);
    EXPECT_EQ(script.startWalls, std::vector<PlanWall>({{10, 20, 30, 40}}));
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0].kind, EventKind::Mouse);
    EXPECT_EQ(script.events[0].timeUs, 5000u);
    EXPECT_EQ(script.events[1].kind, EventKind::Shot);
    EXPECT_EQ(script.events[2].kind, EventKind::KeyPress);
    EXPECT_EQ(script.events[2].timeUs, 900000u);
    ASSERT_EQ(kept.lines.size(), 2u);
    EXPECT_EQ(kept.lines[0],
              "wallview: the session is recorded in " + record + "; replay it with: wallview-replay " + record);
}

// The window says, once, when its recording reaches the longest session a
// replay takes.
TEST(SessionKeeper, SaysWhenTheRecordingIsFull) {
    ReplayFolder folder(false);
    Kept kept;
    ASSERT_EQ(kept.keeper.Prepare("", (folder / "s.script").string()), -1);
    kept.keeper.Started(0);
    HostInput input;
    input.kind = HostInput::Kind::Mouse;
    for (uint64_t ms : {MaxEventMs - 1, MaxEventMs + 1, MaxEventMs + 2}) {
        input.dueMs = ms;
        kept.keeper.Delivered(input);
    }
    EXPECT_EQ(kept.lines, std::vector<std::string>{"wallview: the session has reached 24 hours, the longest a "
                                                   "recording can be replayed; the recording ends here and the "
                                                   "program goes on"});
}

}  // namespace
