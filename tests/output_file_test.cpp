// Output files are whole or absent: every way a write can fail leaves no
// partial and no temporary file, keeps an earlier file of that name, and
// says which file failed and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/shared/output_file.h"

namespace {

namespace fs = std::filesystem;

// Runs WriteFileWhole, WriteFilesWhole and CanWriteFile against real files, devices and mounts.
// The fixture gives each test its own folder under /tmp, and the tests prepare a state there, call
// the writer and look at what is left: the return value, the error text, the folder's listing, and
// the bytes and modes of files. Some states reach beyond the folder, such as the file size limit,
// the umask and a mounted file system, and have to be put back before the test goes on.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Sorted because directory_iterator promises no order, and the lists are compared whole. Dot files
// are listed too, so a hidden temporary file would show up.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/wallview-output-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override {
        std::error_code ignored;
        // A folder without write permission would keep remove_all from deleting what is in it.
        // Most tests have no "locked" folder, and the error_code overload lets that pass without a
        // throw.
        fs::permissions(folder_ / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    fs::path folder_;
};

// The bytes of a dump's frame.
const std::string Frame(64000, '\x2a');

TEST_F(OutputFileTest, EveryFailureLeavesNothingAndSaysWhy) {
    // before builds the state that makes the write fail, and after undoes what would outlast the
    // row. error is the errno value whose strerror text must end the message.
    struct Case {
        const char* why;
        std::string path;
        int error;
        // Empty lambdas rather than empty std::function objects, since the loop calls both for
        // each row it runs and calling an empty one throws.
        std::function<void()> before = [] {};
        std::function<void()> after = [] {};
        bool needsNonRoot = false;
    };
    rlimit savedLimit{};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    Case cases[] = {
        {"a folder of that name", Path("sub"), EISDIR, [&] { fs::create_directory(folder_ / "sub"); }},
        {"no such folder", Path("missing/x.png"), ENOENT},
        {"a name too long for the file system", Path(std::string(300, 'n') + ".png"), ENAMETOOLONG},
        {"a full device", "/dev/full", ENOSPC},
        {"a pipe nobody reads", Path("pipe"), ENXIO, [&] { mkfifo(Path("pipe").c_str(), 0600); }},
        // A write that stops part way, as on a full disk: the file size
        // limit lets 20 KB of the 64000 bytes through.
        {"the disk fills part way", Path("d.frame"), EFBIG,
         [&] {
             std::ofstream(folder_ / "d.frame") << "earlier";
             // The default action of SIGXFSZ ends the process; ignored, the write past the limit
             // fails with EFBIG instead.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit = savedLimit;
             // Only the soft limit is lowered. The hard limit stays, so the saved value can be set
             // again without privileges.
             limit.rlim_cur = 20000;
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &savedLimit); }},
        {"a read-only folder", Path("locked/x.png"), EACCES,
         [&] {
             fs::create_directory(folder_ / "locked");
             // Read and execute without write: the folder can be listed and entered, but no file
             // can be made in it.
             fs::permissions(folder_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         },
         [] {}, true},
        {"a read-only file", Path("kept.png"), EACCES,
         [&] {
             std::ofstream(folder_ / "kept.png") << "earlier";
             fs::permissions(folder_ / "kept.png", fs::perms::owner_read);
         },
         [] {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.needsNonRoot && geteuid() == 0) continue;  // root may write anything
        c.before();
        // Listed after before() has run, so what the row itself set up, such as the pipe or the
        // earlier file, counts as expected.
        std::vector<std::string> entries = Entries(folder_);
        std::error_code noFile;
        // The error_code overload is needed because the plain one throws for the name that is too
        // long. The regular file check also keeps ReadAll away from the pipe, where opening would
        // wait for a writer, and from /dev/full, which never ends.
        const bool regular = fs::is_regular_file(c.path, noFile);
        std::string earlier = regular ? ReadAll(c.path) : "";
        std::string error;
        bool written = WriteFileWhole(c.path, Frame.data(), Frame.size(), error);
        // Comes before the checks so that the file size limit no longer holds when a failed check
        // writes its report.
        c.after();
        EXPECT_FALSE(written);
        EXPECT_EQ(error, "cannot write " + c.path + ": " + std::strerror(c.error));
        EXPECT_EQ(Entries(folder_), entries) << "no new file, no temporary file";
        if (regular) {
            EXPECT_EQ(ReadAll(c.path), earlier) << "an earlier file stays";
        }
    }
}

TEST_F(OutputFileTest, WritesReplaceWholeFilesAndLinksButFeedDevices) {
    // A file of that name is replaced whole, with the usual mode.
    std::ofstream(folder_ / "shot.png") << std::string(100000, 'x');
    std::string error;
    ASSERT_TRUE(WriteFileWhole(Path("shot.png"), "new", 3, error)) << error;
    EXPECT_EQ(ReadAll(folder_ / "shot.png"), "new");
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the mode expected below is 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(folder_ / "shot.png").permissions(), static_cast<fs::perms>(0666 & ~mask));

    // A link is replaced by the file; what it pointed to stays.
    std::ofstream(folder_ / "elsewhere") << "keep me";
    fs::create_symlink(folder_ / "elsewhere", folder_ / "r1");
    ASSERT_TRUE(WriteFileWhole(Path("r1"), "texture", 7, error)) << error;
    EXPECT_FALSE(fs::is_symlink(folder_ / "r1"));
    EXPECT_EQ(ReadAll(folder_ / "r1"), "texture");
    EXPECT_EQ(ReadAll(folder_ / "elsewhere"), "keep me");

    // A device takes the bytes as they are.
    EXPECT_TRUE(WriteFileWhole("/dev/null", Frame.data(), Frame.size(), error)) << error;
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"elsewhere", "r1", "shot.png"}));
}

TEST_F(OutputFileTest, ASetIsWrittenWholeOrNotAtAll) {
    std::ofstream(folder_ / "d.json") << "earlier";
    std::string error;
    // The bad name is the middle one, so the test covers both a file that comes before the failure
    // and one that comes after it.
    std::vector<OutputFile> dump = {
        {Path("d.json"), "{}", 2}, {Path(std::string(300, 'n')), "x", 1}, {Path("d.dac"), "dac", 3}};
    EXPECT_FALSE(WriteFilesWhole(dump, error));
    EXPECT_EQ(error, "cannot write " + dump[1].path + ": " + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"d.json"}));
    EXPECT_EQ(ReadAll(folder_ / "d.json"), "earlier");

    // Only the failing name changes, so the second call shows that nothing else in the set stood
    // in the way.
    dump[1].path = Path("d.frame");
    ASSERT_TRUE(WriteFilesWhole(dump, error)) << error;
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"d.dac", "d.frame", "d.json"}));
    EXPECT_EQ(ReadAll(folder_ / "d.json"), "{}");
}

// A real full file system, where the machine lets a test mount one.
TEST_F(OutputFileTest, FullFileSystem) {
    fs::create_directory(folder_ / "small");
    if (mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    }
    // 100000 bytes cannot fit in the 64 KB (65536 bytes) of the mount.
    std::string big(100000, 'b');
    std::string error;
    bool written = WriteFileWhole(Path("small/d.frame"), big.data(), big.size(), error);
    // Has to be listed before the unmount, which uncovers the empty folder underneath and would
    // make the check pass whatever was left behind.
    std::vector<std::string> left = Entries(folder_ / "small");
    // Unmounted before the first check, because TearDown cannot remove a folder that is still a
    // mount point. MNT_DETACH takes it out of the tree even if something still has it open.
    umount2(Path("small").c_str(), MNT_DETACH);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + Path("small/d.frame") + ": " + std::strerror(ENOSPC));
    EXPECT_TRUE(left.empty());
}

TEST_F(OutputFileTest, CanWriteFileSaysWhyNot) {
    std::string error;
    EXPECT_TRUE(CanWriteFile(Path("x.png"), error));
    EXPECT_TRUE(CanWriteFile("/dev/null", error));
    EXPECT_FALSE(CanWriteFile(Path("missing/x.png"), error));
    EXPECT_EQ(error, "cannot write " + Path("missing/x.png") + ": " + std::strerror(ENOENT));
    fs::create_directory(folder_ / "sub");
    EXPECT_FALSE(CanWriteFile(Path("sub"), error));
    EXPECT_EQ(error, "cannot write " + Path("sub") + ": " + std::strerror(EISDIR));
}

// A file written over one keeps that one's mode; a new one gets the usual
// mode (0666 less the umask).
TEST_F(OutputFileTest, ReplacingAFileKeepsItsMode) {
    std::string error;
    // The modes are 0600 and 0640. Under a umask of 022 a new file would get 0644, so neither
    // could come about by plain creation.
    for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
        ASSERT_TRUE(WriteFileWhole(Path("plan"), "old", 3, error)) << error;
        fs::permissions(Path("plan"), mode);
        ASSERT_TRUE(WriteFileWhole(Path("plan"), "new", 3, error)) << error;
        EXPECT_EQ(fs::status(Path("plan")).permissions(), mode);
        EXPECT_EQ(ReadAll(Path("plan")), "new");
    }
    // A fixed umask makes the expected mode the same on any machine: 0666 less 022 is 0644.
    mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileWhole(Path("fresh"), "x", 1, error)) << error;
    ::umask(mask);
    EXPECT_EQ(fs::status(Path("fresh")).permissions(), fs::perms(0644));
}

}  // namespace
