// wallview's settings file under the command line: good files, each kind of
// bad line, the command line over the file, --config and --no-config, and
// --print-config read back as a settings file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/shared/settings_file.h"
#include "hosts/window/parts/window_options.h"
#include "tests/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// A config home of the test's own, with wallview/wallview.conf holding a
// text when one is given.
class SettingsFileTest : public ::testing::Test {
protected:
    // The process's id keeps test programs that run at the same time out of each other's folder.
    // Clearing it first removes what an earlier process with the same id may have left.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("wallview-settings-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "wallview");
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Usual() const { return (folder_ / "wallview" / "wallview.conf").string(); }
    // Binary, so that the CR LF and NUL bytes of the cases reach the file unchanged. The stream is
    // a temporary, closed at the end of the statement, so the text is in the file before Settle
    // reads it.
    void Write(const std::string& path, const std::string& text) const {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Settles the options as the program would from its command line, with the config home pointed
    // at the test's folder. The variable is set only for the length of the call, and the result is
    // complete before home puts the old value back.
    SettledOptions Settle(const std::vector<std::string>& args, WindowOptions& options) const {
        ScopedEnv home("XDG_CONFIG_HOME", folder_.c_str());
        // argv[0] is the program's name, as main gets it. The other pointers go into args, which
        // outlives the call.
        std::vector<const char*> argv{"wallview"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        return SettleWindowOptions(static_cast<int>(argv.size()), argv.data(), options);
    }

    fs::path folder_;
};

// Each case gives a settings file, a command line and a predicate over the options that come out,
// so a case checks only the settings it is about.
TEST_F(SettingsFileTest, GoodFilesAndTheCommandLineOverThem) {
    struct Case {
        const char* why;
        std::string file;
        std::vector<std::string> args;
        std::function<bool(const WindowOptions&)> holds;
    };
    const std::vector<Case> cases = {
        {"no file: the defaults",
         "",
         {},
         [](const WindowOptions& o) {
             // A scale of 0 is what is left when none is given. A file cannot ask for it, since
             // the values it may give start at 1.
             return o.scale == 0 && o.volume == 50 && o.scaling == Scaling::Sharp && o.pauseWhenInactive &&
                    o.muteWhenInactive && !o.fullScreen;
         }},
        {"every kind of value",
         "# my settings\n\nscale = 3\nscaling=nearest\n  volume   =  30  \nfullscreen = yes\nmute = no\n"
         "pause-when-inactive = no\nmute-when-inactive = no\n",
         {},
         [](const WindowOptions& o) {
             // The file mixes spacing around '=', a comment and an empty line, none of which may
             // change a value.
             return o.scale == 3 && o.scaling == Scaling::Nearest && o.volume == 30 && o.fullScreen && !o.mute &&
                    !o.pauseWhenInactive && !o.muteWhenInactive;
         }},
        {"CR LF lines, a byte-order mark, no end of line",
         "\xEF\xBB\xBFvolume = 7\r\nscale = 2",
         {},
         [](const WindowOptions& o) { return o.volume == 7 && o.scale == 2; }},
        {"a setting twice: the last",
         "volume = 1\nvolume = 2\n",
         {},
         [](const WindowOptions& o) { return o.volume == 2; }},
        {"the command line wins",
         "volume = 30\nscaling = integer\nfullscreen = yes\n",
         {"--volume", "80", "--no-fullscreen"},
         [](const WindowOptions& o) { return o.volume == 80 && o.scaling == Scaling::Integer && !o.fullScreen; }},
        {"a window size on the command line over a scale in the file",
         "scale = 4\n",
         {"--window", "800x600"},
         [](const WindowOptions& o) { return o.scale == 0 && o.windowWidth == 800 && o.windowHeight == 600; }},
        {"a switch turned on on the command line",
         "pause-when-inactive = no\n",
         {"--pause-when-inactive"},
         [](const WindowOptions& o) { return o.pauseWhenInactive; }},
        {"--no-config reads none",
         "volume = 30\n",
         {"--no-config"},
         [](const WindowOptions& o) { return o.volume == 50; }},
        {"a '#' further on is the value's",
         "plan = /plans/a#1.plan\n",
         {},
         [](const WindowOptions& o) { return o.planFile == "/plans/a#1.plan"; }},
        {"--continue starts from the kept plan, not the file's plan; the recording stays",
         "plan = /plans/a.plan\nrecord = /r.script\n",
         {"--continue"},
         [](const WindowOptions& o) { return o.continueLast && o.planFile.empty() && o.recordFile == "/r.script"; }},
        {"--play keeps nothing of the session: the file's plan and recording are not used",
         "plan = /plans/a.plan\nrecord = /r.script\nvolume = 20\n",
         {"--play", "s.script"},
         [](const WindowOptions& o) {
             // The volume shows that the file is still read under --play: only its plan and its
             // recording are dropped.
             return o.playFile == "s.script" && o.planFile.empty() && o.recordFile.empty() && o.volume == 20;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An empty text in a case means no file at all, so the one from the case before has to go.
        // Removing a file that is not there is no error.
        fs::remove(Usual());
        if (!c.file.empty()) Write(Usual(), c.file);
        // New options for each case, so that nothing set by the one before can make a predicate
        // hold.
        WindowOptions options;
        SettledOptions settled = Settle(c.args, options);
        EXPECT_EQ(settled.exitCode, -1) << settled.error;
        // A failure here says no more than that the predicate was false; the trace above names the
        // case.
        EXPECT_TRUE(c.holds(options));
    }
}

TEST_F(SettingsFileTest, FileNamesAreFromTheSettingsFilesFolder) {
    Write(Usual(), "plan = room.plan\nrecord = /tmp/abs.script\n");
    WindowOptions options;
    ASSERT_EQ(Settle({}, options).exitCode, -1);
    // A relative name in the file is joined to the folder the file is in, so it means the same
    // wherever the program is started. The absolute name of the recording is left as it is.
    EXPECT_EQ(options.planFile, (folder_ / "wallview" / "room.plan").string());
    EXPECT_EQ(options.recordFile, "/tmp/abs.script");
    // The command line's stay as given (main takes them from the start folder).
    WindowOptions given;
    ASSERT_EQ(Settle({"--plan", "mine.plan"}, given).exitCode, -1);
    EXPECT_EQ(given.planFile, "mine.plan");
}

TEST_F(SettingsFileTest, BadLinesAreRefusedNamingTheFileAndLine) {
    struct Case {
        std::string file;
        // Compared as a beginning, so a case may stop short of the full message, as the list of
        // setting names does.
        std::string error;  // after "FILE:"
    };
    // help, config, continue and play are options of the command line but not settings, so a file
    // that uses them is refused like one with an unknown name. The last text is given with its
    // length, 12, because a string made from the literal alone would end at the NUL byte after
    // "volume = 3".
    const std::vector<Case> cases = {
        {"volume 30\n", "1: expected 'NAME = VALUE'"},
        {"# fine\nloudness = 3\n", "2: expected a setting's name (fullscreen, scale, window, scaling, volume, mute"},
        {"help = yes\n", "1: expected a setting's name"},
        {"config = other.conf\n", "1: expected a setting's name"},
        {"continue = yes\n", "1: expected a setting's name"},
        {"play = s.script\n", "1: expected a setting's name"},
        {"= 3\n", "1: expected a setting's name"},
        {"volume = 101\n", "1: expected a whole number from 0 to 100 for volume, not '101'"},
        {"volume =\n", "1: expected a whole number from 0 to 100 for volume, not ''"},
        {"scale = 17\n", "1: expected a whole number from 1 to 16 for scale"},
        {"window = 100x100\n", "1: expected WIDTHxHEIGHT, from 320x240 to 16384x16384 for window"},
        {"scaling = blurry\n", "1: expected sharp, nearest or integer for scaling"},
        {"fullscreen = true\n", "1: expected 'yes' or 'no' for fullscreen, not 'true'"},
        {"mute-when-inactive =\n", "1: expected 'yes' or 'no' for mute-when-inactive"},
        {"plan =\n", "1: expected a file name for plan"},
        {"scale = 2\nwindow = 800x600\n", "2: scale and window cannot both be given"},
        {"volume = 3\x1b[2J\n", "1: expected a whole number from 0 to 100 for volume, not '3\\x1b[2J'"},
        {std::string("volume = 3\0\n", 12), "1: expected text, not a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(Usual(), c.file);
        WindowOptions options;
        SettledOptions settled = Settle({}, options);
        EXPECT_EQ(settled.exitCode, UsageExitCode);
        // The mistake is in the file and not on the command line, so the usage text would be no
        // help.
        EXPECT_FALSE(settled.showUsage);
        EXPECT_EQ(settled.error.rfind(Usual() + ":" + c.error, 0), 0u) << settled.error;
        // The message stays on one line whatever bytes the file holds. The case with the byte 0x1b
        // shows how: the byte is written out as the four characters \x1b.
        EXPECT_EQ(settled.error.find('\n'), std::string::npos) << settled.error;
        // --no-config does not read it.
        EXPECT_EQ(Settle({"--no-config"}, options).exitCode, -1);
    }
}

TEST_F(SettingsFileTest, ConfigNamesAnotherFile) {
    std::string other = (folder_ / "other.conf").string();
    Write(other, "volume = 12\n");
    // The usual file has another volume, so a result of 12 shows which of the two was read.
    Write(Usual(), "volume = 99\n");
    WindowOptions options;
    ASSERT_EQ(Settle({"--config", other}, options).exitCode, -1);
    EXPECT_EQ(options.volume, 12);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string error;
    };
    const std::string missing = (folder_ / "missing.conf").string();
    // A file named with --config has to be readable: when it is missing the answer is 66, not the
    // defaults. Giving --config together with --no-config, or with an empty name, is a usage
    // error.
    const std::vector<Case> cases = {
        {{"--config", missing}, 66, "cannot read " + missing + ": No such file or directory"},
        {{"--config", folder_.string()}, 66, "cannot read " + folder_.string() + ": Is a directory"},
        {{"--config", other, "--no-config"}, UsageExitCode, "options --config and --no-config cannot both be given"},
        {{"--config="}, UsageExitCode, "bad value '' for --config: expected a file name"},
    };
    for (const Case& c : cases) {
        WindowOptions refused;
        SettledOptions settled = Settle(c.args, refused);
        EXPECT_EQ(settled.exitCode, c.exitCode) << c.error;
        EXPECT_EQ(settled.error, c.error);
    }
    // A missing usual file is no settings at all, a folder in its place is refused.
    fs::remove(Usual());
    EXPECT_EQ(Settle({}, options).exitCode, -1);
    // A folder can take the file's name only because the file was removed above.
    fs::create_directory(Usual());
    EXPECT_EQ(Settle({}, options).exitCode, 66);
}

// The printed text gives each setting with a comment saying where it came from. It is then used as
// the settings file itself, which has to lead to the same options without the command line.
TEST_F(SettingsFileTest, PrintConfigNamesSourcesAndReadsBackTheSame) {
    Write(Usual(), "# mine\nvolume = 30\n\nscaling = integer\nplan = /p/room.plan\n");
    WindowOptions options;
    // Printing ends the program, so the exit code is 0 and not -1, and the text comes back in
    // output.
    SettledOptions printed = Settle({"--print-config", "--scale", "2", "--no-mute-when-inactive"}, options);
    ASSERT_EQ(printed.exitCode, 0) << printed.error;
    const std::string& text = printed.output;
    for (const std::string& expected :
         {"# volume: " + Usual() + ":2\nvolume = 30\n", "# scaling: " + Usual() + ":4\nscaling = integer\n",
          std::string("# scale: the command line\nscale = 2\n"),
          std::string("# mute-when-inactive: the command line\nmute-when-inactive = no\n"),
          std::string("# fullscreen: default\nfullscreen = no\n"), std::string("# window: default, not set\n"),
          std::string("# record: default, not set\n")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
    }
    // Read back as the settings file, it gives the same settings.
    Write(Usual(), text);
    WindowOptions again;
    // Only --print-config is given this time, so the scale and mute-when-inactive, which came from
    // the command line before, can now come only from the file.
    SettledOptions reread = Settle({"--print-config"}, again);
    ASSERT_EQ(reread.exitCode, 0) << reread.error;
    EXPECT_EQ(again.volume, 30);
    EXPECT_EQ(again.scale, 2);
    EXPECT_EQ(again.scaling, Scaling::Integer);
    EXPECT_FALSE(again.muteWhenInactive);
    EXPECT_EQ(again.planFile, "/p/room.plan");
    // The window was printed as a comment only, since it was not set. A line giving it a value
    // next to "scale = 2" would have the file refused, as the two cannot both be given.
    EXPECT_EQ(again.windowWidth, 0);
}

}  // namespace
