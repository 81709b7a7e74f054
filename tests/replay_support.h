// Running wallview-replay in a fresh folder that holds the default data
// files, and reading back what it wrote.
#pragma once
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/json.h"

struct ReplayResult {
    int exitCode = -1;
    std::string errors;  // standard error
};

class ReplayFolder {
public:
    // A temporary folder with the default data files in it (unless bare).
    explicit ReplayFolder(bool withDataFiles = true) {
        char pattern[] = "/tmp/wallview-replay-XXXXXX";
        path_ = mkdtemp(pattern);
        if (withDataFiles) {
            for (const char* name : {"paldosya", "r1", "r2", "r3", "r4", "r5", "r6"}) {
                std::filesystem::copy_file(std::filesystem::path(WALLVIEW_RUN_DIR) / name, path_ / name);
            }
        }
    }
    ~ReplayFolder() {
        std::error_code ignored;
        if (std::getenv("WALLVIEW_KEEP_REPLAYS") == nullptr) std::filesystem::remove_all(path_, ignored);
    }
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    Json Dump(const std::string& name) const { return Json::Parse(Read(name + ".json")); }
    std::vector<uint8_t> Frame(const std::string& name) const {
        std::string bytes = Read(name + ".frame");
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    // Runs the script in this folder; setup is shell text run just before
    // (a limit, a trap).
    ReplayResult Run(const std::string& script, const std::string& setup = "") const {
        Write("script.txt", script);
        return Shell(setup + " '" WALLVIEW_REPLAY "' script.txt");
    }
    // Runs the script in this folder with these options before it (shell
    // words, quoted by the caller).
    ReplayResult RunWithOptions(const std::string& options, const std::string& script) const {
        Write("script.txt", script);
        return Shell("'" WALLVIEW_REPLAY "' " + options + " script.txt");
    }
    // Runs a shell command in this folder, its standard error kept.
    ReplayResult Shell(const std::string& command) const {
        std::string line = "cd '" + path_.string() + "' && " + command + " 2>errors.txt";
        int status = std::system(line.c_str());
        ReplayResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.errors = Read("errors.txt");
        return result;
    }

private:
    std::filesystem::path path_;
};

// A replay script built by a test: lines in time order (lines of one time in
// the order they were added), after any lines of its own in extra.
struct ReplayScript {
    struct Line {
        int ms;
        std::string what;
    };
    std::vector<Line> lines;
    std::string extra;  // lines before the timed ones (nomouse, heap, atexit ...)
    ReplayScript& At(int ms, const std::string& what) {
        lines.push_back({ms, what});
        return *this;
    }
    // Pointer to (x, y); the button goes down 30 ms later (after the editor
    // has read the pointer there) and up 50 ms after that. Returns the time
    // for the next action.
    int Press(int ms, int x, int y, const char* button) {
        At(ms, "mouse " + std::to_string(x) + " " + std::to_string(y));
        At(ms + 30, std::string("down ") + button);
        At(ms + 80, std::string("up ") + button);
        return ms + 100;
    }
    int Click(int ms, int x, int y) { return Press(ms, x, y, "left"); }
    int Drag(int ms, int x, int y) { return Press(ms, x, y, "right"); }
    std::string Text() const {
        std::vector<Line> sorted = lines;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
        std::string text = extra;
        for (const Line& l : sorted) text += "at " + std::to_string(l.ms) + " " + l.what + "\n";
        return text;
    }
};

// A wall's map ends as a dump lists them, in wall order.
struct DumpWall {
    double x1, y1, x2, y2;
};
std::vector<DumpWall> MapWalls(const Json& dump);
// Expects walls to be expected, end for end and in order.
void ExpectWallsAre(const std::vector<DumpWall>& walls, const std::vector<DumpWall>& expected);

// A picture in which text drawn by the graphics library at (x, y) in colour
// is that colour and everything else 0: what a text over a colour-0 box
// looks like where the box covers it.
std::vector<uint8_t> TextAsDrawn(int16_t x, int16_t y, const char* text, uint8_t colour);
// The pixels of the rectangle from (left, top), width x height, row by row.
std::vector<uint8_t> Crop(const std::vector<uint8_t>& picture, int left, int top, int width, int height);

// Reads a 320 x 200 paletted PNG written by the replay into indexes, with
// its palette as 8-bit triples.
bool ReadShot(const std::filesystem::path& file, std::vector<uint8_t>& pixels, std::vector<uint8_t>& palette);
