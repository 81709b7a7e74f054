/*
 * Settles the window's options from defaults, a settings file and the command line. One table of
 * rows drives it all: a row pairs a name with a setter that writes straight into a WindowOptions
 * and, for settings, a show function that turns the value back into text. SettleWindowOptions
 * parses the command line twice, first into a scratch copy to learn whether to stop early and
 * which file to read, then over the file's values in the caller's options. HandleWindowCommandLine
 * prints the outcome and turns it into an exit code.
 */
#include "hosts/window/parts/window_options.h"

#include <cstdio>

#include "hosts/shared/settings_file.h"
#include "hosts/video/video_options.h"

namespace {

// At the top scale the window is 16 x 320 by 16 x 240, that is 5120 x 3840.
constexpr int MaxScale = 16;
constexpr int MaxWindowSide = 16384;
// Exit code when the settings file cannot be read (EX_NOINPUT).
constexpr int CannotReadExitCode = 66;

const char* const Usage =
    "usage: wallview [--fullscreen] [--scale N | --window WxH] [--scaling sharp|nearest|integer] "
    "[--volume 0..100] [--mute] [--[no-]pause-when-inactive] [--[no-]mute-when-inactive] [--plan FILE | --continue] "
    "[--record FILE] [--config FILE | --no-config] [--print-config] | --play FILE [--video FILE [--video-size WxH]] | "
    "--help | "
    "--version";

// A switch: on when given, "yes" or "no" from the settings file or --no-NAME.
OptionRow Switch(const char* name, const char* help, bool& value) {
    // A setter returns an empty string when it took the value, else a phrase naming what it
    // expected. It holds value by reference, so the options must live as long as the row. The bare
    // --name arrives as an empty string and counts as on.
    OptionRow row{name, nullptr, help, [&value](const std::string& v) {
                      if (v.empty() || v == "yes") value = true;
                      else if (v == "no") value = false;
                      else return std::string("yes or no");
                      return std::string();
                  }};
    // Gives back the same words the setter takes, so printed settings can be read in again.
    row.show = [&value] { return std::string(value ? "yes" : "no"); };
    return row;
}

// A file name; "" when not given.
OptionRow FileName(const char* name, const char* help, std::string& value) {
    OptionRow row{name, "FILE", help, [&value](const std::string& v) {
                      if (v.empty()) return std::string("a file name");
                      value = v;
                      return std::string();
                  }};
    row.show = [&value] { return value; };
    // Marks the value as a path, since one from the settings file is taken relative to that file's
    // folder.
    row.namesFile = true;
    return row;
}

const char* ScalingName(Scaling scaling) {
    switch (scaling) {
    case Scaling::Nearest: return "nearest";
    case Scaling::Integer: return "integer";
    // Sharp leaves the switch for the final return, which also gives a result for a value outside
    // the enumeration.
    case Scaling::Sharp: break;
    }
    return "sharp";
}

std::vector<OptionRow> WindowRows(WindowOptions& o) {
    // The setters below capture o by reference and the rows outlive this call, so o must outlive
    // them too.
    std::vector<OptionRow> rows;
    rows.push_back(Switch("fullscreen", "start in full screen (F11 or Alt+Enter toggles it)", o.fullScreen));
    OptionRow scale{"scale", "N", "open the window N times 320 x 240 (1 to 16)", [&o](const std::string& v) {
                        // Clearing the window size matters across sources: with window = 800x600
                        // in the file and --scale 3 on the command line, both setters run, and the
                        // result is scale 3 with no explicit size, a window of 960 x 720.
                        if (!ParseWhole(v, 1, MaxScale, o.scale)) return std::string("a whole number from 1 to 16");
                        o.windowWidth = o.windowHeight = 0;  // the last of the two wins
                        return std::string();
                    }};
    // Zero means not given and shows as empty text, which keeps an unset scale apart from a real
    // one.
    scale.show = [&o] { return o.scale > 0 ? std::to_string(o.scale) : std::string(); };
    scale.excludes = "window";
    rows.push_back(scale);
    OptionRow window{"window", "WxH", "open the window W x H pixels (at least 320x240)", [&o](const std::string& v) {
                         // Parsed into locals first, so a refused value leaves the size and the
                         // scale in o as they were.
                         int width = 0;
                         int height = 0;
                         if (!ParseSize(v, MinWindowWidth, MinWindowHeight, MaxWindowSide, width, height)) {
                             return std::string("WIDTHxHEIGHT, from 320x240 to 16384x16384");
                         }
                         o.windowWidth = width;
                         o.windowHeight = height;
                         o.scale = 0;
                         return std::string();
                     }};
    window.show = [&o] {
        // Width and height are set and cleared together, so testing the width is enough.
        return o.windowWidth > 0 ? std::to_string(o.windowWidth) + "x" + std::to_string(o.windowHeight) : "";
    };
    rows.push_back(window);
    OptionRow scaling{"scaling", "MODE", "sharp (the default), nearest or integer", [&o](const std::string& v) {
                          if (v == "sharp") o.scaling = Scaling::Sharp;
                          else if (v == "nearest") o.scaling = Scaling::Nearest;
                          else if (v == "integer") o.scaling = Scaling::Integer;
                          else return std::string("sharp, nearest or integer");
                          return std::string();
                      }};
    scaling.show = [&o] { return std::string(ScalingName(o.scaling)); };
    rows.push_back(scaling);
    OptionRow volume{"volume", "N", "the speaker's volume, 0 to 100 (default 50)", [&o](const std::string& v) {
                         return ParseWhole(v, 0, 100, o.volume) ? std::string()
                                                                : std::string("a whole number from 0 to 100");
                     }};
    volume.show = [&o] { return std::to_string(o.volume); };
    rows.push_back(volume);
    rows.push_back(Switch("mute", "no sound (no sound device is opened)", o.mute));
    // This one and mute-when-inactive start out true, so it is the --no- form that changes
    // anything.
    rows.push_back(Switch("pause-when-inactive",
                          "stop the clock while the window is inactive (the default; --no-pause-when-inactive: run on)",
                          o.pauseWhenInactive));
    rows.push_back(Switch("mute-when-inactive",
                          "no sound while the window is inactive (the default; --no-mute-when-inactive: sound on)",
                          o.muteWhenInactive));
    rows.push_back(FileName("plan", "the floor plan to start from and to keep", o.planFile));
    rows.push_back(FileName("record", "record the session as a replay script", o.recordFile));
    // What to do this run, never a setting.
    OptionRow continueLast{"continue", nullptr, "start the editor from the newest kept plan", [&o](const std::string&) {
                               o.continueLast = true;
                               return std::string();
                           }};
    // A plan named in the settings file is handled apart from this, by SettleWindowOptions
    // clearing it.
    continueLast.excludes = "plan";
    rows.push_back(continueLast);
    OptionRow play{"play", "FILE", "show the replay script FILE in the window, as recorded",
                   [&o](const std::string& v) {
                       if (v.empty()) return std::string("a file name");
                       o.playFile = v;
                       return std::string();
                   }};
    // Several names go into one string, separated by spaces.
    play.excludes = "continue plan record";
    rows.push_back(play);
    // The rows come in a temporary vector that lives until the loop ends, so they can be moved out
    // of it.
    for (OptionRow& row : VideoRows(o.video)) rows.push_back(std::move(row));
    OptionRow config{"config", "FILE", "read the settings from FILE instead of ~/.config/wallview/wallview.conf",
                     [&o](const std::string& v) {
                         if (v.empty()) return std::string("a file name");
                         o.configFile = v;
                         return std::string();
                     }};
    config.excludes = "no-config";
    rows.push_back(config);
    rows.push_back({"no-config", nullptr, "read no settings file", [&o](const std::string&) {
                        o.noConfig = true;
                        return std::string();
                    }});
    rows.push_back({"print-config", nullptr, "print the settings in force, as a settings file, and exit",
                    [&o](const std::string&) {
                        o.printConfig = true;
                        return std::string();
                    }});
    return rows;
}

// The settings file's lines into line's options: exit code -1, or the
// refusal. path is cleared when the usual file is not there.
SettledOptions ReadSettings(std::string& path, bool named, CommandLine& line, SettingSources& sources) {
    // Starts with exit code -1, meaning go on; the refusals below replace it.
    SettledOptions settled;
    std::string text;
    std::string error;
    SettingsRead read = ReadSettingsFile(path, text, error);
    if (read == SettingsRead::Missing && !named) {
        // path is the caller's variable, so clearing it also tells SettingsText later that no file
        // was used.
        path.clear();  // none was read
        return settled;
    }
    if (read != SettingsRead::Read) {
        settled.exitCode = CannotReadExitCode;
        // A missing file gets its message here, because it is a refusal only when the user named
        // the file.
        settled.error = read == SettingsRead::Missing ? "cannot read " + path + ": No such file or directory" : error;
        return settled;
    }
    // The rows behind line write into the caller's options as the text is read. showUsage stays
    // false, so a mistake in the file is reported without the command line's usage text.
    if (!ReadSettingsText(text, path, line, sources, settled.error)) settled.exitCode = UsageExitCode;
    return settled;
}

}  // namespace

void DescribeWindowOptions(WindowOptions& options, CommandLine& line) {
    line.program = "wallview";
    line.usage = Usage;
    line.about =
        "Draw a floor plan with the mouse, release Escape, and walk through it.\n"
        "The data files are read from the current folder, or from the installed set when it has none.\n"
        "Settings are read from ~/.config/wallview/wallview.conf (name = value, the options' names).\n";
    line.options = WindowRows(options);
}

bool ParseWindowOptions(int argc, const char* const* argv, WindowOptions& options, std::string& error) {
    return ParseProgramOptions(DescribeWindowOptions, argc, argv, options, error);
}

SettledOptions SettleWindowOptions(int argc, const char* const* argv, WindowOptions& options) {
    SettledOptions settled;
    // The command line alone first: whether to read a file, and which.
    WindowOptions asked;
    // This table writes into the scratch options, so nothing from this pass reaches the caller's,
    // and the file can later be applied before the command line.
    CommandLine first;
    DescribeWindowOptions(asked, first);
    if (!ParseCommandLine(first, argc, argv, settled.error)) {
        settled.exitCode = UsageExitCode;
        settled.showUsage = true;
        return settled;
    }
    // Answered before the settings file is touched, so a broken file cannot keep --help or
    // --version from working.
    if (first.help || first.version) {
        settled.exitCode = 0;
        settled.output = first.help ? HelpText(first) : VersionOutput(first.program);
        return settled;
    }
    // The scratch options are enough for this test, as --play and --video belong to a single run
    // and are not read from the file.
    if (!asked.video.path.empty() && asked.playFile.empty()) {
        settled.exitCode = UsageExitCode;
        settled.showUsage = true;
        settled.error = "option --video needs --play: a video is made of a played script";
        return settled;
    }
    // --no-config comes first, then a named file, then the usual place. An empty path skips the
    // reading altogether.
    std::string path = asked.noConfig              ? ""
                       : !asked.configFile.empty() ? asked.configFile
                                                   : DefaultSettingsPath("wallview");
    CommandLine line;
    DescribeWindowOptions(options, line);
    SettingSources sources;
    if (!path.empty()) {
        settled = ReadSettings(path, !asked.configFile.empty(), line, sources);
        // Zero or more is a refusal from the file, and it ends things before the command line is
        // applied.
        if (settled.exitCode >= 0) return settled;
    }
    // The command line over the file (it was good the first time).
    ParseCommandLine(line, argc, argv, settled.error);
    // Replaces the source noted for the same name while reading the file, so --print-config
    // reports the command line as the origin.
    for (const std::string& name : line.given) sources[name] = {SettingSource::Kind::CommandLine, 0};
    // This run's action over what the file keeps: --continue starts from
    // the kept plan, not the file's; a played script brings its own walls
    // and input, and nothing of the session is kept.
    if (options.continueLast || !options.playFile.empty()) options.planFile.clear();
    // SessionKeeper writes to the files it is given, so a path left here from the settings file
    // could be overwritten by a run that was not meant to touch it.
    if (!options.playFile.empty()) options.recordFile.clear();
    // Comes after the clearing above, so the printed settings are those this run would really use.
    if (options.printConfig) {
        settled.exitCode = 0;
        settled.output = SettingsText(line, sources, path);
    }
    return settled;
}

int HandleWindowCommandLine(int argc, const char* const* argv, WindowOptions& options) {
    SettledOptions settled = SettleWindowOptions(argc, argv, options);
    // A negative code means the program goes on, subject to CheckVectorTarget, whose result is
    // passed to the caller.
    if (settled.exitCode < 0) return CheckVectorTarget("wallview");
    // A non-empty error marks a refusal. What is left is requested output, where the result of
    // writing it becomes the exit code in place of settled.exitCode.
    if (!settled.error.empty()) {
        std::fprintf(stderr, "wallview: %s\n", settled.error.c_str());
        if (settled.showUsage) std::fprintf(stderr, "%s\n", Usage);
        return settled.exitCode;
    }
    return WriteStandardOutput("wallview", settled.output);
}
