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

}  // namespace
