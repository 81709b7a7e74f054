// Screenshots by number, as the window's screenshot key writes them: the
// first free number, never over a file that is there, the same bytes as a
// replay's shot of the same picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/shared/shot.h"
#include "tests/replay_support.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
    std::vector<uint8_t> dac = std::vector<uint8_t>(768);
    explicit Picture(int seed) {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
        for (std::size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>((i + seed) % 64);
    }
};

TEST(NumberedShot, TakesTheFirstFreeNumberAndNeverOverwrites) {
    ReplayFolder folder(false);
    folder.Write("wallview-0001.png", "mine");
    folder.Write("wallview-0003.png", "mine too");
    fs::create_directory(folder / "wallview-0004.png");  // a folder of that name
    Picture first(1), second(2);
    std::string name, error;
    ASSERT_TRUE(WriteNumberedShot(folder.path().string(), first.pixels.data(), first.dac.data(), name, error)) << error;
    EXPECT_EQ(name, (folder / "wallview-0002.png").string());
    ASSERT_TRUE(WriteNumberedShot(folder.path().string(), second.pixels.data(), second.dac.data(), name, error))
        << error;
    EXPECT_EQ(name, (folder / "wallview-0005.png").string());
    EXPECT_EQ(folder.Read("wallview-0001.png"), "mine");
    EXPECT_EQ(folder.Read("wallview-0003.png"), "mine too");
    EXPECT_TRUE(fs::is_directory(folder / "wallview-0004.png"));

    // Each holds its picture, in the bytes a replay's shot writes.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeShot(first.pixels.data(), first.dac.data(), bytes));
    EXPECT_TRUE(folder.Read("wallview-0002.png") == std::string(bytes.begin(), bytes.end()));
    std::vector<uint8_t> pixels, palette;
    ASSERT_TRUE(ReadShot(folder / "wallview-0005.png", pixels, palette));
    EXPECT_EQ(pixels, second.pixels);
    EXPECT_EQ(palette[3], (second.dac[3] * 255 + 31) / 63);

    // Nothing is left of a shot that cannot be written.
    std::string missing = (folder / "gone").string();
    EXPECT_FALSE(WriteNumberedShot(missing, first.pixels.data(), first.dac.data(), name, error));
    EXPECT_EQ(error, "cannot write " + missing + "/wallview-0001.png: No such file or directory");
}

}  // namespace
