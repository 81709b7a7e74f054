// The window's log: each line whole after its time and process id, the
// oldest lines dropped first to keep the file under its limit, and never
// written through a symbolic link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/window/parts/log_file.h"
#include "tests/replay_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text of a log line after its time and process id.
std::string Said(const std::string& line) {
    static const std::regex stamp("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ \\[\\d+\\] ");
    std::smatch match;
    if (!std::regex_search(line, match, stamp)) return "<no time and id: " + line + ">";
    return match.suffix();
}

TEST(WindowLog, WritesWholeLinesAfterTheirTimeAndProcess) {
    ReplayFolder folder(false);
    WindowLog log;
    std::string error;
    ASSERT_TRUE(OpenWindowLog(log, (folder / "wallview").string(), error)) << error;
    EXPECT_EQ(log.path, (folder / "wallview" / "wallview.log").string());
    AddLogLine(log, "Runtime error 002 at 0000:5F91.");
    AddLogLine(log, "two\nlines in one");
    AddLogLine(log, std::string(LogLineMost + 100, 'x'));
    CloseWindowLog(log);
    AddLogLine(log, "after the log is closed");

    std::vector<std::string> lines = LinesOf(folder.Read("wallview/wallview.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Said(lines[0]), "Runtime error 002 at 0000:5F91.");
    EXPECT_EQ(Said(lines[1]), "two lines in one");
    EXPECT_EQ(Said(lines[2]), std::string(LogLineMost, 'x'));
    EXPECT_NE(lines[0].find("[" + std::to_string(getpid()) + "]"), std::string::npos);
    // The lines of this run are kept as written, for a dialog.
    std::vector<std::string> run = RunLines(log);
    ASSERT_EQ(run.size(), 4u);
    EXPECT_EQ(run[1], "two\nlines in one");
    EXPECT_EQ(run[3], "after the log is closed");
    EXPECT_EQ(fs::status(folder / "wallview").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(WindowLog, DropsTheOldestLinesToStayUnderItsLimit) {
    ReplayFolder folder(false);
    // An earlier log just under the limit, its last line without a newline
    // (a crash midway through it).
    fs::create_directory(folder / "wallview");
    std::string old;
    for (int i = 0; old.size() < LogLimit - 200; ++i) old += "old line " + std::to_string(i) + "\n";
    old += "cut short";
    folder.Write("wallview/wallview.log", old);

    WindowLog log;
    std::string error;
    ASSERT_TRUE(OpenWindowLog(log, (folder / "wallview").string(), error)) << error;
    for (int i = 0; i < 20; ++i) AddLogLine(log, "new line " + std::to_string(i));
    std::string text = folder.Read("wallview/wallview.log");
    EXPECT_LE(text.size(), LogLimit);
    EXPECT_GT(text.size(), LogKeep / 2);
    std::vector<std::string> lines = LinesOf(text);
    // Starts at the beginning of a kept old line, ends with every new line.
    EXPECT_EQ(lines.front().rfind("old line ", 0), 0u) << lines.front();
    EXPECT_EQ(Said(lines.back()), "new line 19");
    EXPECT_EQ(Said(lines[lines.size() - 20]), "new line 0");
    EXPECT_FALSE(fs::exists(folder / "wallview" / (".wallview.log." + std::to_string(getpid()))));
    CloseWindowLog(log);
}

TEST(WindowLog, NeverWritesThroughALink) {
    ReplayFolder folder(false);
    folder.Write("theirs", "not yours\n");
    std::string error;
    // A link in place of the log file: the line is not written anywhere.
    fs::create_directory(folder / "state");
    fs::create_symlink(folder / "theirs", folder / "state" / "wallview.log");
    WindowLog log;
    ASSERT_TRUE(OpenWindowLog(log, (folder / "state").string(), error)) << error;
    AddLogLine(log, "a line");
    CloseWindowLog(log);
    EXPECT_EQ(folder.Read("theirs"), "not yours\n");
    // A link in place of the folder: no log.
    fs::create_directory(folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere", folder / "linked");
    WindowLog linked;
    EXPECT_FALSE(OpenWindowLog(linked, (folder / "linked").string(), error));
    EXPECT_NE(error.find("linked"), std::string::npos) << error;
    AddLogLine(linked, "a line");
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

}  // namespace
