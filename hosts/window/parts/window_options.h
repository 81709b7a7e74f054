// wallview's options: its command line and its settings file
// ($XDG_CONFIG_HOME/wallview/wallview.conf, hosts/shared/settings_file.h),
// the command line winning over the file.
#pragma once
#include <string>

#include "hosts/shared/options.h"
#include "hosts/video/video_writer.h"
#include "hosts/window/parts/picture_scaler.h"

// The smallest window (--window and the window's least size alike).
constexpr int MinWindowWidth = 320;
constexpr int MinWindowHeight = 240;

struct WindowOptions {
    bool help = false;     // --help
    bool version = false;  // --version

    // The window.
    bool fullScreen = false;  // --fullscreen
    int scale = 0;            // --scale N: the window N times 320 x 240; 0 when not given
    int windowWidth = 0;      // --window WxH; 0 when not given
    int windowHeight = 0;
    Scaling scaling = Scaling::Sharp;  // --scaling sharp|nearest|integer

    // The speaker.
    int volume = 50;    // --volume 0..100
    bool mute = false;  // --mute: no sound device is opened

    // When the window is not the one the user works in (its focus gone to
    // another, or minimised).
    bool pauseWhenInactive = true;  // --pause-when-inactive: the program's clock stands still
    bool muteWhenInactive = true;   // --mute-when-inactive: the speaker is silent

    // Keeping what the user makes. Stored as given (or, from the settings
    // file, from its folder); main makes a relative one absolute (from the
    // folder it was started in) before it may move into the installed data
    // folder.
    std::string planFile;    // --plan FILE
    std::string recordFile;  // --record FILE

    // This run only (never read from the settings file).
    bool continueLast = false;  // --continue: start from the newest kept plan
    std::string playFile;       // --play FILE: show a replay script
    // With --play: --video FILE, a video of the run (path "" for none);
    // --video-size WxH.
    VideoSetup video;

    // The settings file.
    std::string configFile;    // --config FILE: this one instead of the usual one
    bool noConfig = false;     // --no-config: none
    bool printConfig = false;  // --print-config: print the settings in force and exit
};

// The window's table of options, writing into options (which must outlive
// line).
void DescribeWindowOptions(WindowOptions& options, CommandLine& line);

// The command line alone, without the settings file: false with error set
// to one line on a bad one.
bool ParseWindowOptions(int argc, const char* const* argv, WindowOptions& options, std::string& error);

// The settings in force: the defaults, then the settings file (unless the
// command line says --no-config), then the command line. Returns -1 when
// the program goes on with options; else the exit code, with output set
// to what goes on standard output (--help, --version, --print-config) or
// error to the line for standard error (without the program's name).
// usage is set to true when the usage line should follow the error.
struct SettledOptions {
    int exitCode = -1;
    std::string output;
    std::string error;
    bool showUsage = false;
};
SettledOptions SettleWindowOptions(int argc, const char* const* argv, WindowOptions& options);

// What the window's main does with its command line and settings: prints
// what SettleWindowOptions says, returns its exit code.
int HandleWindowCommandLine(int argc, const char* const* argv, WindowOptions& options);
