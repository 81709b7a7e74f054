// Golden frames: replayed scenes whose frames must stay identical to the
// byte. After a change that is meant to alter the picture, regenerate them
// with scripts/update-golden and look at the new pictures before committing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/replay_support.h"

namespace {

// Runs each scene's script from tests/golden in a fresh ReplayFolder, then compares the frames it
// dumped with the stored ones. A name in a scene's dumps picks both the golden .frame file and the
// run's own, so it must match a dump the script asks for. Scripts and frames are read whole, as
// binary.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::filesystem::path golden = std::filesystem::path(WALLVIEW_SOURCE_DIR) / "tests" / "golden";

struct Scene {
    const char* script;
    std::vector<const char*> dumps;
};

class GoldenFrames : public ::testing::TestWithParam<Scene> {};

TEST_P(GoldenFrames, FramesMatchToTheByte) {
    const Scene& scene = GetParam();
    ReplayFolder folder;
    ReplayResult result = folder.Run(ReadFile(golden / (std::string(scene.script) + ".script")));
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    for (const char* dump : scene.dumps) {
        SCOPED_TRACE(dump);
        std::string expected = ReadFile(golden / (std::string(dump) + ".frame"));
        // ReadFile gives an empty string for a file it cannot open, so a missing frame stops here,
        // before the loop indexes 64000 bytes.
        ASSERT_EQ(expected.size(), 64000u) << "missing golden frame; run scripts/update-golden";
        std::string actual = folder.Read(std::string(dump) + ".frame");
        ASSERT_EQ(actual.size(), 64000u);
        int differing = 0, first = -1;
        for (int i = 0; i < 64000; ++i) {
            if (expected[i] != actual[i]) {
                if (first < 0) first = i;
                ++differing;
            }
        }
        // Index 6500 is reported as (100, 20): 6500 = 20 * 320 + 100.
        EXPECT_EQ(differing, 0) << "first difference at (" << first % 320 << ", " << first / 320 << ")";
    }
}

// The script name becomes the test name, so it must be unique and hold only letters, digits and
// underscores; dump names may have hyphens.
INSTANTIATE_TEST_SUITE_P(Scenes, GoldenFrames,
                         ::testing::Values(Scene{"room", {"room", "room-turned"}}, Scene{"near", {"near"}},
                                           Scene{"collinear", {"collinear", "collinear-high"}}),
                         [](const auto& info) { return std::string(info.param.script); });

}  // namespace
