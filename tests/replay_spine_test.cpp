// The program end to end through wallview-replay: start-up, the ways it ends,
// the frame-rate figure, and the script's own errors.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <thread>

#include "tests/replay_support.h"

namespace {

// Ends the editor at once: Escape pressed and released.
const char* EndEditor = "at 100 press esc\nat 150 release esc\n";

TEST(ReplaySpine, NoMouseDriverStopsBeforeGraphics) {
    ReplayFolder folder;
    ReplayResult result = folder.Run("nomouse\nat 0 dump start\natexit end\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, "Mouse yok...\n");
    Json end = folder.Dump("end");
    EXPECT_FALSE(end["graphicsMode"].boolean);
}

TEST(ReplaySpine, EscapeInTheWalkThroughEndsWithExitCodeZero) {
    ReplayFolder folder;
    ReplayResult result = folder.Run(std::string(EndEditor) + "at 1000 dump walking\nat 2000 press esc\natexit end\n");
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    Json walking = folder.Dump("walking");
    EXPECT_EQ(walking["port60"].num(), 0x81);  // the editor's Escape release
    EXPECT_GT(walking["frameCount"].num(), 50);
    EXPECT_EQ(walking["keyboardVector"].text, "program");
    Json end = folder.Dump("end");
    EXPECT_EQ(end["keyboardVector"].text, "system");
    EXPECT_TRUE(end["graphicsMode"].boolean);
}

TEST(ReplaySpine, UserBreakEndsWith255AndPutsTheKeyboardBack) {
    struct Case {
        const char* where;
        std::string script;
    } cases[] = {
        {"before graphics", "at 0 break\natexit end\n"},
        {"in the editor", "at 500 break\natexit end\n"},
        {"walking", std::string(EndEditor) + "at 1000 break\natexit end\n"},
        {"script ran out", std::string(EndEditor) + "atexit end\n"},
        // Ctrl held with Pause is Ctrl+Break, as the keyboard sends it; the
        // Escape after it would otherwise end the walk with exit code 0.
        {"Ctrl and Pause, walking", std::string(EndEditor) + "at 1000 press ctrl\nat 1100 press pause\n"
                                                             "at 1200 release ctrl\nat 2000 press esc\natexit end\n"},
        {"right Ctrl and Pause, in the editor",
         "at 500 press rctrl\nat 600 press pause\nat 700 release rctrl\n"
         "at 1000 press esc\nat 1050 release esc\nat 2000 press esc\natexit end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ReplayFolder folder;
        ReplayResult result = folder.Run(c.script);
        EXPECT_EQ(result.exitCode, 255) << result.errors;
        EXPECT_EQ(folder.Dump("end")["keyboardVector"].text, "system");
    }
}

// The figure as the graphics library writes it: colour 14 on a colour-0 box
// from (280, 20) to (296, 28).
std::vector<uint8_t> FigureAt280By20(const char* text) { return Crop(TextAsDrawn(280, 20, text, 14), 280, 20, 17, 9); }

TEST(ReplaySpine, FrameRateFigureAt280By20) {
    // The figure is drawn after each frame copy once 0.4 s have passed and
    // is seen until the next copy: look at every refresh for a while.
    std::string script = EndEditor;
    for (int ms = 3000; ms < 4000; ms += 14)
        script += "at " + std::to_string(ms) + " shot s" + std::to_string(ms) + ".png\n";
    script += "at 4100 press esc\n";
    ReplayFolder folder;
    ReplayResult result = folder.Run(script);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    std::map<std::string, std::vector<uint8_t>> figures;
    for (const char* text : {"68", "69", "70", "71", "72"}) figures[text] = FigureAt280By20(text);
    std::map<std::string, int> seen;
    for (int ms = 3000; ms < 4000; ms += 14) {
        std::vector<uint8_t> pixels, palette;
        ASSERT_TRUE(ReadShot(folder / ("s" + std::to_string(ms) + ".png"), pixels, palette));
        std::vector<uint8_t> box = Crop(pixels, 280, 20, 17, 9);
        for (const auto& [text, figure] : figures) {
            if (box == figure) ++seen[text];
        }
    }
    int shown = 0;
    for (const auto& [text, count] : seen) shown += count;
    EXPECT_GE(shown, 2);
    EXPECT_GE(seen["70"], 1);
    EXPECT_EQ(seen["68"] + seen["72"], 0);
}

TEST(ReplaySpine, BadScriptsAreRefusedWithTheirLineNumber) {
    using namespace std::string_literals;
    struct Case {
        const char* why;
        std::string script;
        std::string message;
    } cases[] = {
        {"unknown command", "at 0 mouse 1 2\nfly 3\n", "line 2"},
        {"time backwards", "at 100 press a\nat 50 release a\n", "line 2"},
        {"missing number", "at 10 mouse 5\n", "line 1"},
        {"bad key", "at 10 press nokey\n", "line 1"},
        {"unwritable shot", "at 10 shot /nonexistent/folder/x.png\n",
         "line 1: cannot write /nonexistent/folder/x.png: No such file or directory"},
        {"dump name too long",
         "at 10 dump d\nat 20 dump "
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\n",
         "line 2: cannot write nnnnnnnnnn"},
        {"a folder as the shot", "at 10 shot /tmp\n", "line 1: cannot write /tmp: Is a directory"},
        {"late nomouse", "at 10 press a\nnomouse\n", "line 2"},
        {"bad byte", "at 10 byte 12\n", "line 1"},
        {"byte with a second prefix", "at 10 byte 0x0x1\n", "line 1: expected 'at MS byte 0xNN'"},
        {"byte of three digits", "at 10 byte 0x100\n", "line 1: expected 'at MS byte 0xNN'"},
        {"clock with signs", "clock +1:+2:+3.+4\n", "line 1: expected 'clock HH:MM:SS.hh'"},
        {"clock with spaces", "clock  1: 2: 3. 4\n", "line 1: expected 'clock HH:MM:SS.hh'"},
        {"time past 24 hours", "at 0 mouse 1 1\nat 86400001 break\n",
         "line 2: time 86400001 is past 24 hours (86400000 ms)"},
        {"time far in the future", "at 1000000000000 break\n", "line 1: time 1000000000000 is past 24 hours"},
        {"a dump over the exit record", "at 10 dump x\natexit x\n",
         "line 2: dump 'x' would write the exit record's file 'x.json'"},
        {"a shot over the exit record", "atexit x\nat 10 shot x.json\nat 20 dump y\n",
         "line 2: shot 'x.json' would write the exit record's file 'x.json'"},
        {"escape bytes shown escaped", "at 10 press \x1b[2J\n", "line 1: unknown key '\\x1b[2J'"},
        {"NUL shown escaped", "fl\0y 3\n"s, "line 1: unknown command 'fl\\x00y'"},
        {"NUL in a file name", "at 10 shot a\0b.png\n"s, "line 1: a file name cannot hold a NUL byte: 'a\\x00b.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        ReplayResult result = folder.Run(c.script);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find("Mouse"), std::string::npos);
        for (char byte : result.errors) EXPECT_TRUE(byte == '\n' || byte >= 0x20) << "a control byte in the message";
    }
}

// What is not a script is refused with exit code 66 and a line naming it,
// before anything runs; a pipe or a named pipe is read as one.
TEST(ReplaySpine, ScriptFilesThatAreNotScripts) {
    const std::string replay = "'" WALLVIEW_REPLAY "'";
    const std::string tooLong = ": longer than a script may be (64 MB)\n";
    struct Case {
        const char* why;
        std::string command;
        int exitCode;
        std::string errors;
    } cases[] = {
        {"a folder", "mkdir sub && " + replay + " sub", 66, "wallview-replay: cannot read sub: Is a directory\n"},
        {"missing", replay + " missing", 66, "wallview-replay: cannot read missing: No such file or directory\n"},
        {"a read that fails", replay + " /proc/self/mem", 66,
         "wallview-replay: cannot read /proc/self/mem: Input/output error\n"},
        {"endless", replay + " /dev/zero", 66, "wallview-replay: cannot read /dev/zero" + tooLong},
        {"a file over 64 MB", "truncate -s 67108865 big && " + replay + " big", 66,
         "wallview-replay: cannot read big" + tooLong},
        {"a pipe", "cat script.txt | " + replay + " /dev/stdin", 0, ""},
        {"a named pipe", "mkfifo fifo && (cat script.txt >fifo &) && " + replay + " fifo", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        folder.Write("script.txt", std::string(EndEditor) + "at 1000 press esc\natexit end\n");
        ReplayResult result = folder.Shell(c.command);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.errors, c.errors);
        if (c.exitCode == 0) {
            EXPECT_EQ(folder.Dump("end")["exitCode"].num(), 0);
        }
    }
}

// A shot or dump that was due but whose picture or frame copy never came,
// because the program ended first, is said on standard error.
TEST(ReplaySpine, ShotsAndDumpsLeftPendingAtTheEndAreReported) {
    // Up held against a wall 10 ahead: each frame's 5 ms beep ends with a
    // poll, 2 ms into which the dump and Escape arrive, after the frame copy
    // and before the loop's end test.
    ReplayScript walk;
    walk.Drag(0, 170, 60);
    walk.Click(100, 170, 140);
    walk.At(200, "press esc").At(250, "release esc").At(700, "press up");
    walk.At(2002, "dump late").At(2002, "press esc").At(3000, "dump never");
    struct Case {
        const char* why;
        std::string script;
        int exitCode;
        std::string errors;
    } cases[] = {
        {"a shot before the graphics mode", "nomouse\nat 0 shot a.png\n", 1,
         "Mouse yok...\nwallview-replay: line 2: shot a.png not taken: the program ended first\n"},
        {"a dump after the last frame copy", walk.Text(), 0,
         "wallview-replay: line 10: dump late not written: the program ended first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        ReplayResult result = folder.Run(c.script);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.errors, c.errors);
    }
}

// Starts wallview-replay on script.txt in the folder, its standard error in
// errors.txt.
pid_t StartReplay(const ReplayFolder& folder) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.path().c_str()) != 0) _exit(127);
        int errors = open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errors, 2);
        execl(WALLVIEW_REPLAY, WALLVIEW_REPLAY, "script.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits up to 20 s for the process to end; its exit code, or -1.
int WaitForEnd(pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// A signal from the terminal or a kill is a user break: exit code 255, the
// keyboard handler put back, the exit record written. The scripts would run
// for 24 virtual hours (minutes of real time) otherwise.
TEST(ReplaySpine, SignalsAreAUserBreak) {
    struct Phase {
        const char* name;
        std::string script;
        const char* ready;
    } phases[] = {
        {"editor", "at 500 dump ready\nat 86400000 break\natexit end\n", "ready.json"},
        {"walking", std::string(EndEditor) + "at 1000 dump ready\nat 86400000 press esc\natexit end\n", "ready.json"},
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Phase& phase : phases) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " in the " + phase.name);
            ReplayFolder folder;
            folder.Write("script.txt", phase.script);
            pid_t pid = StartReplay(folder);
            for (int i = 0; i < 1000 && !std::filesystem::exists(folder / phase.ready); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill(pid, signal);
            EXPECT_EQ(WaitForEnd(pid), 255);
            EXPECT_EQ(folder.Read("errors.txt"), "");
            Json end = folder.Dump("end");
            EXPECT_EQ(end["exitCode"].num(), 255);
            EXPECT_EQ(end["keyboardVector"].text, "system");
        }
    }
}

// Standard error on a pipe whose reader has gone: the lines are lost, the
// exit code stays the run's own.
TEST(ReplaySpine, AClosedPipeOnStandardErrorKeepsTheExitCode) {
    struct Case {
        const char* why;
        const char* script;
        int exitCode;
    } cases[] = {
        {"a bad script", "fly\n", 64},
        {"no mouse driver", "nomouse\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ReplayFolder folder;
        folder.Write("script.txt", c.script);
        // The reader (true) has ended before the run writes its line.
        folder.Shell("( sleep 0.2; '" WALLVIEW_REPLAY "' script.txt; echo $? >code.txt ) 2>&1 | true");
        EXPECT_EQ(folder.Read("code.txt"), std::to_string(c.exitCode) + "\n");
    }
}

}  // namespace
