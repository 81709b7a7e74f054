// The palette file with the brightness keys, and the texture files.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "display/graphics_start.h"
#include "display/palette.h"
#include "display/text.h"
#include "display/textures.h"
#include "input/keyboard.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/program_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A scratch folder that is the current directory while a test runs.
class DataFolderTest : public ProgramTest {
protected:
    // The loaders open their files by bare name, so each test moves into a fresh folder of its
    // own. The old directory is noted before the move, for TearDown to return to.
    void SetUp() override {
        AttachTestMachine(host);
        previous_ = fs::current_path();
        char pattern[] = "/tmp/wallview-display-XXXXXX";
        folder_ = mkdtemp(pattern);
        fs::current_path(folder_);
        program = ProgramState{};
    }
    // Leaves the folder before deleting it, so the process is not left in a removed directory. The
    // error code overload keeps a failed clean-up from throwing.
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The name is relative and so lands in the scratch folder; a file already there is replaced.
    static void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path previous_;
    fs::path folder_;
};

// ---- Palette ----------------------------------------------------------------

// Triple n (n = 1..256) at bytes 3(n-1): distinct components within 0..63.
Bytes PaletteFile(size_t length = 768) {
    Bytes bytes(length);
    // Within a triple i / 3 is constant, so its components lie 7 apart modulo 64; from one triple
    // to the next they move by 22. Triple 1 is 0, 7, 14 and triple 2 is 22, 29, 36, so a load
    // shifted by one byte or one triple would not compare equal.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 3) % 64);
    return bytes;
}

class PaletteTest : public DataFolderTest {};

TEST_F(PaletteTest, FileLoadsOrEndsTheProgramWithItsError) {
    struct Case {
        const char* what;
        // Bytes to write; -1 writes no file, which leaves the name missing or free for the
        // directory.
        long length;
        bool directory;
        bool readOnly;
        int exitCode;
    } cases[] = {
        {"exactly 768 bytes", 768, false, false, 0},
        {"longer: its first 768", 800, false, false, 0},
        {"read-only file", 768, false, true, 0},
        {"767 bytes", 767, false, false, 100},
        {"empty", 0, false, false, 100},
        {"missing", -1, false, false, 2},
        {"a directory", -1, true, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new machine, so the mode and colours left by the case before
        // cannot satisfy its checks.
        AttachTestMachine(host);
        host.console.clear();
        std::error_code ignored;
        fs::remove_all("paldosya", ignored);
        if (c.directory) fs::create_directory("paldosya");
        if (c.length >= 0) Write("paldosya", PaletteFile(static_cast<size_t>(c.length)));
        // Comes after the write, which needs the file writable. The next case can still delete it,
        // since deleting depends on the folder's permissions.
        if (c.readOnly) chmod("paldosya", 0444);
        // Cleared so that a match below can only come from this case's load.
        std::memset(PaletteTable, 0, sizeof PaletteTable);

        // Run hands back the exit code, 0 when the body simply returns. Graphics start first,
        // which is why a failed load is expected to leave graphics mode on with the default
        // colours.
        EXPECT_EQ(machine::Run([this] {
                      StartGraphics(0, "");
                      LoadPalette();
                  }),
                  c.exitCode);
        const uint8_t* dac = machine::Dac();
        const uint8_t* defaults = machine::DefaultPalette();
        if (c.exitCode == 0) {
            EXPECT_TRUE(host.console.empty());
            Bytes file = PaletteFile(768);
            EXPECT_EQ(std::memcmp(PaletteTable, file.data(), 768), 0);
            EXPECT_EQ(std::memcmp(dac, defaults, 3), 0) << "index 0 is never written";
            // The table's first triple belongs to index 1, three bytes into the colour table.
            // Indexes 1 to 255 take 765 bytes, so the file's last triple is loaded but has no
            // index to colour.
            EXPECT_EQ(std::memcmp(dac + 3, file.data(), 765), 0) << "triple n colours index n";
        } else {
            ASSERT_EQ(host.console.size(), 1u);
            char start[32];
            // The code is padded to three digits: 2 is looked for as "002".
            std::snprintf(start, sizeof start, "Runtime error %03d at ", c.exitCode);
            EXPECT_EQ(host.console[0].rfind(start, 0), 0u) << host.console[0];
            EXPECT_TRUE(machine::GraphicsMode());
            EXPECT_EQ(std::memcmp(dac, defaults, 768), 0);
        }
    }
}

// Sets up a known palette table and a marked index 0, then runs ApplyBrightness as the frames
// would and reads the resulting colours back from the machine.
class BrightnessTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        for (int n = 0; n < 256; ++n) {
            // The remainder keeps components within 0..63, so at offset 0 nothing is clamped and
            // ExpectFileColours can compare them directly.
            for (int k = 0; k < 3; ++k) PaletteTable[n][k] = static_cast<uint8_t>((n * 3 + k * 21) % 64);
        }
        // The index is written once, then red, green and blue go to the data port in that order.
        // The values 9, 10, 11 mark index 0, so that any later write to it shows.
        OutPortB(DacWriteIndexPort, 0);
        for (uint8_t v : {9, 10, 11}) OutPortB(DacDataPort, v);
    }
    void ExpectDac(int index, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t* dac = machine::Dac();
        EXPECT_EQ(dac[index * 3], r) << "index " << index;
        EXPECT_EQ(dac[index * 3 + 1], g) << "index " << index;
        EXPECT_EQ(dac[index * 3 + 2], b) << "index " << index;
    }
    void ExpectAll(uint8_t value) {
        for (int n = 1; n <= 255; ++n) ExpectDac(n, value, value, value);
    }
    // Holds only at offset 0 with components up to 63, as it compares with the table unshifted;
    // index n takes row n - 1.
    void ExpectFileColours() {
        for (int n = 1; n <= 255; ++n)
            ExpectDac(n, PaletteTable[n - 1][0], PaletteTable[n - 1][1], PaletteTable[n - 1][2]);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) ApplyBrightness();
    }
};

TEST_F(BrightnessTest, AltDarkensToBlackAndCtrlBringsTheColoursBack) {
    Frames(1);
    ExpectFileColours();
    KeyState.keyAlt = 1;
    // The offset moves by 2 a frame, so 32 frames give 64, one more than the largest component,
    // and every colour reaches 0.
    Frames(32);
    EXPECT_EQ(brightnessOffset, 64);
    ExpectAll(0);
    KeyState.keyAlt = 0;
    KeyState.keyCtrl = 1;
    Frames(32);
    EXPECT_EQ(brightnessOffset, 0);
    ExpectFileColours();
    KeyState.keyAlt = 1;  // both held: they cancel
    Frames(5);
    EXPECT_EQ(brightnessOffset, 0);
    ExpectDac(0, 9, 10, 11);
}

// The offset is subtracted first and the result clamped after. Index 2's red of 70 at offset 10
// gives 60; clamping it to 63 beforehand would give 53. A negative offset brightens: 50 at -10
// gives 60.
TEST_F(BrightnessTest, ComponentsShiftByTheOffsetClampedTo0To63) {
    PaletteTable[0][0] = 50;  // index 1
    PaletteTable[0][1] = 60;
    PaletteTable[0][2] = 5;
    PaletteTable[1][0] = 70;  // index 2: above 63 in the file
    PaletteTable[1][1] = 0;
    PaletteTable[1][2] = 63;
    struct Case {
        int16_t offset;
        uint8_t one[3];
        uint8_t two[3];
    } cases[] = {
        {0, {50, 60, 5}, {63, 0, 63}}, {-10, {60, 63, 15}, {63, 10, 63}}, {10, {40, 50, 0}, {60, 0, 53}},
        {63, {0, 0, 0}, {7, 0, 0}},    {-63, {63, 63, 63}, {63, 63, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Set directly with neither key held, so the frame uses this offset as it stands.
        brightnessOffset = c.offset;
        ApplyBrightness();
        ExpectDac(1, c.one[0], c.one[1], c.one[2]);
        ExpectDac(2, c.two[0], c.two[1], c.two[2]);
        ExpectDac(0, 9, 10, 11);
    }
}

// The colour table follows the triples every frame, also when only they
// change and the offset stays.
TEST_F(BrightnessTest, NewTriplesShowAtTheNextFrame) {
    // The second frame already runs with an unchanged offset, so an update that was skipped
    // whenever the offset stays would be caught after the triples change.
    Frames(2);
    ExpectDac(6, PaletteTable[5][0], PaletteTable[5][1], PaletteTable[5][2]);
    PaletteTable[5][1] = 33;
    PaletteTable[254][2] = 1;
    Frames(1);
    ExpectDac(6, PaletteTable[5][0], 33, PaletteTable[5][2]);
    ExpectDac(255, PaletteTable[254][0], PaletteTable[254][1], 1);
    ExpectFileColours();
}

// A step of 2 from 32766 would wrap to a negative offset and turn black into white, so the offset
// has to stop at the limit. At -32768 the shifted component is at least 32768, beyond 16 bits, and
// must still clamp to 63.
TEST_F(BrightnessTest, OffsetStopsAtThe16BitLimits) {
    struct Case {
        int16_t start;
        bool alt;
        int16_t after;
        uint8_t shown;
    } cases[] = {
        {32766, true, 32767, 0},
        {32767, true, 32767, 0},
        {-32767, false, -32768, 63},
        {-32768, false, -32768, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        brightnessOffset = c.start;
        KeyState.keyAlt = c.alt;
        // Exactly one key is held, since both together cancel.
        KeyState.keyCtrl = !c.alt;
        // The first frame reaches the limit and the second has to stay there.
        Frames(2);
        EXPECT_EQ(brightnessOffset, c.after);
        ExpectAll(c.shown);
        ExpectDac(0, 9, 10, 11);
    }
}

// ---- Textures ---------------------------------------------------------------

Bytes Image(uint16_t widthWord, uint16_t heightWord, size_t pixels, uint8_t seed) {
    // Each header word is stored low byte first and holds the size less one, so 63 stands for 64.
    // The pixel count is separate from the header, which lets a test build files shorter or longer
    // than their stated size.
    Bytes bytes = {static_cast<uint8_t>(widthWord), static_cast<uint8_t>(widthWord >> 8),
                   static_cast<uint8_t>(heightWord), static_cast<uint8_t>(heightWord >> 8)};
    // The seed makes the files differ from each other, so a slot filled from the wrong file is
    // noticed.
    for (size_t i = 0; i < pixels; ++i) bytes.push_back(static_cast<uint8_t>(seed + i * 13));
    return bytes;
}

class TextureTest : public DataFolderTest {
protected:
    // Graphics start first because a texture that cannot be opened draws its message on the
    // screen. Returns the program's exit code.
    int LoadAll() {
        return machine::Run([this] {
            StartGraphics(0, "");
            LoadTextures();
        });
    }
    // The slot must hold the file's bytes from the header on, cut at the slot's capacity, and
    // zeros from there to the end of the buffer. Empty content therefore asks for a buffer of
    // zeros.
    void ExpectSlot(int s, uint16_t width, uint16_t height, const Bytes& content) {
        SCOPED_TRACE(s);
        const TextureSlot& slot = TextureTable[s];
        ASSERT_NE(slot.data, nullptr);
        EXPECT_EQ(slot.width, width);
        EXPECT_EQ(slot.height, height);
        size_t loaded = std::min<size_t>(content.size(), TextureCapacity(s));
        // An empty vector may give a null pointer, which memcmp must not be handed.
        if (loaded > 0) {
            EXPECT_EQ(std::memcmp(slot.data, content.data(), loaded), 0);
        }
        for (size_t i = loaded; i < TextureCapacity(s); ++i) ASSERT_EQ(slot.data[i], 0) << i;
    }
};

TEST_F(TextureTest, SlotsTakeTheirFilesAndSizesFromTheHeader) {
    // Indexed by slot number, so entry 0 is only a filler. Slot 4's 65535 + 1 wraps to 0 in 16
    // bits, and slot 6's 4 + 10496 = 10500 bytes lose the last 500.
    const Bytes files[7] = {
        {},
        Image(63, 63, 4096, 1),       // 64 x 64
        Image(9, 19, 0, 0),           // exactly 4 bytes: a header, no pixels
        Image(99, 118, 11996, 3),     // slot 3 takes 12000 bytes
        Image(65535, 65535, 100, 4),  // 16-bit additions: 0 x 0
        Image(99, 99, 9996, 5),       // 10000 bytes
        Image(99, 99, 10496, 6),      // longer than the buffer: cut
    };
    for (int s = 1; s <= 6; ++s) Write("r" + std::to_string(s), files[s]);
    EXPECT_EQ(LoadAll(), 0);
    EXPECT_TRUE(host.console.empty());
    ExpectSlot(1, 64, 64, files[1]);
    ExpectSlot(2, 10, 20, files[2]);
    ExpectSlot(3, 100, 119, files[3]);
    ExpectSlot(4, 0, 0, files[4]);
    ExpectSlot(5, 100, 100, files[5]);
    ExpectSlot(6, 100, 100, files[6]);
    for (uint8_t v : Bytes(machine::Video(), machine::Video() + 64000)) ASSERT_EQ(v, 0) << "no message";
}

// A blank slot is 1 x 1 because its zeroed header reads as 0 + 1 each way. Only the missing r4
// draws a message; the empty and the three-byte file are blanked silently.
TEST_F(TextureTest, UnreadableOrShortFilesLeaveABlankSlotAndStartUpGoesOn) {
    Bytes good = Image(7, 7, 64, 9);
    for (int s : {1, 5, 6}) Write("r" + std::to_string(s), good);
    Write("r2", {});         // empty: no message
    Write("r3", {5, 0, 7});  // shorter than the header
    // r4 missing
    EXPECT_EQ(LoadAll(), 0);
    Bytes blank;
    for (int s : {2, 3, 4}) ExpectSlot(s, 1, 1, blank);
    for (int s : {1, 5, 6}) ExpectSlot(s, 8, 8, good);

    // One message, at the top-left corner, in the drawing colour.
    std::vector<uint8_t> shown(machine::Video(), machine::Video() + 64000);
    // The screen was copied first, so it can now be cleared and the expected text drawn alone.
    // Equal frames then prove both the message and that nothing else was drawn.
    std::memset(VideoMemory(), 0, VideoMemorySize);
    DrawTextBox(0, 0, "HATA (2)");
    EXPECT_EQ(shown, std::vector<uint8_t>(machine::Video(), machine::Video() + 64000));
    // Keeps the comparison from passing on two blank screens.
    EXPECT_NE(std::count(shown.begin(), shown.end(), 255), 0);
}

// A file that reads shorter than its size says never stops the program: it
// is a short file. Files of the kernel's /sys report 4096 bytes and hold a
// few; a link to one stands in for a texture cut while it is read.
TEST_F(TextureTest, AFileThatReadsShorterThanItsSizeIsAShortFile) {
    const char* const candidates[] = {"/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
                                      "/sys/kernel/profiling", "/sys/kernel/mm/transparent_hugepage/use_zero_page",
                                      "/sys/module/kernel/parameters/panic"};
    std::vector<std::pair<std::string, Bytes>> shortFiles;
    // Which of these exist, and what they hold, depends on the running kernel, so the usable ones
    // are picked at run time.
    for (const char* path : candidates) {
        std::error_code error;
        uintmax_t size = fs::file_size(path, error);
        std::ifstream in(path, std::ios::binary);
        Bytes held((std::istreambuf_iterator<char>(in)), {});
        // Reading through the buffer iterator does not set the stream's state, so the stream tests
        // false here only if the open failed.
        if (!error && in && !held.empty() && held.size() < size) shortFiles.push_back({path, held});
    }
    if (shortFiles.empty()) GTEST_SKIP() << "no file here reads shorter than its size";
    Bytes good = Image(7, 7, 64, 9);
    for (int s = 1; s <= 6; ++s) Write("r" + std::to_string(s), good);
    // At most five links, which keeps slot 6 an ordinary file and shows that loading goes on after
    // the short ones.
    for (std::size_t i = 0; i < shortFiles.size() && i < 5; ++i) {
        std::string name = "r" + std::to_string(i + 1);
        // A link cannot be created over an existing name.
        fs::remove(name);
        fs::create_symlink(shortFiles[i].first, name);
    }
    EXPECT_EQ(LoadAll(), 0);
    EXPECT_TRUE(host.console.empty()) << host.console.front();
    for (std::size_t i = 0; i < shortFiles.size() && i < 5; ++i) {
        SCOPED_TRACE(shortFiles[i].first);
        const Bytes& held = shortFiles[i].second;
        int s = static_cast<int>(i + 1);
        // Under four bytes the header is incomplete and the slot is blank. Longer text is taken as
        // a header like any other: "0-3" with its newline gives width 48 + 45 * 256 + 1 = 11569.
        if (held.size() < 4) {
            ExpectSlot(s, 1, 1, Bytes());
        } else {
            ExpectSlot(s, static_cast<uint16_t>(held[0] + held[1] * 256 + 1),
                       static_cast<uint16_t>(held[2] + held[3] * 256 + 1), held);
        }
    }
    ExpectSlot(6, 8, 8, good);
}

TEST_F(TextureTest, MessageCarriesTheOpenErrorAndTheBufferIsCleared) {
    struct Case {
        const char* what;
        bool directory;
        const char* message;
    } cases[] = {
        {"missing", false, "HATA (2)"},
        {"a directory", true, "HATA (5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AttachTestMachine(host);
        std::error_code ignored;
        fs::remove_all("r9", ignored);
        if (c.directory) fs::create_directory("r9");
        static uint8_t buffer[64];
        // Filled with a non-zero value so that the zeros checked below must come from the failed
        // load.
        std::memset(buffer, 0xAA, sizeof buffer);
        // A file that cannot be opened is no program error here: the run still ends with 0, unlike
        // a palette that cannot be opened.
        EXPECT_EQ(machine::Run([this] {
                      StartGraphics(0, "");
                      LoadFileToBuffer("r9", buffer, sizeof buffer);
                  }),
                  0);
        for (uint8_t v : buffer) ASSERT_EQ(v, 0);
        std::vector<uint8_t> shown(machine::Video(), machine::Video() + 64000);
        std::memset(VideoMemory(), 0, VideoMemorySize);
        DrawTextBox(0, 0, c.message);
        EXPECT_EQ(shown, std::vector<uint8_t>(machine::Video(), machine::Video() + 64000));
    }
}

// Slots 1 and 2 take 10000 bytes each, which leaves at most 10000 of the heap for slot 3's 12000.
// The folder holds no texture files, but that alone would only draw messages; the failed
// allocation is what ends the program.
TEST_F(TextureTest, NoMemoryForABufferEndsWithError203) {
    machine::Options options;
    options.heapBytes = 30000;  // slots 1 and 2 fit, slot 3 does not
    // Attached again, since the machine from SetUp was given no such heap limit.
    AttachTestMachine(host, options);
    EXPECT_EQ(LoadAll(), 203);
    ASSERT_EQ(host.console.size(), 1u);
    EXPECT_EQ(host.console[0].rfind("Runtime error 203 at ", 0), 0u);
}

}  // namespace
