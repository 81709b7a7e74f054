// The emulated PC on its own: colour table ports, keyboard and type-ahead
// buffer, files, heap, the error stop and the pacing of the picture.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/screen.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/test_host.h"

namespace fs = std::filesystem;

namespace {

// These tests drive the emulated machine from one side and check it from the other: key presses,
// mouse moves and the clock go in through the machine functions and the TestHost, while ports,
// interrupts, files and heap are used as a program would use them. SetUp attaches a fresh machine
// to the test's own host, and a test that needs other options attaches again. Time is host.nowUs,
// which tests set by hand and then poll so that the machine acts on it. Code that ends in an error
// stop or a break runs inside machine::Run, which returns the exit code.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { AttachTestMachine(host); }
    TestHost host;
};

TEST_F(PlatformTest, DacPortsWriteTriplesMaskedToSixBits) {
    // Entry 5 starts at byte 5 * 3 = 15, so the six values fill bytes 15 to 20, entries 5 and 6.
    OutPortB(DacWriteIndexPort, 5);
    const uint8_t values[] = {0x3F, 0x40, 0xFF, 1, 2, 3};
    for (uint8_t v : values) OutPortB(DacDataPort, v);
    const uint8_t* dac = machine::Dac();
    EXPECT_EQ(dac[15], 63);
    EXPECT_EQ(dac[16], 0);   // 40h masked
    EXPECT_EQ(dac[17], 63);  // FFh masked
    EXPECT_EQ(dac[18], 1);   // the index moved on to 6
    EXPECT_EQ(dac[19], 2);
    EXPECT_EQ(dac[20], 3);
    // A new index restarts at red.
    OutPortB(DacWriteIndexPort, 255);
    OutPortB(DacDataPort, 7);
    OutPortB(DacDataPort, 8);
    OutPortB(DacDataPort, 9);
    // Entry 255 ends at byte 767, so this fourth byte is the red of entry 0.
    OutPortB(DacDataPort, 10);  // wraps to index 0
    EXPECT_EQ(dac[765], 7);
    EXPECT_EQ(dac[767], 9);
    EXPECT_EQ(dac[0], 10);
}

// A string of bytes to the data port leaves the table as the same bytes
// written one by one: masked, stepping on, wrapping past entry 255, and
// ending at the same place for the byte after them.
TEST_F(PlatformTest, ByteStringToTheDacPortIsBytesOneByOne) {
    uint8_t bytes[1600];
    // The multiplier is odd, so the bytes run through all 256 values and many need the mask.
    for (uint32_t n = 0; n < sizeof bytes; ++n) bytes[n] = static_cast<uint8_t>(n * 37 + 11);
    // The cases cover an empty string, one that ends exactly at the table's end (3 + 765 = 768), a
    // single triple, one that wraps and stops inside a triple (600 + 400 - 768 = 232, and 232 = 77
    // * 3 + 1), and one longer than two whole tables.
    struct Case {
        uint8_t index;
        uint32_t count;
    } cases[] = {{0, 0}, {1, 765}, {5, 3}, {200, 400}, {254, 1600}};
    // Both passes must start from the same table, or bytes that a short string leaves alone would
    // differ. The values stay below 61, so the mask doesn't alter them.
    auto scramble = [] {
        OutPortB(DacWriteIndexPort, 0);
        for (int n = 0; n < 768; ++n) OutPortB(DacDataPort, static_cast<uint8_t>(n % 61));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << int(c.index) << ", " << c.count << " bytes");
        scramble();
        OutPortB(DacWriteIndexPort, c.index);
        for (uint32_t n = 0; n < c.count; ++n) OutPortB(DacDataPort, bytes[n]);
        // This extra byte shows where the string stopped, down to the colour within the triple.
        OutPortB(DacDataPort, 0x2A);
        uint8_t expected[768];
        // Dac() points at the live table, so the result is copied before the second pass
        // overwrites it.
        std::memcpy(expected, machine::Dac(), sizeof expected);

        scramble();
        OutPortB(DacWriteIndexPort, c.index);
        OutPortBytes(DacDataPort, bytes, c.count);
        OutPortB(DacDataPort, 0x2A);
        EXPECT_EQ(std::memcmp(machine::Dac(), expected, sizeof expected), 0);
    }
    // Other ports take the bytes one by one too: the index port keeps the
    // last.
    const uint8_t indices[] = {9, 3};
    // Index 3 wins, so 17 lands at byte 3 * 3 = 9; had 9 won, it would be at byte 27.
    OutPortBytes(DacWriteIndexPort, indices, 2);
    OutPortB(DacDataPort, 17);
    EXPECT_EQ(machine::Dac()[9], 17);
}

TEST_F(PlatformTest, DefaultPaletteOfTheMode) {
    const uint8_t* p = machine::DefaultPalette();
    struct Case {
        int index, r, g, b;
    } cases[] = {
        {0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0}, {14, 63, 63, 21}, {15, 63, 63, 63}, {16, 0, 0, 0},
        {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63}, {40, 63, 0, 0},   {255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(p[c.index * 3], c.r);
        EXPECT_EQ(p[c.index * 3 + 1], c.g);
        EXPECT_EQ(p[c.index * 3 + 2], c.b);
    }
    for (int i = 0; i < 768; ++i) ASSERT_LE(p[i], 63);
    // 6-bit to 8-bit as a host shows it.
    EXPECT_EQ(Dac6To8(0), 0);
    EXPECT_EQ(Dac6To8(63), 255);
    // Adding 31, half of 63, rounds to the nearest: 8191 / 63 gives 130, where plain 8160 / 63
    // would give 129.
    EXPECT_EQ(Dac6To8(32), (32 * 255 + 31) / 63);
}

// A program handler that records each byte and passes the interrupt on.
std::vector<uint8_t> seenBytes;
// Global because an interrupt handler is a plain function and can't capture it; it must be set
// before RecordingHandler is installed.
InterruptVector previousVector;
void RecordingHandler() {
    seenBytes.push_back(InPortB(KeyboardDataPort));
    // The vector holds one handler at a time, so the one replaced runs only through this call.
    CallInterruptHandler(previousVector);
}

TEST_F(PlatformTest, KeyboardBytesReachAChainedHandlerAndTheTypeAheadBuffer) {
    seenBytes.clear();
    previousVector = GetIntVec(KeyboardInterrupt);
    EXPECT_EQ(previousVector, SystemKeyboardHandler);
    SetIntVec(KeyboardInterrupt, RecordingHandler);
    machine::KeyDown(0x1E, false);  // a
    machine::KeyUp(0x1E, false);
    machine::KeyDown(0x48, true);   // grey up
    machine::KeyDown(0x1D, false);  // ctrl: stores nothing
    EXPECT_TRUE(KeyPressed());
    // A release is the press code with bit 7 set (1Eh becomes 9Eh), and a grey key sends E0h ahead
    // of its code.
    EXPECT_EQ(seenBytes, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0x1D}));
    EXPECT_EQ(InPortB(KeyboardDataPort), 0x1D);
    // Only the two presses of a and grey up count; the release and ctrl add nothing.
    EXPECT_EQ(machine::TypeAheadCount(), 2u);
    uint16_t key = 0;
    ASSERT_TRUE(TakeKeyNoWait(key));
    EXPECT_EQ(key >> 8, 0x1E);
    ASSERT_TRUE(TakeKeyNoWait(key));
    EXPECT_EQ(key >> 8, 0x48);
    EXPECT_FALSE(TakeKeyNoWait(key));  // empty: returns at once
    SetIntVec(KeyboardInterrupt, previousVector);
}

// Twenty presses, each released, leave sixteen keys. Only the count is checked, not which keys
// were kept.
TEST_F(PlatformTest, TypeAheadBufferRefusesKeysWhenFull) {
    for (int i = 0; i < 20; ++i) {
        machine::KeyDown(0x10, false);
        machine::KeyUp(0x10, false);
    }
    KeyPressed();
    EXPECT_EQ(machine::TypeAheadCount(), 16u);
}

TEST_F(PlatformTest, TypematicRepeatOfTheLastKeyHeld) {
    machine::KeyDown(0x11, false);
    KeyPressed();
    EXPECT_EQ(machine::TypeAheadCount(), 1u);
    // Changing nowUs does nothing by itself; the KeyPressed after it lets the machine notice. The
    // first repeat is due 500 ms after the press, so 499 ms is still too early.
    host.nowUs = 499000;
    KeyPressed();
    EXPECT_EQ(machine::TypeAheadCount(), 1u);
    host.nowUs = 500000;
    KeyPressed();
    EXPECT_EQ(machine::TypeAheadCount(), 2u);
    // Once repeating has begun, the next key follows 33 ms later.
    host.nowUs = 533000;
    KeyPressed();
    EXPECT_EQ(machine::TypeAheadCount(), 3u);
    // A second key takes over the repeat; releasing it ends all repeating.
    machine::KeyDown(0x12, false);
    // The press of 12h adds the fourth key. Its release stops the repeat though 11h is still down,
    // so the long wait adds none, and the port keeps 12h + 80h = 92h.
    machine::KeyUp(0x12, false);
    host.nowUs = 2000000;
    KeyPressed();
    EXPECT_EQ(machine::TypeAheadCount(), 4u);
    EXPECT_EQ(machine::Port60(), 0x92);
}

TEST_F(PlatformTest, CtrlBreakIsAUserBreak) {
    bool sent = false;
    host.onPump = [&sent](uint64_t now) {
        // The flag limits this to one press, since the hook runs again on later pumps.
        if (now > 100 && !sent) {
            sent = true;
            machine::KeyDown(0x1D, false);
            machine::KeyDown(0x46, true);
        }
    };
    int code = machine::Run([] {
        // The loop has no exit of its own, so Run returns only if the break reaches the program
        // through these polls.
        for (;;) KeyPressed();
    });
    EXPECT_EQ(code, 255);
}

// Adds an empty temporary folder as the current directory, so tests can use bare file names and
// leave nothing behind.
class FileTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/wallview-files-XXXXXX";
        folder = mkdtemp(pattern);
        previous = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override {
        // The process leaves the folder before it is deleted. Its owner permissions are then
        // reset, as removing entries needs write and search rights on it.
        fs::current_path(previous);
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    static void Write(const std::string& name, std::size_t size) {
        // The stream is a temporary, so the file is flushed and closed before Write returns.
        std::ofstream(name, std::ios::binary) << std::string(size, 'x');
    }
    fs::path folder, previous;
};

// Attaching the machine closes what the program left open and nothing else:
// a file the process holds on descriptor 0 (standard input) stays there,
// and the program's own files open on other descriptors.
TEST_F(FileTest, AttachingClosesOnlyTheProgramsFiles) {
    Write("on-descriptor-0", 3);
    Write("data", 10);
    // Keeps standard input under another number so that it can be put back at the end.
    const int savedInput = dup(0);
    ASSERT_GE(savedInput, 0);
    const int file = open("on-descriptor-0", O_RDONLY);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, 0), 0);
    close(file);
    struct stat before;
    ASSERT_EQ(fstat(0, &before), 0);

    AttachTestMachine(host);
    DosFile data;
    EXPECT_EQ(FileOpen(data, "data", 1), 0);
    EXPECT_NE(data.handle, 0);
    AttachTestMachine(host);  // closes "data", left open

    struct stat after;
    const bool stillOpen = fstat(0, &after) == 0;
    // A descriptor number may be reused, so inode and device together tell whether 0 is still the
    // same file.
    const bool sameFile = stillOpen && after.st_ino == before.st_ino && after.st_dev == before.st_dev;
    // Standard input is restored before the result is checked.
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_TRUE(sameFile) << "descriptor 0 is no longer the file put there";
}

TEST_F(FileTest, OpenResultCodes) {
    Write("present", 10);
    fs::create_directory("folder");
    Write("readonly", 10);
    chmod("readonly", 0444);
    // A path that runs through a plain file counts as a missing path, not a missing file. Opening
    // a folder is refused, although the system's own open can succeed on one for reading.
    struct Case {
        const char* name;
        uint16_t code;
    } cases[] = {
        {"present", 0},
        {"readonly", 0},
        {"missing", dosFileNotFound},
        {"nofolder/file", dosPathNotFound},
        {"present/file", dosPathNotFound},
        {"folder", dosAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosFile file;
        EXPECT_EQ(FileOpen(file, c.name, 1), c.code);
        if (c.code == 0) {
            EXPECT_EQ(FileClose(file), 0);
        }
    }
}

TEST_F(FileTest, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Write("secret", 10);
    chmod("secret", 0);
    DosFile file;
    EXPECT_EQ(FileOpen(file, "secret", 1), dosAccessDenied);
}

TEST_F(FileTest, TooManyOpenFiles) {
    Write("present", 10);
    DosFile files[16];
    for (int i = 0; i < 15; ++i) ASSERT_EQ(FileOpen(files[i], "present", 1), 0);
    // Fifteen files may be open at once; closing any one makes room for another.
    EXPECT_EQ(FileOpen(files[15], "present", 1), dosTooManyOpenFiles);
    EXPECT_EQ(FileClose(files[0]), 0);
    EXPECT_EQ(FileOpen(files[15], "present", 1), 0);
}

TEST_F(FileTest, ReadsWholeRecordsOrReportsReadPastEnd) {
    Write("short", 767);
    Write("exact", 768);
    Write("long", 800);
    uint8_t buffer[1024];
    struct Case {
        const char* name;
        uint16_t code;
    } cases[] = {{"short", 100}, {"exact", 0}, {"long", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DosFile file;
        ASSERT_EQ(FileOpen(file, c.name, 768), 0);
        // The size given to FileOpen is the record length, so one record here is 768 bytes. With
        // 767 the record is incomplete and gives 100; with 800 the 32 bytes left over are no
        // error.
        EXPECT_EQ(FileRead(file, buffer, 1, sizeof buffer), c.code);
        FileClose(file);
    }
    DosFile file;
    // With records of one byte, FileSize counts bytes.
    ASSERT_EQ(FileOpen(file, "long", 1), 0);
    uint32_t size = 0;
    EXPECT_EQ(FileSize(file, size), 0);
    EXPECT_EQ(size, 800u);
    // Never more than the buffer holds.
    uint8_t small[16];
    // Asks for 800 bytes with room for 16, and gets the same code as a read past the end.
    EXPECT_EQ(FileRead(file, small, size, sizeof small), 100);
    FileClose(file);
    // A closed file gives an error on a second close and on a read, rather than passing silently.
    EXPECT_NE(FileClose(file), 0);
    EXPECT_NE(FileRead(file, buffer, 1, sizeof buffer), 0);
}

int exitProcRuns;
void CountingExitProc() { ++exitProcRuns; }

TEST_F(PlatformTest, ErrorStopWritesItsLineRunsExitProcsAndExits) {
    exitProcRuns = 0;
    int code = machine::Run([] {
        AddExitProc(CountingExitProc);
        RunError(203);
    });
    EXPECT_EQ(code, 203);
    EXPECT_EQ(exitProcRuns, 1);
    ASSERT_EQ(host.console.size(), 1u);
    // regex_match must cover the whole line, so extra text before or after it fails too.
    EXPECT_TRUE(std::regex_match(host.console[0], std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
        << host.console[0];
}

TEST_F(PlatformTest, HeapRunsOutWithErrorStop203) {
    machine::Options options;
    options.heapBytes = 100000;
    AttachTestMachine(host, options);
    int code = machine::Run([] {
        void* a = GetMem(64000);
        auto* bytes = static_cast<uint8_t*>(a);
        // A new block must come back filled with zeros.
        for (int i = 0; i < 64000; ++i) ASSERT_EQ(bytes[i], 0);
        GetMem(36000);
        // The requests add up to 164000 bytes against a heap of 100000, so the error stop must
        // come before Halt(0).
        GetMem(64000);
        Halt(0);
    });
    EXPECT_EQ(code, 203);
}

TEST_F(PlatformTest, FrameCopyPresentsThePictureAsItStoodAtTheNextRefresh) {
    char reason[64];
    ASSERT_TRUE(machine::EnterGraphicsMode(reason, sizeof reason));
    VideoMemory()[0] = 7;
    // Static, to keep 64000 bytes off the stack.
    static uint8_t frame[64000];
    std::memset(frame, 9, sizeof frame);
    host.nowUs = 20000;
    uint32_t before = host.presents;
    // 16000 double words are the whole 64000-byte picture. The copy waits for the refresh after
    // 20000 us, presents the old picture with its 7, and only then writes the 9s.
    MoveDWords(frame, VideoMemory(), 16000);
    EXPECT_EQ(host.presents, before + 1);
    EXPECT_EQ(host.nowUs, 2u * 1000000 / 70);  // refresh 2, at 28571 us
    EXPECT_EQ(host.lastPresented[0], 7);
    EXPECT_EQ(VideoMemory()[63999], 9);
}

TEST_F(PlatformTest, PollsPresentOnlyWhenARefreshIsOverdue) {
    char reason[64];
    ASSERT_TRUE(machine::EnterGraphicsMode(reason, sizeof reason));
    uint32_t before = host.presents;
    for (int i = 0; i < 100; ++i) InPortB(KeyboardDataPort);  // 1 ms of polls
    EXPECT_EQ(host.presents, before);
    // The first refresh falls at 1000000 / 70 = 14285 us, so at 15000 it is overdue and a single
    // poll presents once.
    host.nowUs = 15000;
    InPortB(KeyboardDataPort);
    EXPECT_EQ(host.presents, before + 1);
}

TEST_F(PlatformTest, TimeOfDayAndDelay) {
    Delay(1500);
    uint16_t h, m, s, hs;
    // The test clock starts at noon, so 1500 ms later it reads 12:00:01.50.
    GetTime(h, m, s, hs);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(hs, 50);
    Sound(3000);
    Delay(3);
    // The tone's length is the time between Sound and NoSound, here the 3 ms delay.
    NoSound();
    ASSERT_EQ(host.tones.Count(), 1u);
    EXPECT_EQ(host.tones[0].frequencyHz, 3000);
    EXPECT_EQ(host.tones[0].lengthMs, 3u);
}

TEST_F(PlatformTest, MouseDriverFunctionsAndAbsentDriver) {
    Registers regs{};
    // AX is 0 on entry, the driver's reset call, which answers FFFFh when a driver is there.
    Intr(MouseInterrupt, regs);
    EXPECT_EQ(regs.AX, 0xFFFF);
    machine::MouseMove(-5, 400);
    machine::MouseButton(1, true);
    regs.AX = 3;
    Intr(MouseInterrupt, regs);
    // Button 1 is bit 1 of BX, hence 2. The position comes back unclamped, and CX needs the signed
    // cast because -5 is held as FFFBh.
    EXPECT_EQ(regs.BX, 2);
    EXPECT_EQ(static_cast<int16_t>(regs.CX), -5);
    EXPECT_EQ(regs.DX, 400);

    machine::Options options;
    options.mousePresent = false;
    AttachTestMachine(host, options);
    Registers none{};
    // With no driver the 0 in AX comes back as 0, which is how a program tells the two apart.
    Intr(MouseInterrupt, none);
    EXPECT_EQ(none.AX, 0);
}

}  // namespace
