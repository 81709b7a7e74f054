// The command lines of wallview and wallview-replay: every option with good
// and bad values, in both forms ("--name value" and "--name=value").
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/script/replay_options.h"
#include "hosts/window/parts/window_options.h"

namespace {

// Tables of command lines are run through the parsers, and each result is checked by a predicate
// or against the start of an error message. Parse builds an argv from a row, calls the parser of
// the row's program and gathers the result in one HostOptions, so the same row type and the same
// loops serve both programs. The later tests work on the option descriptions instead: they search
// the generated help, usage and version texts, and compare the two programs' option lists. Rows
// share no state, since each one starts with fresh options and an empty error.
enum class CommandLineOf { Window, Replay };

// What either program was asked for.
struct HostOptions : WindowOptions {
    // Filled only for Replay rows; for Window rows it stays empty.
    std::string script;
};

// Good rows stop after the predicate and leave error empty. Bad rows pass nullptr for holds and
// must give an error text, because an empty one would match any message.
struct Case {
    CommandLineOf program;
    // Without the program name, which Parse puts in front.
    std::vector<std::string> args;
    // Good: what the options must hold. Bad: "" and the error's start.
    std::function<bool(const HostOptions&)> holds = nullptr;
    std::string error = "";
};

constexpr CommandLineOf W = CommandLineOf::Window;
constexpr CommandLineOf R = CommandLineOf::Replay;

// Returns the parser's own verdict. A Window row is parsed straight into options through its
// WindowOptions base; a Replay row goes through a separate ReplayOptions and is copied over.
bool Parse(const Case& c, HostOptions& options, std::string& error) {
    std::vector<const char*> argv{c.program == W ? "wallview" : "wallview-replay"};
    // The pointers borrow the text of c.args, so the loop must go by reference: a copy would die
    // at the end of each turn and leave argv dangling. No null pointer follows the last argument,
    // so argc alone marks the end.
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    // Counts the program name too: {"--scale", "1"} gives 3.
    int argc = static_cast<int>(argv.size());
    if (c.program == W) return ParseWindowOptions(argc, argv.data(), options, error);
    ReplayOptions replay;
    bool parsed = ParseReplayOptions(argc, argv.data(), replay, error);
    // The copy is made whether or not parsing succeeded. Predicates of Replay rows see just the
    // fields copied here, so a new replay option needs its own line before a row can check it.
    options.planFile = replay.planFile;
    options.script = replay.script;
    options.help = replay.help;
    options.version = replay.version;
    return parsed;
}

// Builds the text from a freshly described command line, so no parsing is involved and the option
// structures keep their defaults.
std::string HelpText(CommandLineOf program) {
    WindowOptions window;
    ReplayOptions replay;
    CommandLine line;
    if (program == W) DescribeWindowOptions(window, line);
    else DescribeReplayOptions(replay, line);
    return ::HelpText(line);
}

// The first line of the help text. If there were no line break, find would give npos and substr
// would return the whole text.
std::string UsageLine(CommandLineOf program) { return HelpText(program).substr(0, HelpText(program).find('\n')); }

// The :: is needed: without it the name finds this function itself, which takes a CommandLineOf,
// and the string would not compile.
std::string VersionText(CommandLineOf program) { return ::VersionText(program == W ? "wallview" : "wallview-replay"); }

// The brackets show where each argument begins and ends in a failure message: {"--plan=-odd name"}
// is seen to be one argument, and an empty argument would still show as [].
std::string Join(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += " [" + a + "]";
    return text;
}

// The numeric rows sit on the limits of what is accepted: 1 and 16 for --scale, 320x240 and
// 16384x16384 for --window, 0 and 100 for --volume. When an option is repeated the last one
// counts, so --scale 2 followed by --scale 4 holds 4.
TEST(HostOptionsTest, GoodValuesAreTaken) {
    const std::vector<Case> cases = {
        {W,
         {},
         [](const HostOptions& o) {
             // Zero stands for "not given" in scale and windowWidth. It cannot be confused with a
             // typed value, as --scale 0 and widths below 320 are refused.
             return !o.fullScreen && o.scale == 0 && o.windowWidth == 0 && o.scaling == Scaling::Sharp &&
                    o.volume == 50 && !o.mute && o.planFile.empty() && o.recordFile.empty();
         }},
        {W, {"--fullscreen"}, [](const HostOptions& o) { return o.fullScreen; }},
        {W, {"--scale", "1"}, [](const HostOptions& o) { return o.scale == 1; }},
        {W, {"--scale=16"}, [](const HostOptions& o) { return o.scale == 16; }},
        {W, {"--scale", "2", "--scale", "4"}, [](const HostOptions& o) { return o.scale == 4; }},
        {W,
         {"--window", "320x240"},
         [](const HostOptions& o) { return o.windowWidth == 320 && o.windowHeight == 240; }},
        {W,
         {"--window=1920X1080"},
         [](const HostOptions& o) { return o.windowWidth == 1920 && o.windowHeight == 1080; }},
        {W, {"--window", "16384x16384"}, [](const HostOptions& o) { return o.windowWidth == 16384; }},
        {W, {"--scaling", "nearest"}, [](const HostOptions& o) { return o.scaling == Scaling::Nearest; }},
        {W, {"--scaling=integer"}, [](const HostOptions& o) { return o.scaling == Scaling::Integer; }},
        {W,
         {"--scaling", "integer", "--scaling", "sharp"},
         [](const HostOptions& o) { return o.scaling == Scaling::Sharp; }},
        {W, {"--volume", "0"}, [](const HostOptions& o) { return o.volume == 0; }},
        {W, {"--volume=100"}, [](const HostOptions& o) { return o.volume == 100; }},
        {W, {"--volume", "007"}, [](const HostOptions& o) { return o.volume == 7; }},
        {W, {"--mute"}, [](const HostOptions& o) { return o.mute; }},
        {W, {"--plan", "room.plan"}, [](const HostOptions& o) { return o.planFile == "room.plan"; }},
        {W, {"--plan=-odd name"}, [](const HostOptions& o) { return o.planFile == "-odd name"; }},
        {W, {"--record", "session.script"}, [](const HostOptions& o) { return o.recordFile == "session.script"; }},
        {W, {"--record=a=b"}, [](const HostOptions& o) { return o.recordFile == "a=b"; }},
        {W, {"--continue"}, [](const HostOptions& o) { return o.continueLast && o.planFile.empty(); }},
        {W,
         {"--continue", "--record", "r"},
         [](const HostOptions& o) { return o.continueLast && o.recordFile == "r"; }},
        {W, {"--play", "s.script", "--mute"}, [](const HostOptions& o) { return o.playFile == "s.script" && o.mute; }},
        {W,
         {"--play", "s.script", "--video", "v.mkv", "--video-size", "640x480"},
         [](const HostOptions& o) { return o.video.path == "v.mkv" && o.video.width == 640 && o.video.height == 480; }},
        {W, {"--help"}, [](const HostOptions& o) { return o.help; }},
        {W, {"--version"}, [](const HostOptions& o) { return o.version; }},
        {W,
         {"--fullscreen", "--window", "800x600", "--scaling", "integer", "--volume", "30", "--mute"},
         [](const HostOptions& o) {
             // --scaling goes together with --window, whereas --scale with --window is refused.
             return o.fullScreen && o.windowWidth == 800 && o.scaling == Scaling::Integer && o.volume == 30 && o.mute;
         }},
        {R, {"room.script"}, [](const HostOptions& o) { return o.script == "room.script"; }},
        {R, {"--plan", "p", "s"}, [](const HostOptions& o) { return o.planFile == "p" && o.script == "s"; }},
        {R, {"--", "--odd.script"}, [](const HostOptions& o) { return o.script == "--odd.script"; }},
        {R, {"--help"}, [](const HostOptions& o) { return o.help && o.script.empty(); }},
        {R, {"--version"}, [](const HostOptions& o) { return o.version; }},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so a value left by one row cannot satisfy the predicate of the
        // next.
        HostOptions options;
        std::string error;
        EXPECT_TRUE(Parse(c, options, error)) << Join(c.args) << ": " << error;
        // Runs even after a failed parse, so every good row needs a predicate: calling an empty
        // std::function throws.
        EXPECT_TRUE(c.holds(options)) << Join(c.args);
    }
}

// Values just past the limits are refused: 0 and 17 for --scale, 319x240 and 320x239 for --window,
// 101 for --volume. A missing value and an empty one give different errors: "--scale" followed by
// "--mute" needs a value, while "--scale=" has the bad value ''. A single dash does not make the
// next argument an option, so "--scale -1" is reported as the bad value '-1'.
TEST(HostOptionsTest, BadValuesAreRefusedNamingTheOption) {
    const std::vector<Case> cases = {
        {W, {"--fullscreen=yes"}, nullptr, "option --fullscreen takes no value"},
        {W, {"--mute=1"}, nullptr, "option --mute takes no value"},
        {W, {"--help=me"}, nullptr, "option --help takes no value"},
        {W, {"--scale", "0"}, nullptr, "bad value '0' for --scale"},
        {W, {"--scale=17"}, nullptr, "bad value '17' for --scale"},
        {W, {"--scale", "-1"}, nullptr, "bad value '-1' for --scale"},
        {W, {"--scale", "2.5"}, nullptr, "bad value '2.5' for --scale"},
        {W, {"--scale="}, nullptr, "bad value '' for --scale"},
        {W, {"--scale"}, nullptr, "option --scale needs a value"},
        {W, {"--scale", "--mute"}, nullptr, "option --scale needs a value"},
        {W, {"--window", "319x240"}, nullptr, "bad value '319x240' for --window"},
        {W, {"--window", "320x239"}, nullptr, "bad value '320x239' for --window"},
        {W, {"--window", "800"}, nullptr, "bad value '800' for --window"},
        {W, {"--window", "800x"}, nullptr, "bad value '800x' for --window"},
        {W, {"--window", "x600"}, nullptr, "bad value 'x600' for --window"},
        {W, {"--window", "16385x600"}, nullptr, "bad value '16385x600' for --window"},
        {W, {"--window", "800x600x2"}, nullptr, "bad value '800x600x2' for --window"},
        {W, {"--window", "+800x600"}, nullptr, "bad value '+800x600' for --window"},
        {W, {"--scaling", "Sharp"}, nullptr, "bad value 'Sharp' for --scaling"},
        {W, {"--scaling", "linear"}, nullptr, "bad value 'linear' for --scaling"},
        {W, {"--scaling="}, nullptr, "bad value '' for --scaling"},
        {W, {"--volume", "101"}, nullptr, "bad value '101' for --volume"},
        {W, {"--volume", "-5"}, nullptr, "bad value '-5' for --volume"},
        {W, {"--volume", "50%"}, nullptr, "bad value '50%' for --volume"},
        {W, {"--volume"}, nullptr, "option --volume needs a value"},
        {W, {"--plan="}, nullptr, "bad value '' for --plan"},
        {W, {"--plan"}, nullptr, "option --plan needs a value"},
        {W, {"--record", "--fullscreen"}, nullptr, "option --record needs a value"},
        {W, {"--record="}, nullptr, "bad value '' for --record"},
        {W, {"--scale", "2", "--window", "800x600"}, nullptr, "options --scale and --window cannot both be given"},
        {W, {"--play", "s", "--video", "v.avi"}, nullptr, "bad value 'v.avi' for --video"},
        {W, {"--play", "s", "--video-size", "641x480"}, nullptr, "bad value '641x480' for --video-size"},
        {W, {"--continue=yes"}, nullptr, "option --continue takes no value"},
        {W, {"--continue", "--plan", "p"}, nullptr, "options --continue and --plan cannot both be given"},
        {W, {"--play"}, nullptr, "option --play needs a value"},
        {W, {"--play="}, nullptr, "bad value '' for --play"},
        {W, {"--play", "s", "--record", "r"}, nullptr, "options --play and --record cannot both be given"},
        {W, {"--play", "s", "--plan", "p"}, nullptr, "options --play and --plan cannot both be given"},
        {W, {"--play", "s", "--continue"}, nullptr, "options --play and --continue cannot both be given"},
        {R, {"--play", "s", "a.script"}, nullptr, "option --play is not one of wallview-replay's"},
        {W, {"--frobnicate"}, nullptr, "unknown option '--frobnicate'"},
        {W, {"--frobnicate=3"}, nullptr, "unknown option '--frobnicate'"},
        {W, {"-h"}, nullptr, "unknown option '-h'"},
        {W, {"room"}, nullptr, "unexpected argument 'room'"},
        {W, {"-"}, nullptr, "unexpected argument '-'"},
        {W, {"--", "--mute"}, nullptr, "unexpected argument '--mute'"},
        {R, {}, nullptr, "no SCRIPT given"},
        {R, {"a.script", "b.script"}, nullptr, "unexpected argument 'b.script'"},
        {R, {"--fullscreen", "a.script"}, nullptr, "option --fullscreen is not one of wallview-replay's"},
        {R, {"--record", "x", "a.script"}, nullptr, "option --record is not one of wallview-replay's"},
        {R, {"--volume=3", "a.script"}, nullptr, "option --volume is not one of wallview-replay's"},
    };
    for (const Case& c : cases) {
        HostOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c, options, error)) << Join(c.args);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        // The parser may add more after the expected text, such as the accepted range, without
        // breaking a row.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << Join(c.args) << ": " << error;
        // The message must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// --help names every option a program takes, and the usage line does too.
TEST(HostOptionsTest, HelpAndUsageNameEveryOption) {
    const std::vector<std::string> window = {"--fullscreen", "--scale", "--window", "--scaling", "--volume",
                                             "--mute",       "--plan",  "--record", "--help",    "--version"};
    for (const std::string& name : window) {
        // The spaces around the name demand an entry of its own in the option list; a mention
        // inside brackets or running text would not match.
        EXPECT_NE(HelpText(W).find("  " + name + " "), std::string::npos) << name;
        EXPECT_NE(UsageLine(W).find(name), std::string::npos) << name;
    }
    // SCRIPT is an argument and not an option, so these names are searched for without the
    // surrounding spaces.
    for (const char* name : {"--plan", "--help", "--version", "SCRIPT"}) {
        EXPECT_NE(HelpText(R).find(name), std::string::npos) << name;
        EXPECT_NE(UsageLine(R).find(name), std::string::npos) << name;
    }
    // The replay knows the window's option names in order to refuse them, but its help must not
    // offer them.
    EXPECT_EQ(HelpText(R).find("--fullscreen"), std::string::npos);
    // The space after the name matters: "wallview " does not match a text that starts with
    // "wallview-replay".
    EXPECT_EQ(VersionText(W).rfind("wallview ", 0), 0u);
    EXPECT_EQ(VersionText(R).rfind("wallview-replay ", 0), 0u);
}

// The replay refuses the window's options as the window's, not as unknown.
TEST(HostOptionsTest, ReplayKnowsTheWindowsOptions) {
    WindowOptions window;
    ReplayOptions replay;
    CommandLine windowLine;
    CommandLine replayLine;
    DescribeWindowOptions(window, windowLine);
    DescribeReplayOptions(replay, replayLine);
    for (const OptionRow& row : windowLine.options) {
        // Options that both programs take, such as --plan, need no entry among the others.
        if (FindOption(replayLine, row.name) != nullptr) continue;
        EXPECT_NE(std::find(replayLine.othersOptions.begin(), replayLine.othersOptions.end(), row.name),
                  replayLine.othersOptions.end())
            << row.name;
    }
}

}  // namespace
