// What the window keeps of a session, without a window: the plan refused or
// taken at the start, written to --plan FILE and to last.plan when the editor
// ends, the lines that say where, and the recording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/shared/script.h"
#include "hosts/window/parts/kept_plans.h"
#include "hosts/window/parts/session_keeper.h"
#include "tests/replay_support.h"
#include "tests/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// A keeper whose lines are kept, with its state folder in folder.
struct Kept {
    // The keeper's lines come back through a callback that holds this, so a Kept has to stay where
    // it was made: a copy or a move would leave the callback appending to the old object's lines.
    explicit Kept(int64_t start = 0)
        : keeper(
              "wallview 9.9.9", [this](const std::string& line) { lines.push_back(line); }, start) {}
    // Declared before keeper, so it is built first and destroyed last, and the callback has a
    // vector to append to for the whole of the keeper's life.
    std::vector<std::string> lines;
    SessionKeeper keeper;
};

const std::string Header = "# wallview plan 1\n";

// Prepare returns an exit code when the session must not start and -1 when it may. Each case here
// has to be refused by Prepare alone, with no Started or EditorEnded after it.
TEST(SessionKeeper, RefusesBeforeAnythingRuns) {
    ReplayFolder folder(false);
    folder.Write("bad.plan", Header + "1 2 3\n");
    // A folder where a plan file is expected: it exists, but reading it fails, which is a
    // different refusal from a plan with bad text.
    fs::create_directory(folder / "plans");
    struct Case {
        const char* what;
        std::string plan, record;
        // 65 is for a plan whose text is wrong, 66 for one that cannot be read, and 64 for a
        // recording that cannot be written.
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
        // A new keeper for each case, so that lines holds just what this refusal said.
        Kept kept;
        EXPECT_EQ(kept.keeper.Prepare(c.plan, c.record), c.exitCode);
        // The whole vector is compared, so a second line would fail the test as surely as a wrong
        // one.
        EXPECT_EQ(kept.lines, std::vector<std::string>{c.line});
    }
    // Refusing a plan must not rewrite it: the text the user has to mend is still there byte for
    // byte.
    EXPECT_EQ(folder.Read("bad.plan"), Header + "1 2 3\n");
}

// 2027-01-03 00:47:40 UTC.
constexpr int64_t Start = 1798937260;

// A name is the start in UTC, with dashes where the time would have colons, then a number of three
// digits. Its parts run from the largest unit to the smallest, so sorting names as plain text
// sorts the plans by time.
TEST(SessionKeeper, NamesKeptPlansByTheirStartInTimeOrder) {
    EXPECT_EQ(KeptPlanName(Start, 1), "2027-01-03T00-47-40Z-001.plan");
    // 2027 has 365 days, so adding 86400 * 365 seconds gives the same day and time one year on.
    EXPECT_EQ(KeptPlanName(Start + 86400 * 365, 12), "2028-01-03T00-47-40Z-012.plan");
    // The time is compared before the number: 40Z-999 sorts ahead of 41Z-001.
    EXPECT_LT(KeptPlanName(Start, 999), KeptPlanName(Start + 1, 1));
    // The padding with zeros matters here: 002 sorts before 010, where a bare 2 would sort after
    // 10.
    EXPECT_LT(KeptPlanName(Start, 2), KeptPlanName(Start, 10));
}

// Session after session, each with its start, its walls (none: an empty
// session; nullopt: the editor never ended) and the kept plans after it.
TEST(SessionKeeper, KeepsEverySessionsPlanAndNeverOverwritesOne) {
    struct Session {
        int64_t start;
        // nullopt and an empty vector are different cases: with nullopt EditorEnded is not called
        // and nothing is said, with an empty vector it is called with no walls and the closing
        // line says so.
        std::optional<std::vector<EditorWall>> walls;
        std::vector<std::string> kept;  // the names in plans/, oldest first
        std::string last;               // last.plan ("" for none)
        // Either the full text, or "continue:" and a plan's name, which the loop below turns into
        // the full line once the sequence's folder is known. "" means that no line is expected.
        std::string line;               // the closing line
    };
    const std::vector<EditorWall> room{{10, 20, 30, 40}, {30, 40, 50, 60}};
    const std::vector<EditorWall> other{{1, 2, 3, 4}};
    // The number counts plans within one start second. A second plan from Start gets 2, while one
    // from Start + 120 begins again at 1.
    const std::string n1 = KeptPlanName(Start, 1), n2 = KeptPlanName(Start, 2), n3 = KeptPlanName(Start + 120, 1);
    const std::string empty = "wallview: no walls were drawn: nothing new is kept, the kept plans are as they were";
    struct Sequence {
        const char* what;
        std::vector<Session> sessions;
    } sequences[] = {
        {"a room, an empty session, a session ended in the editor, a second room",
         {{Start, room, {n1}, FormatPlan(room), "continue:" + n1},
          {Start + 60, std::vector<EditorWall>{}, {n1}, FormatPlan(room), empty},
          {Start + 90, std::nullopt, {n1}, FormatPlan(room), ""},
          {Start + 120, other, {n1, n3}, FormatPlan(other), "continue:" + n3}}},
        {"two sessions started in the same second",
         {{Start, room, {n1}, FormatPlan(room), "continue:" + n1},
          {Start, other, {n1, n2}, FormatPlan(other), "continue:" + n2}}},
        {"nothing ever kept", {{Start, std::vector<EditorWall>{}, {}, "", empty}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        // Each sequence has a folder of its own, but its sessions share it, since what one session
        // leaves for the next is what is tested.
        ReplayFolder folder(false);
        // The path is a temporary that lasts to the end of this statement. That is enough, because
        // ScopedEnv hands it to setenv, which copies it. ScopedEnv keeps the pointer to the name,
        // though, so the name has to outlive it, as a literal does.
        ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
        std::string plans = (folder / "state/wallview/plans").string();
        // The text of the sequence's first kept plan as the last session left it, empty until
        // there is one.
        std::string before;
        for (const Session& session : sequence.sessions) {
            SCOPED_TRACE(session.start);
            // A new keeper for each session, as a new run of the program would have: only the
            // files in the folder carry over.
            Kept kept(session.start);
            ASSERT_EQ(kept.keeper.Prepare("", ""), -1);
            // Skipped for the session that never ended its editor, though ProgramEnded still
            // follows. That session must leave both the plans and last.plan as they were.
            if (session.walls) kept.keeper.EditorEnded(*session.walls);
            kept.keeper.ProgramEnded();
            EXPECT_EQ(KeptPlanNames(plans), session.kept);
            std::string line = session.line;
            // rfind with position 0 tests only the start of the string. "continue:" is 9
            // characters long, so substr(9) leaves the bare file name.
            if (line.rfind("continue:", 0) == 0) {
                line = "wallview: the plan is kept in " + plans + "/" + line.substr(9) +
                       "; go on drawing it with: wallview --continue";
            }
            EXPECT_EQ(kept.lines, line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
            // Until a plan has been kept there is no last.plan, which counts as "" here, so Read
            // is called only for a file that exists.
            EXPECT_EQ(fs::exists(folder / "state/wallview/last.plan") ? folder.Read("state/wallview/last.plan") : "",
                      session.last);
            // What was kept before is as it was.
            if (!before.empty()) {
                // Checked after each later session, including one from the same second, whose plan
                // must take the next number and not this file.
                EXPECT_EQ(folder.Read("state/wallview/plans/" + n1), before);
            }
            // In the sequence that keeps nothing there is no such file, so it is read only when
            // the session's list of kept plans has a name in it.
            if (!session.kept.empty()) before = folder.Read("state/wallview/plans/" + n1);
        }
        // Nothing else in the folder: no temporary file left.
        std::size_t files = 0;
        // A directory_iterator made with no path is the end, so the distance is the number of
        // entries. Iterating over a folder that does not exist throws, hence the check, as plans/
        // need not exist when nothing was kept.
        if (fs::exists(plans)) files = std::distance(fs::directory_iterator(plans), fs::directory_iterator());
        EXPECT_EQ(files, sequence.sessions.back().kept.size());
    }
}

// Runs 101 sessions a second apart, one more than the limit, in a folder that already holds files
// which are not kept plans. The oldest plan has to go, and the other files must neither count
// towards the hundred nor be removed in its place.
TEST(SessionKeeper, KeepsTheNewestHundredPlans) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    std::string plans = (folder / "state/wallview/plans").string();
    fs::create_directories(plans);
    folder.Write("state/wallview/plans/notes.txt", "mine");  // not a kept plan: left alone
    // Left behind by a process that ended while keeping its plan (no
    // process has a pid that large): removed. One of a live one stays.
    folder.Write("state/wallview/plans/.keeping-2147483646.plan", "half");
    // The parent is another process that is running during the test, so a file with its pid has to
    // be taken for one still being written.
    std::string live = ".keeping-" + std::to_string(::getppid()) + ".plan";
    folder.Write("state/wallview/plans/" + live, "being written");
    // The wall's first number is i, so a plan's text tells which session it came from: 100 for the
    // newest.
    for (int16_t i = 0; i < 101; ++i) {
        Kept kept(Start + i);
        ASSERT_EQ(kept.keeper.Prepare("", ""), -1);
        kept.keeper.EditorEnded({{i, 0, 5, 5}});
        kept.keeper.ProgramEnded();
    }
    std::vector<std::string> names = KeptPlanNames(plans);
    // An ASSERT, because front() and back() below need a vector that is not empty.
    ASSERT_EQ(names.size(), 100u);
    // With 101 plans made and 100 kept, the one from Start + 0 is gone and the one from Start + 1
    // is the oldest.
    EXPECT_EQ(names.front(), KeptPlanName(Start + 1, 1));
    EXPECT_EQ(names.back(), KeptPlanName(Start + 100, 1));
    EXPECT_EQ(folder.Read("state/wallview/plans/" + names.back()), FormatPlan({{100, 0, 5, 5}}));
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), FormatPlan({{100, 0, 5, 5}}));
    EXPECT_EQ(folder.Read("state/wallview/plans/notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(folder / "state/wallview/plans/.keeping-2147483646.plan"));
    EXPECT_EQ(folder.Read("state/wallview/plans/" + live), "being written");
}

TEST(SessionKeeper, ContinuesTheNewestKeptPlan) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    // Nothing kept yet: said, and the editor starts empty.
    Kept first(Start);
    // The third argument asks for the last kept plan. Having none is no refusal: Prepare still
    // returns -1.
    ASSERT_EQ(first.keeper.Prepare("", "", true), -1);
    EXPECT_TRUE(first.keeper.StartWalls().empty());
    EXPECT_EQ(first.lines, std::vector<std::string>{"wallview: no plan is kept yet; starting an empty editor"});
    // ProgramEnded is not called for this keeper. The next one finds the plan all the same, so
    // EditorEnded is the step that writes it.
    first.keeper.EditorEnded({{10, 20, 30, 40}});

    Kept second(Start + 10);
    ASSERT_EQ(second.keeper.Prepare("", "", true), -1);
    EXPECT_EQ(second.keeper.StartWalls(), std::vector<EditorWall>({{10, 20, 30, 40}}));
    second.keeper.EditorEnded({{10, 20, 30, 40}, {30, 40, 50, 60}});
    // The plan continued is kept as it was; the result is a new one.
    std::string plans = (folder / "state/wallview/plans").string();
    // The second session started from the first one's walls, yet its result is a file under its
    // own start time.
    EXPECT_EQ(KeptPlanNames(plans), (std::vector<std::string>{KeptPlanName(Start, 1), KeptPlanName(Start + 10, 1)}));
    EXPECT_EQ(folder.Read("state/wallview/plans/" + KeptPlanName(Start, 1)), FormatPlan({{10, 20, 30, 40}}));
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), FormatPlan({{10, 20, 30, 40}, {30, 40, 50, 60}}));

    // A damaged last.plan is refused as a bad --plan is, and left as it is.
    folder.Write("state/wallview/last.plan", Header + "1 2\n");
    Kept third(Start + 20);
    // Refused although plans/ still holds two good plans: --continue goes by last.plan and does
    // not fall back on an older one.
    EXPECT_EQ(third.keeper.Prepare("", "", true), 65);
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), Header + "1 2\n");
}

TEST(SessionKeeper, APlanFileIsWrittenAndKeptToo) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    // The space in the name is why the closing line puts the file in quotes: the command can then
    // be pasted into a shell as it stands.
    std::string plan = (folder / "my room.plan").string();
    folder.Write("my room.plan", Header + "10 20 30 40\n");
    // Set to the owner's read and write alone, so that a replacement made with wider default
    // permissions would show up below.
    fs::permissions(folder / "my room.plan", fs::perms::owner_read | fs::perms::owner_write);
    Kept kept(Start);
    ASSERT_EQ(kept.keeper.Prepare(plan, ""), -1);
    EXPECT_EQ(kept.keeper.StartWalls(), std::vector<EditorWall>({{10, 20, 30, 40}}));
    kept.keeper.EditorEnded({{10, 20, 30, 40}, {30, 40, 50, 60}});
    kept.keeper.ProgramEnded();
    std::string written = FormatPlan({{10, 20, 30, 40}, {30, 40, 50, 60}});
    std::string copy = (folder / "state/wallview/plans").string() + "/" + KeptPlanName(Start, 1);
    EXPECT_EQ(folder.Read("my room.plan"), written);
    // Replaced with the mode it had.
    EXPECT_EQ(fs::status(folder / "my room.plan").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(folder.Read("state/wallview/plans/" + KeptPlanName(Start, 1)), written);
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), written);
    // One line names both places, and the command it gives goes on from the user's own file, not
    // from the copy.
    EXPECT_EQ(kept.lines, std::vector<std::string>{"wallview: the plan is kept in " + plan + " (and a copy in " + copy +
                                                   "); go on drawing it with: wallview --plan '" + plan + "'"});

    // An empty plan is still written to FILE, and keeps nothing. (With
    // FILE's walls to start from, the editor never ends with fewer.)
    fs::remove(folder / "my room.plan");
    Kept empty(Start + 5);
    ASSERT_EQ(empty.keeper.Prepare(plan, ""), -1);
    empty.keeper.EditorEnded({});
    empty.keeper.ProgramEnded();
    EXPECT_EQ(folder.Read("my room.plan"), FormatPlan({}));
    // Still the first session's two walls: an empty plan does not replace the last one kept.
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), written);
    // No copy was made this time, so the line leaves out the part about it.
    EXPECT_EQ(empty.lines, std::vector<std::string>{"wallview: the plan is kept in " + plan +
                                                    "; go on drawing it with: wallview --plan '" + plan + "'"});
}

TEST(SessionKeeper, APlanThatCannotBeWrittenIsStillKeptInTheStateFolder) {
    ReplayFolder folder(false);
    ScopedEnv state("XDG_STATE_HOME", (folder / "state").c_str());
    // The folder gone/ does not exist. For a plan that shows only when it is written at the end,
    // while a recording in such a folder is refused by Prepare.
    std::string plan = (folder / "gone/room.plan").string();
    Kept kept(Start);
    ASSERT_EQ(kept.keeper.Prepare(plan, ""), -1);  // not there: the editor starts empty
    kept.keeper.EditorEnded({{1, 2, 3, 4}});
    kept.keeper.ProgramEnded();
    std::string copy = (folder / "state/wallview/plans").string() + "/" + KeptPlanName(Start, 1);
    // First the failure, then where the plan is after all. The command is --continue here, as FILE
    // was not written and cannot be gone on from.
    EXPECT_EQ(kept.lines, (std::vector<std::string>{"wallview: cannot write " + plan + ": No such file or directory",
                                                    "wallview: the plan is kept in " + copy +
                                                        "; go on drawing it with: wallview --continue"}));
    EXPECT_EQ(folder.Read("state/wallview/last.plan"), FormatPlan({{1, 2, 3, 4}}));

    // Nowhere at all: said, and no line about where it is kept.
    folder.Write("blocked", "");
    // blocked is a plain file, so no folder can be made under it. Both ScopedEnv objects set the
    // same variable. They are destroyed in reverse order, so this one puts back the value set by
    // state, and state then puts back the original.
    ScopedEnv blocked("XDG_STATE_HOME", (folder / "blocked").c_str());
    Kept nowhere(Start);
    ASSERT_EQ(nowhere.keeper.Prepare(plan, ""), -1);
    nowhere.keeper.EditorEnded({{1, 2, 3, 4}});
    nowhere.keeper.ProgramEnded();
    ASSERT_EQ(nowhere.lines.size(), 2u);
    EXPECT_EQ(nowhere.lines[0], "wallview: cannot write " + plan + ": No such file or directory");
    // Only the start is compared, since the rest names a folder and a reason.
    EXPECT_EQ(nowhere.lines[1].rfind("wallview: the plan cannot be kept: cannot make the folder ", 0), 0u)
        << nowhere.lines[1];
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
        // Written again for each case, because the first one replaces it with three walls.
        folder.Write("room.plan", start);
        Kept kept;
        ASSERT_EQ(kept.keeper.Prepare(plan, (folder / "s.script").string()), -1);
        kept.keeper.Started(0);
        // The number of walls decides: three against the plan's two is written to room.plan, one
        // against two leaves the file alone.
        EXPECT_EQ(kept.keeper.DisplayLost(c.walls), 1);
        EXPECT_EQ(folder.Read("room.plan"), c.plan);
        // The plan's second wall has to be in the recording in both cases, even where the editor
        // had not drawn it yet. The line ends on both sides make it match a whole line.
        EXPECT_NE(folder.Read("s.script").find("\nwall 3 4 5 6\n"), std::string::npos);
        // Leaving the plan alone on purpose does not count as a failed write.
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
    // The time of day in hundredths of a second: 9:30 is 34200 seconds, so 3420000.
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
    // The recording is checked by reading it back with the parser for scripts, not by comparing
    // its text.
    ASSERT_TRUE(ParseScript(folder.Read("session.script"), script, error)) << error;
    // The same 9:30 by another route: 360000 hundredths to the hour and 6000 to the minute give
    // 3240000 + 180000 = 3420000.
    EXPECT_EQ(script.startTimeOfDay, 9u * 360000 + 30 * 6000);
    EXPECT_EQ(script.startWalls, std::vector<PlanWall>({{10, 20, 30, 40}}));
    ASSERT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.events[0].kind, EventKind::Mouse);
    // Input is delivered in milliseconds and a script's events are in microseconds, so 5 becomes
    // 5000.
    EXPECT_EQ(script.events[0].timeUs, 5000u);
    EXPECT_EQ(script.events[1].kind, EventKind::Shot);
    EXPECT_EQ(script.events[2].kind, EventKind::KeyPress);
    EXPECT_EQ(script.events[2].timeUs, 900000u);
    // Two lines are expected, and the one about the recording comes first.
    ASSERT_EQ(kept.lines.size(), 2u);
    EXPECT_EQ(kept.lines[0], "wallview: the session is recorded in " + record + "; replay it with: wallview-replay " +
                                 record + " or watch it with: wallview --play " + record);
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
    // The first time is within the limit and says nothing, the second is past it and brings the
    // line, and the third must not bring it again.
    for (uint64_t ms : {MaxEventMs - 1, MaxEventMs + 1, MaxEventMs + 2}) {
        input.dueMs = ms;
        kept.keeper.Delivered(input);
    }
    EXPECT_EQ(kept.lines, std::vector<std::string>{"wallview: the session has reached 24 hours, the longest a "
                                                   "recording can be replayed; the recording ends here and the "
                                                   "program goes on"});
}

}  // namespace
