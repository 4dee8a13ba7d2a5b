/*
 * Unit tests of the swap module: SwapInit reserves room for an arena region in expanded memory or
 * in a hidden disk file, SwapExec writes the region out, runs a child program and reads the region
 * back, and SwapShutdown gives the room up. SetUp fills the arena's first kRegion bytes with a
 * known pattern and keeps a copy in image, so RegionIntact can compare the region byte for byte
 * after a run. The child programs are shell scripts written under Root(). The hooks Swap.diskFree
 * and Swap.whileAway let a test fake the free disk space or act while the region is away. SetUp
 * and TearDown clear the EMS setting, the hooks and the child streams, so no test's state reaches
 * the next one.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/arena.h"
#include "exec/swap.h"
#include "platform/dosfs.h"
#include "platform/ems.h"
#include "tests/unit/support.h"

namespace {

// Neither 16384 nor 32768 divides 40000, so the last transfer is short in both modes: 40000 -
// 32768 = 7232 for the file and 40000 - 2 * 16384 = 7232 for EMS pages.
constexpr size_t kRegion = 40000;
// The scripts name this file in single quotes, because unquoted `$$` would be expanded by sh.
const char* kSwapName = "ZOVUVARA.$$$";

// Set by FakeFree to the drive SwapInit asked about; '?' means it was never called.
char askedDrive = '?';
int64_t freeFigure = 0;
// Stands in for Swap.diskFree: it records the drive it is asked about and returns freeFigure, so a
// test sets the answer.
int64_t FakeFree(char drive) {
    askedDrive = drive;
    return freeFigure;
}

class SwapTest : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The variable is cleared before ems::Reset so the manager starts without expanded memory
        // unless a test sets it and resets again.
        SetEnv("ZOVUVARA_EMS", nullptr);
        platform::ems::Reset();
        // A 1 << 20 byte (1 MiB) arena; FailedWayBackEndsWithItsCode unmaps exactly this size.
        ASSERT_TRUE(exec::ArenaInit(1 << 20));
        exec::ArenaReset();
        // The region is the arena's first 40000 bytes: a block's header and most of it.
        uint8_t* block = static_cast<uint8_t*>(exec::ArenaAllocate(kRegion));
        ASSERT_NE(block, nullptr);
        // The i / 251 term shifts the otherwise 256-periodic pattern, so a block copied to the
        // wrong offset is unlikely to compare equal.
        for (size_t i = 0; i < kRegion; ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 251);
        // The region begins at the arena base, not at block, so the header bytes before block are
        // in image and are checked as well.
        region = exec::Arena.base;
        image.assign(region, region + kRegion);
        exec::Swap.diskFree = nullptr;
        exec::Swap.whileAway = nullptr;
        // No child streams are set, so a pipe from ChildGetsTheLineBlocking is not passed to later
        // children.
        exec::SetChildStreams(-1, -1);
    }
    void TearDown() override {
        // Shutdown runs before ems::Reset and the directory cleanup, so the swap file is removed
        // and the pages are freed while the state still holds them.
        exec::SwapShutdown();
        exec::Swap.diskFree = nullptr;
        exec::Swap.whileAway = nullptr;
        platform::ems::Reset();
        TempDirTest::TearDown();
    }
    // One past the region's last byte; SwapInit takes this end, and the region runs from the arena
    // base to it.
    const uint8_t* End() const { return region + kRegion; }
    bool RegionIntact() const { return std::equal(image.begin(), image.end(), region); }
    // A program of the test: a shell script with this body, made executable.
    void WriteScript(const std::string& name, const std::string& body) {
        WriteFile(name, "#!/bin/sh\n" + body);
        chmod((Root() + "/" + name).c_str(), 0755);
    }
    uint8_t* region = nullptr;
    std::vector<uint8_t> image;
};

TEST_F(SwapTest, FileImageWrittenInChunksAndReadBack) {
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    EXPECT_FALSE(exec::Swap.emsAllocated);
    // SwapBytes equals End() - region, here 40000.
    EXPECT_EQ(exec::Swap.SwapBytes, 40000);
    // The child sees the whole image in the file while it runs.
    WriteScript("SEE.SH", "stat -c %s 'ZOVUVARA.$$$' > size.txt\n");
    EXPECT_EQ(exec::SwapExec("SEE.SH", ""), 0);
    EXPECT_EQ(ReadFile("size.txt"), "40000\n");
    // File transfers are at most 32768 bytes: 32768 + 7232 = 40000.
    EXPECT_EQ(exec::Swap.transfers, (std::vector<int64_t>{32768, 7232}));
    EXPECT_TRUE(RegionIntact());
}

TEST_F(SwapTest, SwapFileIsHiddenAndSystem) {
    WriteFile("probe", "x");
    if (setxattr((Root() + "/probe").c_str(), "user.DOSATTRIB", "0x0", 4, 0) != 0)
        GTEST_SKIP() << "file system refuses user xattrs";
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    EXPECT_EQ(platform::dosfs::GetAttributes(kSwapName),
              platform::dosfs::kHidden | platform::dosfs::kSystem);
}

TEST_F(SwapTest, EmsTakesThreePagesAndNoFile) {
    SetEnv("ZOVUVARA_EMS", "48");  // exactly three pages
    platform::ems::Reset();
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    EXPECT_TRUE(exec::Swap.emsAllocated);
    EXPECT_FALSE(Exists(kSwapName));
    WriteScript("TRUE.SH", "exit 3\n");
    EXPECT_EQ(exec::SwapExec("TRUE.SH", ""), 0);  // the child's own code is not the result
    // EMS transfers go one 16384-byte page at a time: 16384 + 16384 + 7232 = 40000.
    EXPECT_EQ(exec::Swap.transfers, (std::vector<int64_t>{16384, 16384, 7232}));
    EXPECT_TRUE(RegionIntact());
    exec::SwapShutdown();
    // The pages are free again: all three can be had.
    platform::ems::Registers regs;
    // EMS function 43h asks for BX pages, and AH = 0 in the reply means success. Getting exactly
    // three proves that shutdown released all three.
    regs.ax = 0x4300;
    regs.bx = 3;
    platform::ems::Int67(regs);
    EXPECT_EQ(regs.ax >> 8, 0);
}

TEST_F(SwapTest, EmsFallsBackToTheFile) {
    struct Case {
        const char* ems;
        const char* why;
    } cases[] = {{"32", "two pages are too few"}, {"1024,noframe", "no page frame"}};
    for (const Case& c : cases) {
        SetEnv("ZOVUVARA_EMS", c.ems);
        platform::ems::Reset();
        ASSERT_TRUE(exec::SwapInit(End(), kSwapName)) << c.why;
        EXPECT_FALSE(exec::Swap.emsAllocated) << c.why;
        EXPECT_TRUE(exec::Swap.fileOpen) << c.why;
        EXPECT_TRUE(Exists(kSwapName)) << c.why;
        exec::SwapShutdown();
    }
    // The frameless manager got its pages back: all 64 can be had.
    platform::ems::Registers regs;
    regs.ax = 0x4300;
    // "1024" gives 1024 / 16 = 64 pages; getting all 64 shows that the frameless case freed what
    // it took before falling back.
    regs.bx = 64;
    platform::ems::Int67(regs);
    EXPECT_EQ(regs.ax >> 8, 0);
}

TEST_F(SwapTest, FreeSpaceMustExceedTheRegion) {
    exec::Swap.diskFree = FakeFree;
    // The free space must be strictly greater than the region: 40000 is refused and 40001 is
    // accepted.
    freeFigure = 40000;
    EXPECT_FALSE(exec::SwapInit(End(), kSwapName));
    EXPECT_EQ(askedDrive, 0);  // no drive in the name: the current one
    // A refused SwapInit creates no file.
    EXPECT_FALSE(Exists(kSwapName));
    EXPECT_FALSE(exec::SwapInit(End(), "c:ZOVUVARA.$$$"));
    // The drive letter in "c:" is passed on in upper case.
    EXPECT_EQ(askedDrive, 'C');
    freeFigure = 40001;
    EXPECT_TRUE(exec::SwapInit(End(), kSwapName));
}

TEST_F(SwapTest, InitRefusedWhenHeldOrEmpty) {
    // region == End() gives a zero-length region.
    EXPECT_FALSE(exec::SwapInit(region, kSwapName));  // an empty region
    EXPECT_FALSE(exec::SwapInit(End(), ""));
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    // A second SwapInit is refused while the first one still holds the swap space.
    EXPECT_FALSE(exec::SwapInit(End(), kSwapName));
}

TEST_F(SwapTest, ExecWithoutSwapSpaceDoesNothing) {
    WriteScript("MARK.SH", "touch ran\n");
    // Without SwapInit, SwapExec returns 1 and starts nothing.
    EXPECT_EQ(exec::SwapExec("MARK.SH", ""), 1);
    EXPECT_FALSE(Exists("ran"));
}

TEST_F(SwapTest, MissingProgramGivesTwoAndKeepsTheRegion) {
    // nullptr runs the file mode and "1024" the EMS mode. Both must give 2 (file not found) and
    // leave the region as it was.
    for (const char* ems : {static_cast<const char*>(nullptr), "1024"}) {
        SetEnv("ZOVUVARA_EMS", ems);
        platform::ems::Reset();
        ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
        EXPECT_EQ(exec::SwapExec("NOSUCH.EXE", "a b"), 2);
        EXPECT_EQ(exec::SwapExec("", ""), 2);
        EXPECT_TRUE(RegionIntact());
        exec::SwapShutdown();
    }
}

TEST_F(SwapTest, NotExecutableGivesAccessDenied) {
    WriteFile("PLAIN.TXT", "text\n");
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    // A file that exists but lacks execute permission gives 5, not 2.
    EXPECT_EQ(exec::SwapExec("PLAIN.TXT", ""), 5);
    EXPECT_TRUE(RegionIntact());
}

// DOS cut the program's path to 63 characters and the tail to 126; a Linux program gets
// both whole, since a cut path names another file.
TEST_F(SwapTest, ProgramFoundByDosRulesPathAndTailWhole) {
    MakeDir("Tools");
    WriteScript("Tools/Args.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    // The program is found by DOS rules: backslashes and upper case resolve to Tools/Args.sh. The
    // tail is split on runs of blanks and tabs, and leading and trailing blanks are dropped.
    EXPECT_EQ(exec::SwapExec("TOOLS\\ARGS.SH", "  one   Two\tthree "), 0);
    EXPECT_EQ(ReadFile("args.txt"), "one\nTwo\nthree\n");
    // 70 + 1 + 70 = 141 characters, more than 63, so a cut path would name another directory.
    const std::string deep = std::string(70, 'd') + "/" + std::string(70, 'e');
    WriteScript(deep + "/Args.sh",
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$PWD/args.txt\"\n");
    // The 120 'p' characters alone push the tail past 126, and args.txt must still hold it whole.
    const std::string longPath = Root() + "/" + deep + "/" + std::string(120, 'p') + ".zip";
    EXPECT_EQ(exec::SwapExec(Root() + "/" + deep + "/ARGS.SH", "-l " + longPath), 0);
    EXPECT_EQ(ReadFile("args.txt"), "-l\n" + longPath + "\n");
}

// The caller's line as the lister keeps it (without blocking) reaches the child as a
// line it can wait on, and the lister's own flags stay.
TEST_F(SwapTest, ChildGetsTheLineBlocking) {
    int in[2];
    int out[2];
    // Both pipes are non-blocking in the parent, so the test can check that the child gets
    // blocking ends.
    ASSERT_EQ(pipe2(in, O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(out, O_NONBLOCK), 0);
    // The line is written before the run, so the child's read finds it at once.
    ASSERT_EQ(write(in[1], "hello\n", 6), 6);
    exec::SetChildStreams(in[0], out[1]);
    WriteScript("LINE.SH",
                "grep flags /proc/self/fdinfo/0 > in.txt\n"
                "grep flags /proc/self/fdinfo/1 > out.txt\n"
                "read word; echo \"got $word\"\n");
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    EXPECT_EQ(exec::SwapExec("LINE.SH", ""), 0);
    for (const char* file : {"in.txt", "out.txt"}) {
        std::string flags = ReadFile(file);
        ASSERT_GT(flags.size(), 7u) << file;
        // An fdinfo line reads "flags:" followed by octal digits. substr(6) skips the label, and
        // stoul skips the blank and parses base 8.
        EXPECT_EQ(std::stoul(flags.substr(6), nullptr, 8) & O_NONBLOCK, 0u) << file << flags;
    }
    char reply[32] = {};
    // "got hello\n" is 10 bytes.
    EXPECT_EQ(read(out[0], reply, sizeof reply), 10);
    EXPECT_STREQ(reply, "got hello\n");
    // The parent's own end keeps O_NONBLOCK after the run.
    EXPECT_NE(fcntl(in[0], F_GETFL) & O_NONBLOCK, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST_F(SwapTest, ShutdownRemovesTheHiddenFileAndTwiceIsHarmless) {
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    ASSERT_TRUE(Exists(kSwapName));
    exec::SwapShutdown();
    EXPECT_FALSE(Exists(kSwapName));
    EXPECT_FALSE(exec::Swap.fileOpen);
    WriteFile(kSwapName, "another program's");
    // A second shutdown must not remove a file that another program created under the same name.
    exec::SwapShutdown();
    EXPECT_TRUE(Exists(kSwapName));
    // Space can be had again after it.
    EXPECT_TRUE(exec::SwapInit(End(), "OTHER.$$$"));
}

TEST_F(SwapTest, ShortReadBackEndsWith254) {
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    // Cutting the file to 100 bytes leaves the read-back short. SwapExec then ends the process, so
    // EXPECT_EXIT runs it in a child process.
    WriteScript("CUT.SH", "truncate -s 100 'ZOVUVARA.$$$'\n");
    EXPECT_EXIT(exec::SwapExec("CUT.SH", ""), ::testing::ExitedWithCode(254), "");
}

// The pages of the arena's mapping that are in memory, from the process's own account.
int64_t ResidentKilobytes(const uint8_t* start) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inMapping = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') < 30) {
            inMapping = from <= reinterpret_cast<uintptr_t>(start) &&
                        reinterpret_cast<uintptr_t>(start) < to;
        } else if (inMapping && line.rfind("Rss:", 0) == 0) {
            return std::stoll(line.substr(4));
        }
    }
    return -1;
}

// A global, because the capture-less lambda set as the hook can reach only globals.
int64_t residentDuringRun = -1;

TEST_F(SwapTest, RegionMemoryIsGivenBackWhileTheChildRuns) {
    ASSERT_GT(ResidentKilobytes(region), 0);
    exec::Swap.whileAway = [] { residentDuringRun = ResidentKilobytes(exec::Arena.base); };
    WriteScript("TRUE.SH", "exit 0\n");
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    EXPECT_EQ(exec::SwapExec("TRUE.SH", ""), 0);
    // Zero resident kilobytes while the child runs means the region's pages were given back, not
    // just copied.
    EXPECT_EQ(residentDuringRun, 0);
    EXPECT_TRUE(RegionIntact());
}

// The ways back that fail end the program at once with their own codes.
TEST_F(SwapTest, FailedWayBackEndsWithItsCode) {
    WriteScript("TRUE.SH", "exit 0\n");
    // Expanded memory whose pages are gone cannot be mapped again.
    SetEnv("ZOVUVARA_EMS", "1024");
    platform::ems::Reset();
    ASSERT_TRUE(exec::SwapInit(End(), kSwapName));
    ASSERT_TRUE(exec::Swap.emsAllocated);
    // EMS function 45h frees the pages of the handle in DX while the child runs, so mapping them
    // again fails and the run ends with 253.
    exec::Swap.whileAway = [] {
        platform::ems::Registers regs;
        regs.ax = 0x4500;
        regs.dx = exec::Swap.emsHandle;
        platform::ems::Int67(regs);
    };
    EXPECT_EXIT(exec::SwapExec("TRUE.SH", ""), ::testing::ExitedWithCode(253), "");
    // Memory that cannot be had again.
    exec::Swap.whileAway = [] { munmap(exec::Arena.base, 1 << 20); };
    // Unmapping the whole 1 MiB arena leaves the region nowhere to return to, which ends the run
    // with 255.
    EXPECT_EXIT(exec::SwapExec("TRUE.SH", ""), ::testing::ExitedWithCode(255), "");
}

}  // namespace
