// What wallview-replay writes when writing fails: the run ends at once with
// exit code 73, one line names the file and the reason, and no file is left
// half-written.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "tests/replay_support.h"

namespace {

namespace fs = std::filesystem;

// The editor ends at 150 ms; the walk-through runs from there.
const char* EndEditor = "at 100 press esc\nat 150 release esc\n";

std::vector<std::string> HiddenFiles(const ReplayFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        std::string name = entry.path().filename().string();
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

bool Exists(const ReplayFolder& folder, const std::string& name) {
    std::error_code ignored;
    return fs::exists(folder / name, ignored);
}

TEST(ReplayOutput, AFileThatCannotBeWrittenEndsTheRunWith73) {
    struct Case {
        const char* why;
        std::string setup;  // shell text before the run
        std::string event;  // at 1000 ms, in the walk-through
        std::string message;
        std::vector<std::string> absent;
    } cases[] = {
        // The file size limit stops the 64000-byte frame part way, as a
        // full disk does.
        {"a dump on a disk that fills",
         "trap '' XFSZ; ulimit -f 40;",
         "dump d",
         std::string("cannot write d.frame: ") + std::strerror(EFBIG),
         {"d.json", "d.frame", "d.dac"}},
        {"a shot into a full device",
         "",
         "shot /dev/full",
         std::string("cannot write /dev/full: ") + std::strerror(ENOSPC),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        ReplayResult result = folder.Run(
            std::string(EndEditor) + "at 1000 " + c.event + "\nat 1500 dump after\nat 2000 press esc\natexit end\n",
            c.setup);
        EXPECT_EQ(result.exitCode, 73);
        EXPECT_EQ(result.errors, "wallview-replay: " + c.message + "\n");
        for (const std::string& name : c.absent) EXPECT_FALSE(Exists(folder, name)) << name;
        EXPECT_FALSE(Exists(folder, "after.json")) << "the run ended at the failure";
        EXPECT_EQ(HiddenFiles(folder), std::vector<std::string>{}) << "no temporary file is left";
        Json end = folder.Dump("end");
        EXPECT_EQ(end["exitCode"].num(), 73);
        EXPECT_EQ(end["keyboardVector"].text, "system");
    }
}

// A pipe that nobody reads stands where the exit record goes: it is not
// waited for.
TEST(ReplayOutput, AnExitRecordThatCannotBeWrittenGives73) {
    ReplayFolder folder;
    ASSERT_EQ(mkfifo((folder / "end.json").c_str(), 0600), 0);
    ReplayResult result = folder.Run(std::string(EndEditor) + "at 1000 press esc\natexit end\n");
    EXPECT_EQ(result.exitCode, 73);
    EXPECT_EQ(result.errors, std::string("wallview-replay: cannot write end.json: ") + std::strerror(ENXIO) + "\n");
    EXPECT_EQ(HiddenFiles(folder), std::vector<std::string>{});
}

// Two outputs that would write one file are refused before anything runs,
// and nothing is written.
TEST(ReplayOutput, OutputsThatWriteOneFileAreRefused) {
    struct Case {
        const char* why;
        std::string options;
        std::string events;  // at 1000 ms, and the end
        std::string message;
    } cases[] = {
        {"the plan and the exit record", "--plan X.json", "at 1000 press esc\natexit X\n",
         "--plan and atexit X both write X.json"},
        {"the plan and a dump's frame", "--plan d.frame", "at 1000 dump d\n", "--plan and dump d both write d.frame"},
        {"the plan and a shot, by another path", "--plan ./sub/../s.png", "at 1000 shot s.png\n",
         "--plan and shot s.png both write s.png"},
        {"the video and the plan", "--video v.mkv --plan v.mkv", "at 1000 press esc\n",
         "--plan and --video both write v.mkv"},
        {"the plan and a texture the program reads", "--plan ./r1", "at 1000 press esc\n",
         "--plan and the data file both write r1"},
        {"the video and a shot", "--video s.webm", "at 1000 shot s.webm\n",
         "--video and shot s.webm both write s.webm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        fs::create_directory(folder / "sub");
        ReplayResult result = folder.RunWithOptions(c.options, std::string(EndEditor) + c.events);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.errors, "wallview-replay: " + c.message + "\n");
        for (const char* name : {"X.json", "d.frame", "d.json", "s.png", "s.webm", "v.mkv"})
            EXPECT_FALSE(Exists(folder, name));
    }
    // A script may well write one screenshot twice.
    ReplayFolder folder;
    ReplayResult result =
        folder.RunWithOptions("--plan p.plan", std::string(EndEditor) + "at 500 shot s.png\nat 900 shot s.png\n");
    EXPECT_EQ(result.exitCode, 255) << result.errors;
    EXPECT_TRUE(Exists(folder, "s.png"));
}

// A script that never comes (a named pipe with no writer, a pipe that stays
// silent) is given up on the first signal, as a user break (255).
TEST(ReplayOutput, ASignalEndsTheWaitForTheScript) {
    struct Case {
        const char* why;
        std::string command;
    } cases[] = {
        {"a named pipe, SIGTERM", "timeout --preserve-status -k 5 1 '" WALLVIEW_REPLAY "' fifo"},
        {"a named pipe, SIGINT", "timeout --preserve-status -s INT -k 5 1 '" WALLVIEW_REPLAY "' fifo"},
        // Its only writer is the replay's own standard input, which says
        // nothing.
        {"a silent pipe", "timeout --preserve-status -k 5 1 '" WALLVIEW_REPLAY "' /dev/stdin <>fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
        ReplayResult result = folder.Shell(c.command);
        // 137 would be the kill that follows a signal ignored.
        EXPECT_EQ(result.exitCode, 255);
        EXPECT_EQ(result.errors, "");
    }
}

}  // namespace
