// Plan files: reading and writing them, and the editor starting from one and
// keeping its walls in one, end to end through wallview-replay --plan.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/shared/plan_file.h"
#include "hosts/shared/script.h"
#include "tests/replay_support.h"
#include "tests/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// Tests plan files at two levels. The PlanFile tests call the parser, formatter, reader and path
// lookup directly; the ReplayPlan tests run the replay program in a folder of their own with a
// timed script of clicks and keys, then look at its exit code, error text, dumps, shots and the
// plan it leaves. Both levels share this header line and the table of bad plans, so the program
// must blame the same line as the parser.
std::string Header() { return "# wallview plan 1\n"; }

// A plan of count walls along a row of the grid.
std::string ManyWalls(int count) {
    std::string text;
    // ManyWalls(2) gives "0 0 1 5" and "1 0 2 5", so the number of lines equals the number of
    // walls, which the limit tests rely on.
    for (int i = 0; i < count; ++i) text += std::to_string(i) + " 0 " + std::to_string(i + 1) + " 5\n";
    return text;
}

struct BadPlan {
    const char* what;
    std::string text;
    int line;
    const char* says;
};

const std::vector<BadPlan>& BadPlans() {
    static const std::vector<BadPlan> plans = {
        {"empty file", "", 1, "first line must be '# wallview plan 1'"},
        {"walls without the header", "100 100 200 100\n", 1, "not a wallview plan"},
        {"header with blanks after it", "# wallview plan 1 \n", 1, "version '1 ' is not known"},
        {"a later version", "# wallview plan 2\n1 2 3 4\n", 1, "version '2' is not known"},
        {"header after a byte-order mark", "\xEF\xBB\xBF# wallview plan 1\n", 1, "starts with a byte order mark"},
        {"lines ended by CR alone", "# wallview plan 1\r1 2 3 4\r", 1, "a line ends in CR alone"},
        {"a CR inside a line", Header() + "1 2\r3 4\n", 2, "a line ends in CR alone"},
        {"header in capitals", "# WALLVIEW PLAN 1\n", 1, "not a wallview plan"},
        {"three numbers", Header() + "# a comment\n\n1 2 3\n", 4, "four numbers"},
        {"five numbers", Header() + "1 2 3 4\n1 2 3 4 5\n", 3, "four numbers"},
        {"a word", Header() + "1 2 x 4\n", 2, "'x' is not a whole number"},
        {"a fraction", Header() + "1 2 3.5 4\n", 2, "'3.5' is not a whole number"},
        {"a plus sign", Header() + "+1 2 3 4\n", 2, "'+1' is not a whole number"},
        {"a lone minus sign", Header() + "1 - 3 4\n", 2, "'-' is not a whole number"},
        {"commas", Header() + "1,2,3,4\n", 2, "four numbers"},
        {"a NUL byte", Header() + std::string("1 2 3 4\n5 6 7 8", 15) + std::string(1, '\0') + "\n", 3,
         "holds a NUL byte"},
        {"a NUL byte in a comment", Header() + "# a" + std::string(1, '\0') + "b\n", 2, "holds a NUL byte"},
        {"just above the range", Header() + "1 2 32768 4\n", 2, "'32768' is outside -32768..32767"},
        {"just below the range", Header() + "-32769 2 3 4\n", 2, "'-32769' is outside -32768..32767"},
        {"far beyond any integer", Header() + "1 2 3 99999999999999999999999\n", 2, "is outside -32768..32767"},
        {"251 walls, after comments and blank lines", Header() + "# room\n\n" + ManyWalls(251), 254,
         "more than 250 walls"},
    };
    return plans;
}

// Each word takes the place of the first coordinate, once in a plan line and once in a script's
// wall line, and both parsers must agree on it. The empty word leaves only "1 2 3", which is
// refused for having three numbers.
TEST(PlanFile, AScriptsWallsTakeTheSameNumbersAsAPlan) {
    // One rule for coordinates: a plus sign is refused in both.
    struct Case {
        const char* word;
        bool good;
    } cases[] = {{"5", true},   {"-5", true},   {"-0", true},     {"007", true},     {"+5", false},
                 {"5-", false}, {"--5", false}, {"32768", false}, {"-32769", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::string word = c.word;
        std::vector<PlanWall> walls;
        std::string error;
        EXPECT_EQ(ParsePlan(Header() + word + " 1 2 3\n", walls, error), c.good) << error;
        // A new Script for each word, so no wall from an earlier one can affect the result.
        Script script;
        EXPECT_EQ(ParseScript("wall " + word + " 1 2 3\n", script, error), c.good) << error;
    }
}

TEST(PlanFile, AFileOverTheLimitIsRefusedUnread) {
    ReplayFolder folder(false);
    std::string path = (folder / "big.plan").string();
    std::string error;
    std::vector<PlanWall> walls;
    // At the limit it is read; one byte more is refused.
    std::string text = Header() + std::string(PlanMaxBytes - Header().size(), '#');
    // The padding is one long comment without a newline, valid at any length, so only the size
    // decides between this call and the next.
    EXPECT_TRUE(ParsePlan(text, walls, error)) << error;
    EXPECT_FALSE(ParsePlan(text + "#", walls, error));
    EXPECT_EQ(error, "larger than 64 KB: not a plan (250 walls take at most some 7 KB)");
    // A sparse file of 2 GB is refused by its size.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate sets the size without writing data. The number stays below 2147483647, so it fits
    // even a 32-bit signed offset.
    ASSERT_EQ(::ftruncate(fd, 2'000'000'000), 0);
    ::close(fd);
    EXPECT_EQ(ReadPlanFile(path, walls, error), PlanRead::Bad);
    // ReadPlanFile puts the path before the parser's message. There is no line number, since the
    // size of the whole file is at fault.
    EXPECT_EQ(error, path + ": larger than 64 KB: not a plan (250 walls take at most some 7 KB)");
}

TEST(PlanFile, EveryBadFormIsRefusedWithItsLine) {
    for (const BadPlan& plan : BadPlans()) {
        SCOPED_TRACE(plan.what);
        // Starts with a wall in it, so the last check shows that a failed parse empties the list
        // and does not leave old walls behind.
        std::vector<PlanWall> walls = {{1, 2, 3, 4}};
        std::string error;
        EXPECT_FALSE(ParsePlan(plan.text, walls, error));
        EXPECT_EQ(error.rfind("line " + std::to_string(plan.line) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(plan.says), std::string::npos) << error;
        EXPECT_TRUE(walls.empty());
    }
}

TEST(PlanFile, CommentsBlankLinesAndTheLimitsRead) {
    // Mixes CRLF and LF endings, tabs, leading blanks, a comment after a wall, a line of blanks
    // only and a last line without a newline. 007 must come out as decimal 7 and -0 as 0.
    std::string text =
        "# wallview plan 1\r\n"
        "\t# a room\r\n"
        "\r\n"
        "120 60\t200 60   # the top wall\n"
        "  -32768 -32768 32767 32767\n"
        "007 -0 0 0\n"
        "   \n"
        "5 5 5 5";  // no newline at the end
    std::vector<PlanWall> walls;
    std::string error;
    ASSERT_TRUE(ParsePlan(text, walls, error)) << error;
    std::vector<PlanWall> expected = {{120, 60, 200, 60}, {-32768, -32768, 32767, 32767}, {7, 0, 0, 0}, {5, 5, 5, 5}};
    EXPECT_EQ(walls, expected);

    // A header alone is a valid plan without walls. The list still holds the four walls from
    // above, so it also has to be emptied when the parse succeeds.
    ASSERT_TRUE(ParsePlan(Header(), walls, error)) << error;
    EXPECT_TRUE(walls.empty());
    // 250 walls is the most a plan may hold; the table of bad plans has the case of 251.
    ASSERT_TRUE(ParsePlan(Header() + ManyWalls(250), walls, error)) << error;
    EXPECT_EQ(walls.size(), 250u);
}

TEST(PlanFile, WhatIsWrittenReadsBack) {
    // Covers both ends of the coordinate range, a negative number next to zero, and a wall whose
    // two ends are the same point.
    std::vector<PlanWall> walls = {{100, 100, 200, 100}, {-32768, 32767, 0, -1}, {5, 5, 5, 5}};
    std::string text = FormatPlan(walls);
    EXPECT_EQ(text.rfind(Header(), 0), 0u);
    std::vector<PlanWall> back;
    std::string error;
    ASSERT_TRUE(ParsePlan(text, back, error)) << error;
    EXPECT_EQ(back, walls);
}

// Four outcomes are told apart: Missing when nothing has that name, Unreadable when something is
// there but is no file to read, Bad when the text does not parse, and Loaded. A path that leads
// through a plain file, like a-file/below, counts as Unreadable and not as Missing.
TEST(PlanFile, ReadingTellsMissingFromUnreadable) {
    ReplayFolder folder(false);
    std::vector<PlanWall> walls;
    std::string error;
    EXPECT_EQ(ReadPlanFile((folder / "none.plan").string(), walls, error), PlanRead::Missing);

    fs::create_directory(folder / "a-folder");
    ASSERT_EQ(mkfifo((folder / "a-pipe").c_str(), 0600), 0);
    folder.Write("a-file", "x");
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"a-folder", "Is a directory"},
        {"a-pipe", "not a plain file"},  // read without waiting for a writer
        {"a-file/below", "Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (folder / c.name).string();
        EXPECT_EQ(ReadPlanFile(path, walls, error), PlanRead::Unreadable);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }

    folder.Write("bad.plan", Header() + "1 2 3\n");
    std::string bad = (folder / "bad.plan").string();
    EXPECT_EQ(ReadPlanFile(bad, walls, error), PlanRead::Bad);
    // The path comes first, then the parser's own message with its line, so the user sees both the
    // file and the place in it.
    EXPECT_EQ(error, bad + ": line 2: expected a wall as four numbers 'x1 y1 x2 y2'");

    folder.Write("good.plan", Header() + "1 2 3 4\n");
    EXPECT_EQ(ReadPlanFile((folder / "good.plan").string(), walls, error), PlanRead::Loaded);
    EXPECT_EQ(walls, std::vector<PlanWall>({{1, 2, 3, 4}}));
}

TEST(PlanFile, LastPlanIsKeptInTheStateFolder) {
    ReplayFolder folder(false);
    std::string top = folder.path().string();
    // The slash at the end is deliberate: the expected path must not have it doubled.
    std::string named = top + "/state/";
    // A relative XDG_STATE_HOME is treated like an unset one, and both fall back to .local/state
    // under HOME.
    struct Case {
        const char* what;
        const char* state;  // XDG_STATE_HOME, or null for unset
        std::string expected;
    } cases[] = {
        {"state folder named", named.c_str(), top + "/state/wallview/last.plan"},
        {"state folder not absolute", "state", top + "/home/.local/state/wallview/last.plan"},
        {"no state folder", nullptr, top + "/home/.local/state/wallview/last.plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv home("HOME", (top + "/home").c_str());
        ScopedEnv xdg("XDG_STATE_HOME", c.state);
        std::string path, error;
        ASSERT_TRUE(LastPlanPath(path, error)) << error;
        EXPECT_EQ(path, c.expected);
        struct stat info;
        // LastPlanPath does more than name the file: by the time it returns, the folder for it has
        // to exist, open to its owner only.
        ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // A file where the folder should be.
    folder.Write("blocked", "");
    // The state folder is now a plain file, so no wallview folder can be made below it, and the
    // error has to name the folder that failed.
    ScopedEnv xdg("XDG_STATE_HOME", (top + "/blocked").c_str());
    std::string path, error;
    EXPECT_FALSE(LastPlanPath(path, error));
    EXPECT_NE(error.find(top + "/blocked/wallview"), std::string::npos) << error;
}

// ---- End to end -------------------------------------------------------------

using Script = ReplayScript;

using Wall = DumpWall;

void ExpectSameWalls(const Json& a, const Json& b) { ExpectWallsAre(MapWalls(a), MapWalls(b)); }

// Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value. After a
// failed read the walls returned will normally fail the caller's comparison as well.
std::vector<PlanWall> PlanIn(const ReplayFolder& folder, const std::string& name) {
    std::vector<PlanWall> walls;
    std::string error;
    EXPECT_EQ(ReadPlanFile((folder / name).string(), walls, error), PlanRead::Loaded) << error;
    return walls;
}

// A room, a wall out from its corner, then the anchor dragged away and a
// short wall on its own: the chain is broken once, and two walls cross.
int DrawRoom(Script& s) {
    // Places the anchor at (120, 60) without drawing. ms carries the script's clock: Drag and
    // Click each take a start time and return the time at which the next action may begin.
    int ms = s.Drag(0, 120, 60);
    // Each click draws a wall from the anchor and moves the anchor to the wall's end, so these
    // five clicks give the first five walls of RoomPlan, the last of them from (120, 60) to (240,
    // 20).
    for (auto [x, y] : {std::pair{200, 60}, {200, 140}, {120, 140}, {120, 60}, {240, 20}}) ms = s.Click(ms, x, y);
    ms = s.Drag(ms, 150, 30);
    return s.Click(ms, 150, 170);
}
// What DrawRoom must leave in the plan, in drawing order. The sixth wall starts at (150, 30) and
// not at (240, 20) where the fifth ended, so a plan that kept only a chain of points would fail
// here.
const std::vector<PlanWall> RoomPlan = {{120, 60, 200, 60},  {200, 60, 200, 140}, {200, 140, 120, 140},
                                        {120, 140, 120, 60}, {120, 60, 240, 20},  {150, 30, 150, 170}};

// After the walls: the pointer somewhere, a shot of the editor with its
// rubber band from the anchor, one more wall from the anchor, and the
// walk-through.
void GoOnAndWalk(Script& s, int ms) {
    // The rubber band ends at the pointer, so the pointer needs a fixed place for the two editor
    // shots to be comparable byte for byte.
    s.At(ms, "mouse 63 187");
    s.At(ms + 60, "shot editor.png");
    ms = s.Click(ms + 100, 300, 100);
    s.At(ms, "shot editor-after.png");
    // This Esc leaves the editor; the one at ms + 1000 ends the walk-through, and the dump has to
    // fall between them.
    s.At(ms + 50, "press esc").At(ms + 100, "release esc");
    s.At(ms + 600, "dump walking");
    s.At(ms + 1000, "press esc");
}

TEST(ReplayPlan, DrawnSavedAndLoadedTheEditorLooksTheSame) {
    // By hand, all the way.
    ReplayFolder hand;
    Script drawn;
    // The inner call runs first, since its result is an argument, so the room is in the script
    // before the steps that follow it.
    GoOnAndWalk(drawn, DrawRoom(drawn));
    ReplayResult result = hand.RunWithOptions("--plan room.plan", drawn.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    std::vector<PlanWall> all = RoomPlan;
    // The extra wall runs from the end of the last room wall, (150, 170), to the click at (300,
    // 100).
    all.push_back({150, 170, 300, 100});
    EXPECT_EQ(PlanIn(hand, "room.plan"), all);

    // The room drawn and kept, then loaded and gone on from.
    ReplayFolder kept;
    Script first;
    int ms = DrawRoom(first);
    first.At(ms, "press esc").At(ms + 50, "release esc").At(ms + 500, "press esc");
    result = kept.RunWithOptions("--plan room.plan", first.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(PlanIn(kept, "room.plan"), RoomPlan);
    Script second;
    // No anchor is placed in this script. The click at (300, 100) gives the expected wall only if
    // loading the plan puts the anchor at the end of its last wall, (150, 170).
    GoOnAndWalk(second, 0);
    result = kept.RunWithOptions("--plan room.plan", second.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");

    for (const char* shot : {"editor.png", "editor-after.png"}) {
        SCOPED_TRACE(shot);
        // Compared through EXPECT_TRUE below, so a difference does not print two whole PNG files
        // into the test log.
        std::string a = hand.Read(shot), b = kept.Read(shot);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "the loaded editor's picture differs from the hand-drawn one";
    }
    Json handDump = hand.Dump("walking"), keptDump = kept.Dump("walking");
    ExpectSameWalls(handDump, keptDump);
    // Six walls from the loaded plan and one drawn after it.
    EXPECT_EQ(keptDump["wallCount"].num(), 7);
    // Only the wall drawn after loading clicked.
    ASSERT_EQ(keptDump["tones"].size(), 1u);
    EXPECT_EQ(keptDump["tones"][0][0].num(), 3000);
    EXPECT_EQ(PlanIn(kept, "room.plan"), all);
}

TEST(ReplayPlan, WallsAtTheEdgesOfTheRangeLoadAndDraw) {
    ReplayFolder folder;
    // Two diagonals over the whole range, a level wall far wider than the screen, and two walls of
    // zero length, one of them on the last pixel of a 320 by 200 screen. All five must load and be
    // drawn without upsetting the run.
    folder.Write("far.plan", Header() +
                                 "-32768 -32768 32767 32767\n32767 -32768 -32768 32767\n"
                                 "-32768 100 32767 100\n0 0 0 0\n319 199 319 199\n");
    Script s;
    s.At(0, "mouse 7 13").At(100, "shot far.png").At(150, "press esc").At(200, "release esc");
    s.At(700, "dump walking").At(1200, "press esc");
    ReplayResult result = folder.RunWithOptions("--plan far.plan", s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    Json walking = folder.Dump("walking");
    ASSERT_EQ(walking["wallCount"].num(), 5);
    EXPECT_EQ(walking["walls"][0]["mapX1"].num(), -32768);
    EXPECT_EQ(walking["walls"][1]["mapX1"].num(), 32767);
    std::vector<uint8_t> shot, palette;
    ASSERT_TRUE(ReadShot(folder / "far.png", shot, palette));
    // The level wall along row 100 crosses the whole screen; the dot at
    // (0, 100) under it shows colour 0.
    EXPECT_EQ(shot[100 * 320 + 0], 0);
    // Pixels lie row by row, 320 to a row, so this is index 32002: row 100, column 2, clear of the
    // grid dot in column 0.
    EXPECT_EQ(shot[100 * 320 + 2], 15);
}

TEST(ReplayPlan, BadPlanIsRefusedBeforeAnythingRunsAndKeptAsItWas) {
    for (const BadPlan& plan : BadPlans()) {
        SCOPED_TRACE(plan.what);
        ReplayFolder folder;
        // Written from a std::string, so the NUL bytes in some of the plans belong to the text
        // that is compared again after the run.
        folder.Write("my.plan", plan.text);
        ReplayResult result =
            folder.RunWithOptions("--plan my.plan", "atexit end\nat 0 press esc\nat 10 release esc\n");
        // 65 stands for a plan that was read but is not valid; a plan that cannot be read at all
        // gives 66 in the next test.
        EXPECT_EQ(result.exitCode, 65);
        std::string prefix = "wallview-replay: my.plan: line " + std::to_string(plan.line) + ": ";
        EXPECT_EQ(result.errors.rfind(prefix, 0), 0u) << result.errors;
        // Exactly one line of errors: the message is not followed by the usage text, and no second
        // complaint comes after it.
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
        EXPECT_TRUE(folder.Read("my.plan") == plan.text);
        // The script asks for a dump named "end" at exit, so a missing end.json shows that the
        // program never started.
        EXPECT_FALSE(fs::exists(folder / "end.json")) << "the program ran";
    }
}

TEST(ReplayPlan, PlanThatCannotBeReadIsRefused) {
    ReplayFolder folder;
    fs::create_directory(folder / "plans");
    // A folder stands in for an unreadable plan because this fails for root as well, unlike a file
    // without read permission.
    ReplayResult result = folder.RunWithOptions("--plan plans", "atexit end\nat 0 press esc\n");
    EXPECT_EQ(result.exitCode, 66);
    EXPECT_EQ(result.errors, "wallview-replay: cannot read the plan plans: Is a directory\n");
    EXPECT_FALSE(fs::exists(folder / "end.json"));
    EXPECT_TRUE(fs::is_directory(folder / "plans"));
}

TEST(ReplayPlan, CommandLineFormsAreChecked) {
    ReplayFolder folder;
    struct Case {
        const char* options;
        const char* says;
    } cases[] = {
        {"--plan", "wallview-replay: no SCRIPT given\n"},  // script.txt taken as the plan
        {"--plan ''", "wallview-replay: bad value '' for --plan: expected a file name\n"},
        {"--plain a.plan", "wallview-replay: unknown option '--plain'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ReplayResult result = folder.RunWithOptions(c.options, "at 0 press esc\n");
        // 64 is the code for a wrong command line or script, and for the command line the usage
        // text follows the message.
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(
            result.errors,
            std::string(c.says) +
                "usage: wallview-replay [--plan FILE] [--video FILE [--video-size WxH]] SCRIPT | --help | --version\n");
    }
}

// Runs a script that draws two walls and goes on walking, keeping the plan
// at planPath; returns what the run said on standard error.
ReplayResult DrawTwoWallsAndWalk(const ReplayFolder& folder, const std::string& planPath) {
    Script s;
    // There is no Drag first, so this first click already draws a wall, from the place where the
    // editor's anchor starts. The next click adds the second.
    int ms = s.Click(0, 200, 100);
    ms = s.Click(ms, 200, 150);
    s.At(ms, "press esc").At(ms + 50, "release esc");
    s.At(ms + 600, "dump walking").At(ms + 1000, "press esc");
    return folder.RunWithOptions("--plan '" + planPath + "'", s.Text());
}

// The run then ends with exit code 73, as for any file it could not write.
TEST(ReplayPlan, PlanThatCannotBeWrittenLeavesTheOldOneAndTheProgramGoesOn) {
    ReplayFolder folder;
    ReplayResult result = DrawTwoWallsAndWalk(folder, "no-such-folder/room.plan");
    EXPECT_EQ(result.exitCode, 73);
    EXPECT_EQ(result.errors, "wallview-replay: cannot write no-such-folder/room.plan: No such file or directory\n");
    // The failed write does not stop the session: the walk-through still starts and has both
    // walls.
    EXPECT_EQ(folder.Dump("walking")["wallCount"].num(), 2);

    // A read-only folder and a full disk, each a small file system of a
    // mount namespace of the test's own that holds the old plan.
    if (std::system("unshare -rm true 2>/dev/null") != 0) GTEST_SKIP() << "no user and mount namespaces here";
    std::string old = Header() + "1 2 3 4\n";
    folder.Write("old.plan", old);
    // makeIt is joined to the program's start with &&, so it has to succeed. The filler asks for
    // 64 KB of an 8 KB file system, which makes head fail, and the closing true hides that.
    struct Case {
        const char* what;
        const char* makeIt;  // run in the namespace with the file system at $0
        const char* reason;
    } cases[] = {
        {"read-only", "mount -o remount,ro \"$0\"", "Read-only file system"},
        {"full", "head -c 65536 /dev/zero >\"$0/filler\" 2>/dev/null; true", "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The earlier run left a dump that also has two walls; kept, it would let the check at the
        // end pass even if this run wrote none.
        fs::remove(folder / "walking.json");
        // In the second round the folder is already there, which create_directory accepts without
        // an error.
        fs::create_directory(folder / "small");
        std::string dir = folder.path().string();
        // The inner script is in single quotes, so $0, $? and $rc are left to the inner shell,
        // where $0 is the mount folder given as the last argument. The old plan is copied in
        // before makeIt, as neither state would let it in later. The program runs from the outer
        // folder, so its dump and errors do not need the small file system. rc is saved because cp
        // and ls would replace $?, and both results are copied out because the mount goes away
        // with its namespace.
        std::string command = "cd '" + dir +
                              "' && unshare -rm sh -c 'mount -t tmpfs -o size=8k tmpfs \"$0\" && "
                              "cp old.plan \"$0/room.plan\" && " +
                              c.makeIt +
                              " && " WALLVIEW_REPLAY
                              " --plan \"$0/room.plan\" script.txt 2>errors.txt; "
                              "rc=$?; cp \"$0/room.plan\" after.plan; ls -a \"$0\" >listing.txt; exit $rc' '" +
                              dir + "/small'";
        Script s;
        // One click is enough here: with the wall of the old plan it makes the two that the dump
        // must show.
        int ms = s.Click(0, 200, 100);
        s.At(ms, "press esc").At(ms + 50, "release esc");
        s.At(ms + 600, "dump walking").At(ms + 1000, "press esc");
        folder.Write("script.txt", s.Text());
        int status = std::system(command.c_str());
        // system returns a wait status and not the exit code, and WEXITSTATUS means something only
        // if the shell exited normally.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 73) << folder.Read("errors.txt");
        std::string errors = folder.Read("errors.txt");
        EXPECT_EQ(errors, "wallview-replay: cannot write " + dir + "/small/room.plan: " + c.reason + "\n");
        EXPECT_EQ(folder.Read("after.plan"), old);
        // The old plan's wall and the one drawn after it, in the walk-through.
        EXPECT_EQ(folder.Dump("walking")["wallCount"].num(), 2);
        // No temporary file left beside it.
        EXPECT_EQ(folder.Read("listing.txt").find("room.plan."), std::string::npos) << folder.Read("listing.txt");
    }
}

TEST(ReplayPlan, EndedWhileTheEditorRunsThePlanIsKept) {
    struct Case {
        const char* what;
        const char* end;  // what ends the program, or "" for the script running out
        int exitCode;
    } cases[] = {
        {"user break", "break", 255},
        {"script runs out", "", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayFolder folder;
        folder.Write("room.plan", Header() + "100 100 100 150\n");
        Script s;
        int ms = s.Click(0, 200, 150);
        // For the empty string no line is added, so the script simply ends after the click.
        if (c.end[0] != '\0') s.At(ms + 100, c.end);
        // The dump at exit is the only way to see the state here, since both runs end before any
        // timed dump.
        s.extra = "atexit end\n";
        ReplayResult result = folder.RunWithOptions("--plan room.plan", s.Text());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
        EXPECT_EQ(folder.Dump("end")["frameCount"].num(), 0) << "still in the editor";
        // The new wall starts at (100, 150), the end of the loaded one, and is saved although the
        // editor was never left with Esc.
        EXPECT_EQ(PlanIn(folder, "room.plan"), std::vector<PlanWall>({{100, 100, 100, 150}, {100, 150, 200, 150}}));
    }
}

TEST(ReplayPlan, ScriptWallsStartTheEditorAndNoFileIsWrittenUnasked) {
    ReplayFolder folder;
    Script s;
    // extra goes ahead of the timed lines in the script, as it must, because a wall line after an
    // at line is refused.
    s.extra = "wall 120 60 200 60\nwall 200 60 200 140\n";
    int ms = s.Click(0, 120, 140);
    s.At(ms, "press esc").At(ms + 50, "release esc");
    s.At(ms + 600, "dump walking").At(ms + 1000, "press esc");
    // Taken before the run, so that the comparison below catches any file the run adds beyond the
    // named ones.
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(folder.path())) before.push_back(entry.path().filename());
    ReplayResult result = folder.Run(s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    Json walking = folder.Dump("walking");
    ASSERT_EQ(walking["wallCount"].num(), 3);
    EXPECT_EQ(walking["walls"][2]["mapX1"].num(), 200);  // from the last wall's end
    EXPECT_EQ(walking["walls"][2]["mapY1"].num(), 140);
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder.path())) after.push_back(entry.path().filename());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    // errors.txt and script.txt come from running the program, and the three walking files from
    // the dump. A plan written without --plan would be one name too many.
    before.insert(before.end(), {"errors.txt", "script.txt", "walking.dac", "walking.frame", "walking.json"});
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);

    // With --plan naming a file that is not there yet, the script's walls
    // start the editor and the plan is written; with one that is there, the
    // two would both say where the editor starts.
    result = folder.RunWithOptions("--plan new.plan", s.Text());
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(PlanIn(folder, "new.plan").size(), 3u);
    // The same command as before now fails, because the first run has created new.plan and the
    // script still has its own walls.
    result = folder.RunWithOptions("--plan new.plan", s.Text());
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_EQ(result.errors,
              "wallview-replay: script.txt: line 1: the script gives the editor's first walls, and so does the "
              "plan new.plan\n");

    // 40000 is above 32767 and gets the same message as a missing number.
    struct Bad {
        const char* line;
        const char* says;
    } bad[] = {
        {"wall 1 2 3", "line 1: expected 'wall X1 Y1 X2 Y2'"},
        {"wall 1 2 3 40000", "line 1: expected 'wall X1 Y1 X2 Y2'"},
        {"at 0 mouse 1 1\nwall 1 2 3 4", "line 2: 'wall' must come before any 'at' line"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        result = folder.Run(std::string(b.line) + "\n");
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.errors, std::string("wallview-replay: script.txt: ") + b.says + "\n");
    }
    std::string many;
    for (int i = 0; i < 251; ++i) many += "wall 0 0 5 5\n";
    result = folder.Run(many);
    EXPECT_EQ(result.errors, "wallview-replay: script.txt: line 251: more than 250 walls\n");
}

}  // namespace
