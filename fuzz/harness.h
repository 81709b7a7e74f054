// What the fuzz targets share: a headless host on a virtual clock, a reader
// that takes the fuzzer's bytes from the front (so seeds are easy to write),
// and a scratch folder where the data files of one input are laid before
// the program reads them.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "hosts/shared/headless_host.h"
#include "common/numbers.h"
#include "input/motion.h"
#include "platform/machine.h"
#include "world/editor.h"
#include "world/world.h"

namespace fuzz {

using HeadlessHost = ::HeadlessHost;

// Reads the input from the front; past its end every value is 0.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Left() const { return size_ - at_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() {
        uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    std::string Bytes(std::size_t count) {
        if (count > Left()) count = Left();
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return bytes;
    }
    std::string Rest() { return Bytes(Left()); }
    // A magnitude from 0 to limit, spread evenly over its orders of
    // magnitude: a word of 0 gives 0, 65535 gives limit.
    double Magnitude(double limit) { return std::expm1(std::log1p(limit) * Word() / 65535.0); }
    // A signed value within -limit..limit, likewise spread.
    double Signed(double limit) {
        bool negative = (Byte() & 1) != 0;
        double magnitude = Magnitude(limit);
        return negative ? -magnitude : magnitude;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// While it lives, a scratch folder (made once a fuzzing run, removed at its
// end) is the current directory, where the program looks for its data
// files; the folder the fuzzer was started in comes back after each input,
// so its corpus and artifact paths may be relative.
class InScratchFolder {
public:
    InScratchFolder() {
        static std::string folder;
        if (folder.empty()) {
            char pattern[] = "/tmp/wallview-fuzz-XXXXXX";
            if (mkdtemp(pattern) == nullptr) std::abort();
            folder = pattern;
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            });
        }
        previous_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (previous_ < 0 || chdir(folder.c_str()) != 0) std::abort();
    }
    ~InScratchFolder() {
        if (fchdir(previous_) != 0) std::abort();
        close(previous_);
    }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    int previous_;
};

// How a data file is laid for one run.
enum class FileKind { Regular, Missing, Directory };

inline FileKind KindFromByte(uint8_t b) {
    switch (b % 4) {
    case 2: return FileKind::Missing;
    case 3: return FileKind::Directory;
    default: return FileKind::Regular;
    }
}

inline void LayFile(const char* name, FileKind kind, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::remove_all(name, ignored);
    if (kind == FileKind::Directory) {
        std::filesystem::create_directory(name, ignored);
    } else if (kind == FileKind::Regular) {
        FILE* file = std::fopen(name, "wb");
        if (file == nullptr) std::abort();
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
        std::fclose(file);
    }
}

// One wall as a plan or script may give it: four words, its ends
// x1, y1, x2, y2 (any values, off the map included).
inline EditorWall ReadWall(Reader& in) {
    EditorWall wall;
    wall.x1 = static_cast<int16_t>(in.Word());
    wall.y1 = static_cast<int16_t>(in.Word());
    wall.x2 = static_cast<int16_t>(in.Word());
    wall.y2 = static_cast<int16_t>(in.Word());
    return wall;
}

// The walls as the editor enters them: a count word (mod MaxWalls + 1),
// then four bytes a wall, its ends on the editor's grid.
inline void ReadGridWalls(Reader& in, World& world) {
    world.wallCount = static_cast<int16_t>(in.Word() % (MaxWalls + 1));
    for (int16_t i = 1; i <= world.wallCount; ++i) {
        WallRecord& wall = world.WallTable[i];
        wall.mapX1 = static_cast<float>(5 * (in.Byte() % 65));
        wall.mapY1 = static_cast<float>(5 * (in.Byte() % 41));
        wall.mapX2 = static_cast<float>(5 * (in.Byte() % 65));
        wall.mapY2 = static_cast<float>(5 * (in.Byte() % 41));
    }
}

// A viewer anywhere the walk-through can take it: playerX, playerY and
// eyeHeight (sign byte and word each), focalLength (word), heading (word,
// mod 361), with the view derived from the heading.
inline void ReadViewer(Reader& in, SceneState& scene) {
    scene.playerX = Store(160.0 + in.Signed(1e6));
    scene.playerY = Store(100.0 + in.Signed(1e6));
    scene.eyeHeight = Store(in.Signed(1e6));
    scene.focalLength = Store(1.0 + in.Magnitude(1e6 - 1.0));
    scene.heading = static_cast<int16_t>(in.Word() % 361);
    DeriveViewFromHeading(scene);
}

}  // namespace fuzz
