// What the program does with every kind of bad data file, and every way it
// can end, end to end through wallview-replay.
//
// The palette "paldosya" is read before the editor: a file that cannot be
// read whole ends the program through the error stop. The textures "r1".."r6"
// are read after the editor: a file that cannot be opened shows "HATA (n)" at
// the top-left of the screen, in the picture presented before the first frame
// covers it, and start-up goes on; a short one leaves its slot blank and a long
// one is cut to its buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/stat.h>

#include "tests/replay_support.h"

namespace {

namespace fs = std::filesystem;

// Six walls in a zigzag in front of the start point, so that the first
// frame samples every texture slot (wall w uses slot w mod 6 + 1).
std::string SixWalls() {
    std::string s = "at 0 mouse 230 40\nat 20 down right\nat 70 up right\n";
    const int points[6][2] = {{250, 60}, {230, 80}, {250, 100}, {230, 120}, {250, 140}, {230, 160}};
    int t = 100;
    for (const auto& p : points) {
        s += "at " + std::to_string(t) + " mouse " + std::to_string(p[0]) + " " + std::to_string(p[1]) + "\n";
        s += "at " + std::to_string(t + 20) + " down left\n";
        s += "at " + std::to_string(t + 70) + " up left\n";
        t += 100;
    }
    return s;
}

// The editor ends on the release of Escape at this time.
constexpr int EditorEndMs = 750;
// Pictures are presented once a refresh (every 14.3 ms): a shot every 5 ms
// catches each of them, from the last of the editor to the first frames.
constexpr int FirstShotMs = EditorEndMs - 10;
constexpr int LastShotMs = EditorEndMs + 70;
constexpr int ShotStepMs = 5;

std::string ShotName(int ms) { return "s" + std::to_string(ms) + ".png"; }

std::string MatrixScript() {
    std::string s = SixWalls();
    s += "at 700 press esc\n";
    for (int ms = FirstShotMs; ms <= LastShotMs; ms += ShotStepMs) {
        if (ms == EditorEndMs) s += "at 750 release esc\n";
        s += "at " + std::to_string(ms) + " shot " + ShotName(ms) + "\n";
    }
    s += "at 950 dump first\nat 1200 press esc\natexit end\n";
    return s;
}

// The top-left corner where the message lands: its text box is 8 pixels a
// character wide and 8 high, corners included.
constexpr int CornerWidth = 65;
constexpr int CornerHeight = 9;

std::vector<uint8_t> Corner(const std::vector<uint8_t>& picture) {
    return Crop(picture, 0, 0, CornerWidth, CornerHeight);
}

// The message as the graphics library draws it: colour 15 (the editor's, the
// colour in force when the textures load) on a colour-0 box.
std::vector<uint8_t> MessageCorner(const std::string& text) { return Corner(TextAsDrawn(0, 0, text.c_str(), 15)); }

// The editor's grid of colour-15 dots, 5 pixels apart, untouched.
std::vector<uint8_t> GridCorner() {
    std::vector<uint8_t> picture(64000, 0);
    for (int y = 0; y < 200; y += 5) {
        for (int x = 0; x < 320; x += 5) picture[y * 320 + x] = 15;
    }
    return Corner(picture);
}

std::string Repeat(std::size_t count, uint8_t first) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(first + i * 7);
    return bytes;
}

// A texture file: the two size words, then the given number of pixel bytes.
std::string Texture(uint16_t width, uint16_t height, std::size_t pixels) {
    uint16_t w = static_cast<uint16_t>(width - 1), h = static_cast<uint16_t>(height - 1);
    std::string bytes = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8), static_cast<char>(h & 0xFF),
                         static_cast<char>(h >> 8)};
    return bytes + Repeat(pixels, 32);
}

std::string DefaultFile(const std::string& name) {
    std::ifstream in(fs::path(WALLVIEW_RUN_DIR) / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

enum class Make { Missing, Bytes, Directory, ReadOnly, LinkLoop };

struct FileCase {
    Make make;
    std::string bytes;
};

// What one kind of bad file is, for the palette and for texture slot s.
struct Kind {
    const char* name;
    FileCase (*palette)();
    FileCase (*texture)(int slot);
    // The palette's outcome: 0 goes on, else the error stop's number.
    int paletteError;
    // The texture's outcome: the start-up goes on, with this message (or none).
    const char* textureMessage;
};

uint16_t Capacity(int slot) { return slot == 3 ? 12000 : 10000; }

const Kind kinds[] = {
    {"missing",
     [] {
         return FileCase{Make::Missing, ""};
     },
     [](int) {
         return FileCase{Make::Missing, ""};
     },
     2, "HATA (2)"},
    {"empty",
     [] {
         return FileCase{Make::Bytes, ""};
     },
     [](int) {
         return FileCase{Make::Bytes, ""};
     },
     100, nullptr},
    {"3 bytes",
     [] {
         return FileCase{Make::Bytes, DefaultFile("paldosya").substr(0, 3)};
     },
     [](int) {
         return FileCase{Make::Bytes, Texture(64, 64, 0).substr(0, 3)};
     },
     100, nullptr},
    {"exactly 4 bytes",
     [] {
         return FileCase{Make::Bytes, DefaultFile("paldosya").substr(0, 4)};
     },
     [](int) {
         return FileCase{Make::Bytes, Texture(64, 64, 0)};
     },
     100, nullptr},
    {"header 65535 x 65535",
     [] {
         return FileCase{Make::Bytes, std::string(4, '\xFF') + DefaultFile("paldosya").substr(4)};
     },
     [](int) {
         return FileCase{Make::Bytes, std::string(4, '\xFF') + Repeat(500, 40)};
     },
     0, nullptr},
    {"one byte short",
     [] {
         return FileCase{Make::Bytes, DefaultFile("paldosya").substr(0, 767)};
     },
     [](int) {
         return FileCase{Make::Bytes, Texture(64, 64, 64 * 64 - 1)};
     },
     100, nullptr},
    {"longer than its buffer",
     [] {
         return FileCase{Make::Bytes, DefaultFile("paldosya") + Repeat(100, 1)};
     },
     [](int slot) {
         return FileCase{Make::Bytes, Texture(100, static_cast<uint16_t>(Capacity(slot) / 100), Capacity(slot) + 96)};
     },
     0, nullptr},
    {"a directory",
     [] {
         return FileCase{Make::Directory, ""};
     },
     [](int) {
         return FileCase{Make::Directory, ""};
     },
     5, "HATA (5)"},
    {"read-only",
     [] {
         return FileCase{Make::ReadOnly, DefaultFile("paldosya")};
     },
     [](int slot) {
         return FileCase{Make::ReadOnly, DefaultFile("r" + std::to_string(slot))};
     },
     0, nullptr},
    {"a symbolic link to itself",
     [] {
         return FileCase{Make::LinkLoop, ""};
     },
     [](int) {
         return FileCase{Make::LinkLoop, ""};
     },
     3, "HATA (3)"},
};

void Lay(const ReplayFolder& folder, const std::string& name, const FileCase& file) {
    fs::remove(folder / name);
    switch (file.make) {
    case Make::Missing: break;
    case Make::Bytes: folder.Write(name, file.bytes); break;
    case Make::Directory: fs::create_directory(folder / name); break;
    case Make::ReadOnly:
        folder.Write(name, file.bytes);
        chmod((folder / name).c_str(), 0444);
        break;
    case Make::LinkLoop: fs::create_symlink(name, folder / name); break;
    }
}

bool IsFramePicture(const std::vector<uint8_t>& picture) {
    // The frame copy has floor on its bottom row; the editor's screen is black there.
    return picture[199 * 320 + 1] == 67;
}

// The first frame drawn after the editor: ceiling along the top, floor along
// the bottom, all six walls in it.
void ExpectFirstFrameDrawn(const ReplayFolder& folder) {
    ASSERT_TRUE(fs::exists(folder / "first.json")) << "no frame was drawn";
    EXPECT_EQ(folder.Dump("first")["wallCount"].num(), 6);
    std::vector<uint8_t> frame = folder.Frame("first");
    ASSERT_EQ(frame.size(), 64000u);
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(frame[x], 53) << "column " << x;
        ASSERT_EQ(frame[199 * 320 + x], 67) << "column " << x;
    }
}

const std::regex errorStopLine("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");

// One row of the matrix: one data file of one kind, the others the defaults.
void CheckRow(const std::string& name, const Kind& kind) {
    const bool palette = name == "paldosya";
    const int slot = palette ? 0 : name[1] - '0';
    ReplayFolder folder;
    FileCase file = palette ? kind.palette() : kind.texture(slot);
    Lay(folder, name, file);
    ReplayResult result = folder.Run(MatrixScript());
    Json end = folder.Dump("end");
    EXPECT_EQ(end["keyboardVector"].text, "system");
    EXPECT_TRUE(end["graphicsMode"].boolean);
    // The data files are only ever read.
    if (file.make == Make::Bytes || file.make == Make::ReadOnly) {
        EXPECT_EQ(folder.Read(name), file.bytes);
    }

    if (palette && kind.paletteError != 0) {
        EXPECT_EQ(result.exitCode, kind.paletteError);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(result.errors, match, errorStopLine)) << result.errors;
        EXPECT_EQ(std::stoi(match[1]), kind.paletteError);
        EXPECT_EQ(end["wallCount"].num(), 0);
        EXPECT_FALSE(fs::exists(folder / "first.json"));
        return;
    }

    // The program goes on to the walk-through and ends on Escape.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
    ExpectFirstFrameDrawn(folder);

    // The last picture before the first frame copy is the screen as start-up
    // left it after the editor: the message, if any, at the top-left.
    std::vector<uint8_t> beforeFrame;
    bool sawFrame = false;
    for (int ms = FirstShotMs; ms <= LastShotMs && !sawFrame; ms += ShotStepMs) {
        std::vector<uint8_t> pixels, colours;
        ASSERT_TRUE(ReadShot(folder / ShotName(ms), pixels, colours)) << ShotName(ms);
        if (IsFramePicture(pixels)) sawFrame = true;
        else beforeFrame = pixels;
    }
    ASSERT_TRUE(sawFrame);
    ASSERT_FALSE(beforeFrame.empty());
    const char* message = palette ? nullptr : kind.textureMessage;
    if (message != nullptr) {
        EXPECT_EQ(Corner(beforeFrame), MessageCorner(message)) << "no " << message << " at the top-left";
    } else {
        EXPECT_EQ(Corner(beforeFrame), GridCorner()) << "something was drawn at the top-left";
    }
}

TEST(ReplayFailures, EveryKindOfBadDataFile) {
    for (const std::string name : {"paldosya", "r1", "r2", "r3", "r4", "r5", "r6"}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(name + ", " + kind.name);
            CheckRow(name, kind);
        }
    }
}

// Every way out ends with its exit code and with the system's keyboard
// handler back at vector 9.
TEST(ReplayFailures, EveryWayOutPutsTheKeyboardBack) {
    const std::string endEditor = "at 100 press esc\nat 150 release esc\n";
    struct Case {
        const char* way;
        std::string script;
        int exitCode;
        bool graphics;
        bool errorStop;  // "Runtime error 203 at ..." on standard error, else nothing
        int wallCount;
    } cases[] = {
        {"user break before graphics", "at 0 break\natexit end\n", 255, false, false, 0},
        {"user break in the editor", "at 100 mouse 200 100\nat 500 break\natexit end\n", 255, true, false, 0},
        // The wall is only added on the release: none while the button is held.
        {"user break while the left button is held",
         "at 100 mouse 200 100\nat 120 down left\nat 500 break\natexit end\n", 255, true, false, 0},
        {"the left button released instead",
         "at 100 mouse 200 100\nat 120 down left\nat 170 up left\nat 500 break\natexit end\n", 255, true, false, 1},
        {"user break mid-walk", endEditor + "at 500 press up\nat 1000 dump walking\nat 1500 break\natexit end\n", 255,
         true, false, 0},
        // Slots 1 to 3 take 32000 bytes; slot 4 does not fit.
        {"heap exhausted by texture slot 4", "heap 35000\n" + endEditor + "atexit end\n", 203, true, true, 0},
        {"heap exhausted by texture slot 1", "heap 9999\n" + endEditor + "atexit end\n", 203, true, true, 0},
        // All six slots (62000 bytes) fit; the frame's 64000 do not.
        {"heap exhausted by the frame", "heap 125999\n" + endEditor + "atexit end\n", 203, true, true, 0},
        {"heap just large enough",
         "heap 126000\n" + endEditor + "at 1000 dump walking\nat 1500 press esc\natexit end\n", 0, true, false, 0},
        {"Escape", endEditor + "at 1000 dump walking\nat 1500 press esc\natexit end\n", 0, true, false, 0},
    };
    const std::regex errorStopLine("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        ReplayFolder folder;
        ReplayResult result = folder.Run(c.script);
        EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.errorStop) {
            EXPECT_TRUE(std::regex_match(result.errors, errorStopLine)) << result.errors;
        } else {
            EXPECT_EQ(result.errors, "");
        }
        Json end = folder.Dump("end");
        EXPECT_EQ(end["exitCode"].num(), c.exitCode);
        EXPECT_EQ(end["keyboardVector"].text, "system");
        EXPECT_EQ(end["graphicsMode"].boolean, c.graphics);
        EXPECT_EQ(end["wallCount"].num(), c.wallCount);
        if (fs::exists(folder / "walking.json")) {
            // The walk-through had the program's handler in place.
            EXPECT_EQ(folder.Dump("walking")["keyboardVector"].text, "program");
        } else {
            EXPECT_EQ(c.script.find("dump walking"), std::string::npos) << "the walk-through was not reached";
        }
    }
}

}  // namespace
