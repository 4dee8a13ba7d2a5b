/*
 * Exercises HandBack, which writes the sorted tag list to TAGLIST.RA and a second tag file
 * BBSTAGFL.<node> into the display directory. It also puts the caller's remaining time into
 * EXITINFO.BBS, deletes USERDOES.<node>, and can show an end screen. The fixture builds a node-4
 * host directory with both files and loads the exit record through ReadExitInfo, so HandBack has a
 * record to rewrite. Each test adds tags, runs HandBack and then inspects the directory.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "door/call.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/dosfs.h"
#include "tests/unit/host/host_fixtures.h"
#include "tests/unit/support.h"

namespace {

class HandBack : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testsupport::ResetScreenAndClock();
        // Shared read mode is set here so that the last check can show HandBack leaving ReadWrite
        // behind.
        platform::dosfs::SetRecordMode(platform::dosfs::RecordMode::ReadShared);
        host::Config = host::ListerConfig{};
        host::Config.DisplayEndCredits = false;
        host::Options = host::StartOptions{};
        host::Options.HostDirectory = Root() + "/";
        // TimeLimitEnd is 10:10:00 in seconds of the day. Against the test clock's 10:00 that
        // leaves 600.
        host::Options.TimeLimitEnd = 10 * 3600 + 600;
        host::Tags = host::TagListState{};
        host::HostCfg = host::HostConfig{};
        door::Call = door::CallInfo{};
        door::Call.node = 4;
        exitInfo_ = hostfix::ExitInfo(hostfix::User{});
        WriteFile("EXITINFO.BBS", exitInfo_);
        WriteFile("USERDOES.4", "Browsing\r\n");
        host::ReadExitInfo();
    }

    // Lists the file names in the temporary root, to prove that nothing extra was left there.
    std::set<std::string> Names() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Root()))
            names.insert(e.path().filename().string());
        return names;
    }

    // Raw record bytes are inserted through InsertTag, so the order comes from the list itself and
    // not from the order of the calls.
    void Tag(const std::string& record) {
        host::TaggedFile t;
        t.Record.assign(record.begin(), record.end());
        host::InsertTag(t);
    }

    std::string exitInfo_;
};

TEST_F(HandBack, WritesTheSortedTagListBothTagFilesAndTheTime) {
    host::Config.DispDirGiven = true;
    host::Config.DispAuto = true;
    MakeDir("disp");
    host::Config.DispDir = "disp/";
    host::HostUser.Name = "Ada Lindqvist";
    std::string b = hostfix::TagRecord("B.ZIP", 7, 10);
    std::string a = hostfix::TagRecord("A.ZIP", 7, 20);
    std::string c = hostfix::TagRecord("C.ZIP", 2, 30);
    Tag(b);
    Tag(a);
    Tag(c);
    WriteFile("TAGLIST.RA", "old");
    host::HandBack();

    // The tags were added B, A, C. Area 2 sorts before area 7, and A.ZIP before B.ZIP, which gives
    // C, A, B.
    EXPECT_EQ(ReadFile("TAGLIST.RA"), c + a + b);
    std::string second = ReadFile("disp/BBSTAGFL.4");
    // One 101-byte header plus one 101-byte record per tag: with three tags, that is 4 × 101.
    ASSERT_EQ(second.size(), 4 * 101u);
    std::string header = second.substr(0, 101);
    // Header strings are length-prefixed: a count byte comes first, then the text.
    EXPECT_EQ(header.substr(0, 9), std::string("\x08"
                                               "FDTAG201"));
    EXPECT_EQ(header[9], 1);
    // The caller's name comes from HostUser.Name and sits at offset 10.
    EXPECT_EQ(header.substr(10, 14), std::string("\x0D"
                                                 "Ada Lindqvist"));
    EXPECT_EQ(header.substr(51, 9), std::string("\x08"
                                                "ZOVUVARA"));
    EXPECT_EQ(header.substr(60, 12), std::string("\x0B"
                                                 "Velt Lister"));
    std::string first = second.substr(101, 101);
    EXPECT_EQ(first.substr(0, 6), std::string("\x05"
                                              "C.ZIP"));
    // After the name, each record is zero-filled up to its 101 bytes.
    EXPECT_EQ(first.substr(13), std::string(88, '\0'));
    EXPECT_EQ(second.substr(202, 6), std::string("\x05"
                                                 "A.ZIP"));

    std::string written = ReadFile("EXITINFO.BBS");
    // The 600 remaining goes into the 16-bit field at offset 1293.
    EXPECT_EQ(hostfix::Peek16(written, 1293), 600);
    EXPECT_FALSE(Exists("USERDOES.4"));
    // Nothing of the replacement is left behind.
    EXPECT_EQ(Names(), (std::set<std::string>{"EXITINFO.BBS", "TAGLIST.RA", "disp"}));
    EXPECT_EQ(platform::dosfs::GetRecordMode(), platform::dosfs::RecordMode::ReadWrite);
}

// With no tags, both files are deleted rather than written empty. An empty DispDir places the
// second file beside the others.
TEST_F(HandBack, AnEmptyListDeletesBothTagFiles) {
    host::Config.DispDirGiven = true;
    WriteFile("TAGLIST.RA", hostfix::TagRecord("OLD.ZIP", 1, 1));
    WriteFile("BBSTAGFL.4", std::string(202, '\0'));
    host::HandBack();
    EXPECT_FALSE(Exists("TAGLIST.RA"));
    EXPECT_FALSE(Exists("BBSTAGFL.4"));
    EXPECT_EQ(hostfix::Peek16(ReadFile("EXITINFO.BBS"), 1293), 600);
}

// A display directory that does not exist must not stop TAGLIST.RA from being written.
TEST_F(HandBack, ASecondTagFileThatCannotBeCreatedIsSkipped) {
    host::Config.DispDirGiven = true;
    host::Config.DispDir = "missing/";
    Tag(hostfix::TagRecord("A.ZIP", 1, 1));
    host::HandBack();
    EXPECT_EQ(ReadFile("TAGLIST.RA"), hostfix::TagRecord("A.ZIP", 1, 1));
}

TEST_F(HandBack, ShowsTheEndScreen) {
    host::Config.DisplayEndCredits = true;
    WriteFile("ZOVUVARA.BBS", "\x15&4 help\r\n\x15&5 Goodbye from the file list\r\n");
    host::Config.ScreenFile = "ZOVUVARA.BBS";
    host::HandBack();
    std::string screen = testsupport::ScreenText();
    // Only the ending text from the screen file reaches the screen. The "help" line in the same
    // file must not.
    EXPECT_NE(screen.find("Goodbye from the file list"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("help"), std::string::npos) << screen;
}

// A write that fails half-way (the file size limit stands in for a full disk, and works as
// root) ends the program with the write-failure code and leaves the host's files as they
// were: the old tag list and EXITINFO.BBS byte for byte, and no temporary files.
TEST_F(HandBack, AFailedWriteLeavesTheOldFilesWhole) {
    host::Config.DispDirGiven = true;
    std::string oldTags = hostfix::TagRecord("OLD.ZIP", 1, 1);
    std::string oldSecond = std::string(101, '\x33') + std::string(101, '\x44');
    WriteFile("TAGLIST.RA", oldTags);
    WriteFile("BBSTAGFL.4", oldSecond);
    // Five 50-byte records are more than the 120-byte limit set below.
    for (int i = 0; i < 5; ++i)
        Tag(hostfix::TagRecord("F" + std::to_string(i) + ".ZIP", 1, 1));  // 250 bytes

    // The fork confines the size limit and the exit to the child; the parent then checks the
    // files.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child, so HandBack's own failure path runs.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {120, 120};
        setrlimit(RLIMIT_FSIZE, &limit);
        host::HandBack();
        // This is reached only if HandBack returned, and code 0 then fails the check below.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 101 is the code for a failed write.
    EXPECT_EQ(WEXITSTATUS(status), 101);
    EXPECT_EQ(ReadFile("TAGLIST.RA"), oldTags);
    EXPECT_EQ(ReadFile("BBSTAGFL.4"), oldSecond);
    EXPECT_EQ(ReadFile("EXITINFO.BBS"), exitInfo_);
    EXPECT_TRUE(Exists("USERDOES.4"));
    // Exactly the four files from setup, so any temporary file left over would show here.
    EXPECT_EQ(Names(),
              (std::set<std::string>{"BBSTAGFL.4", "EXITINFO.BBS", "TAGLIST.RA", "USERDOES.4"}));
}

}  // namespace
