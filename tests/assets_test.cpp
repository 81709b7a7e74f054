// wallview-assets: the default palette and textures, written the same every
// run, within the sizes the program loads, with the fixed colours in place.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
const char* const Names[] = {"paldosya", "r1", "r2", "r3", "r4", "r5", "r6"};

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wallview-assets-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Runs the tool on target, after the shell text setup; returns its exit
    // code, standard error in errors (standard output in output_).
    int Run(const std::string& target, std::string& errors, const std::string& setup = "") {
        fs::path errorFile = folder_ / "errors.txt";
        fs::path outputFile = folder_ / "output.txt";
        std::string command = setup + " '" WALLVIEW_ASSETS "' " + target + " 2>'" + errorFile.string() + "' >'" +
                              outputFile.string() + "'";
        int status = std::system(command.c_str());
        Bytes text = ReadFile(errorFile);
        errors.assign(text.begin(), text.end());
        text = ReadFile(outputFile);
        output_.assign(text.begin(), text.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path folder_;
    std::string output_;
};

TEST_F(AssetsTest, SameBytesEveryRun) {
    std::string errors;
    for (const char* run : {"a", "b"}) {
        fs::create_directory(folder_ / run);
        ASSERT_EQ(Run((folder_ / run).string(), errors), 0) << errors;
        EXPECT_EQ(errors, "");
    }
    for (const char* name : Names) {
        SCOPED_TRACE(name);
        Bytes a = ReadFile(folder_ / "a" / name);
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadFile(folder_ / "b" / name));
        EXPECT_EQ(a, ReadFile(fs::path(WALLVIEW_RUN_DIR) / name)) << "the run folder holds the same files";
    }
}

TEST_F(AssetsTest, TexturesFitTheirBuffersAndUseTheMaterialRamps) {
    for (int slot = 1; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        Bytes file = ReadFile(fs::path(WALLVIEW_RUN_DIR) / ("r" + std::to_string(slot)));
        ASSERT_GE(file.size(), 4u);
        size_t width = file[0] + file[1] * 256 + 1, height = file[2] + file[3] * 256 + 1;
        EXPECT_EQ(file.size(), 4 + width * height);
        EXPECT_LE(file.size(), slot == 3 ? 12000u : 10000u);
        EXPECT_LE(height, 128u);
        EXPECT_GE(height, 32u);
        // No texture pixel takes an overlay, text, ceiling, floor or marker colour.
        for (size_t i = 4; i < file.size(); ++i) {
            uint8_t index = file[i];
            ASSERT_TRUE(index >= 32 && index != 53 && index != 67 && index != 255)
                << "pixel " << i - 4 << ": " << int(index);
        }
    }
}

TEST_F(AssetsTest, PaletteKeepsTheModeColoursAndTheFixedIndexes) {
    Bytes file = ReadFile(fs::path(WALLVIEW_RUN_DIR) / "paldosya");
    ASSERT_EQ(file.size(), 768u);
    for (uint8_t component : file) ASSERT_LE(component, 63);
    auto colour = [&](int index) { return Bytes(file.begin() + (index - 1) * 3, file.begin() + index * 3); };
    // Triple n colours index n: indexes 1..31 as the mode sets them.
    const uint8_t* mode = machine::DefaultPalette();
    for (int n = 1; n <= 31; ++n) EXPECT_EQ(colour(n), Bytes(mode + n * 3, mode + n * 3 + 3)) << n;
    EXPECT_EQ(colour(1), (Bytes{0, 0, 42}));
    EXPECT_EQ(colour(14), (Bytes{63, 63, 21}));
    EXPECT_EQ(colour(15), (Bytes{63, 63, 63}));
    EXPECT_EQ(colour(23), (Bytes{24, 24, 24}));
    // Ceiling lighter than the floor, both unlike black; a bright marker.
    auto sum = [](const Bytes& c) { return c[0] + c[1] + c[2]; };
    EXPECT_GT(sum(colour(53)), sum(colour(67)));
    EXPECT_GT(sum(colour(67)), 30);
    Bytes marker = colour(255);
    EXPECT_EQ(std::max({marker[0], marker[1], marker[2]}), 63);
}

TEST_F(AssetsTest, UnusableFolderGivesOneLineAndExitCode1) {
    fs::create_directory(folder_ / "blocked");
    fs::create_directory(folder_ / "blocked" / "paldosya");  // cannot be written as a file
    std::ofstream(folder_ / "plain") << "x";
    struct Case {
        const char* what;
        std::string target;
    } cases[] = {
        {"missing folder", (folder_ / "missing").string()},
        {"a file", (folder_ / "plain").string()},
        {"unwritable", (folder_ / "blocked").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors;
        EXPECT_EQ(Run(c.target, errors), 1);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    }
}

TEST_F(AssetsTest, HelpVersionAndBadCommandLines) {
    fs::create_directory(folder_ / "-dashed");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string output;  // begins standard output
        std::string error;   // in standard error
    } cases[] = {
        {"--help", 0, "usage: wallview-assets DIR | --help | --version\n", ""},
        {"--version", 0, "wallview-assets 1.", ""},
        {"", 64, "", "wallview-assets: expected one folder\nusage: "},
        {"a b", 64, "", "wallview-assets: expected one folder\nusage: "},
        {"--bogus", 64, "", "wallview-assets: unknown option '--bogus'"},
        {"-dashed", 64, "", "unknown option '-dashed'"},
        {"-- -dashed", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(Run(c.arguments, errors, "cd '" + folder_.string() + "' &&"), c.exitCode);
        EXPECT_EQ(output_.rfind(c.output, 0), 0u) << output_;
        if (c.error.empty()) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        }
    }
    EXPECT_TRUE(fs::exists(folder_ / "-dashed" / "paldosya"));
}

// The seven files are written together: a disk that fills part way (here a
// file size limit under the size of a texture) leaves none of them, and an
// earlier set as it was.
TEST_F(AssetsTest, ASetThatCannotBeWrittenLeavesTheEarlierOne) {
    fs::path target = folder_ / "run";
    fs::create_directory(target);
    std::ofstream(target / "paldosya") << "earlier";
    std::string errors;
    EXPECT_EQ(Run(target.string(), errors, "trap '' XFSZ; ulimit -f 4;"), 1);
    EXPECT_NE(errors.find("wallview-assets: cannot write " + (target / "r").string()), std::string::npos) << errors;
    EXPECT_NE(errors.find(": File too large\n"), std::string::npos) << errors;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(target)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"paldosya"});
    Bytes kept = ReadFile(target / "paldosya");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier");
}

// A link of one of the names is replaced by the file, not written through.
TEST_F(AssetsTest, LinksAreReplacedNotWrittenThrough) {
    fs::path target = folder_ / "run";
    fs::create_directory(target);
    std::ofstream(folder_ / "elsewhere") << "keep me";
    fs::create_symlink(folder_ / "elsewhere", target / "r1");
    std::string errors;
    ASSERT_EQ(Run(target.string(), errors), 0) << errors;
    EXPECT_FALSE(fs::is_symlink(target / "r1"));
    EXPECT_EQ(ReadFile(target / "r1"), ReadFile(fs::path(WALLVIEW_RUN_DIR) / "r1"));
    Bytes kept = ReadFile(folder_ / "elsewhere");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

}  // namespace
