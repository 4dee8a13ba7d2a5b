/*
 * Tests reading and writing the host's records: the user part of EXITINFO.BBS, fields of the host
 * configuration record, and LIMITS.RA ratios. It also covers the activity text sent to USERDOES
 * and the system log, and the end-of-call rewrite of the remaining time. hostfix builds the binary
 * records from a User struct. The fixture resets every global the host code writes, so each test
 * starts fresh against the fixed test clock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "door/call.h"
#include "door/terminal.h"
#include "filebase/area_scope.h"
#include "filebase/areas.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "platform/exit.h"
#include "tests/unit/host/host_fixtures.h"
#include "tests/unit/support.h"

namespace {

using hostfix::User;

// Registered as an exit step in the death test. It copies the screen text to stderr, where
// EXPECT_EXIT looks for its message.
void PrintScreen() {
    std::fprintf(stderr, "%s\n", testsupport::ScreenText().c_str());
}

class HostRecords : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testsupport::ResetScreenAndClock();
        host::Options = host::StartOptions{};
        host::HostCfg = host::HostConfig{};
        host::Host = host::HostRecords{};
        door::Call = door::CallInfo{};
        // Starts at ANSI so that ApplyCallerTerminal's switch to Avatar can be seen.
        door::Terminal.emulation = door::Emulation::Ansi;
        filebase::AreaLists = filebase::AreaState{};
        SetEnv("RA", nullptr);
    }
    // Builds an exit record from the User and decodes it from memory, without going through a
    // file.
    void UseUser(const User& user) {
        std::string rec = hostfix::ExitInfo(user);
        host::Host.ExitInfo.assign(rec.begin(), rec.end());
        host::DecodeUserRecord(host::Host.ExitInfo);
    }
};

using HostRecordsDeathTest = HostRecords;

// Decoding must read each field back from its offset, including 70000 uploads, which need 32 bits,
// and a negative kilobyte total.
TEST_F(HostRecords, UserRecordFieldsComeFromTheirOffsets) {
    User u;
    u.name = "Brom Kettering";
    u.security = 321;
    u.flagsA = 0x81;
    u.uploads = 70000;
    u.downloadK = -5;
    u.screenLength = 43;
    u.attribute2 = 0x02;
    u.fileArea = 517;
    UseUser(u);
    EXPECT_EQ(host::HostUser.Name, "Brom Kettering");
    // Not set on u; this comes from the fixture's default record.
    EXPECT_EQ(host::HostUser.LastCallDate, "12-05-26");
    EXPECT_EQ(host::HostUser.Security, 321);
    EXPECT_EQ(host::HostUser.Flags[0], 0x81);
    EXPECT_EQ(host::HostUser.Uploads, 70000);
    EXPECT_EQ(host::HostUser.DownloadK, -5);
    EXPECT_EQ(host::HostUser.CurrentFileArea, 517);
    EXPECT_TRUE(host::UsesAnsi());
    EXPECT_TRUE(host::UsesAvatar());
    ASSERT_EQ(host::HostUser.Raw.size(), 1016u);

    // With no start area chosen, the user's current area 517 is taken. Once 9 is chosen, it is
    // kept.
    host::TakeStartAreaFromUser();
    EXPECT_EQ(host::Options.StartArea, 517);
    host::Options.StartArea = 9;
    host::TakeStartAreaFromUser();
    EXPECT_EQ(host::Options.StartArea, 9);

    // A screen length of 43 gives 41 list lines, two fewer.
    host::ApplyCallerTerminal();
    EXPECT_EQ(door::Terminal.emulation, door::Emulation::Avatar);
    EXPECT_EQ(host::Options.ListLines, 41);
}

TEST_F(HostRecords, ScreenLengthNeverLeavesTheListWithoutRows) {
    // Lines are the stored length minus 2, with the length capped at 255, so 1000 gives 253.
    // Lengths below 3 fall back to 22, the figure for 24, so the list never gets zero or negative
    // rows.
    for (auto [stored, lines] : {std::pair{0, 22}, {2, 22}, {3, 1}, {25, 23}, {1000, 253}}) {
        User u;
        u.screenLength = static_cast<uint16_t>(stored);
        UseUser(u);
        host::ApplyCallerTerminal();
        EXPECT_EQ(host::Options.ListLines, lines) << "stored " << stored;
    }
}

TEST_F(HostRecords, ConfigRaFields) {
    std::string rec = hostfix::ConfigRa("C:\\BBS\\LOGS\\RA.LOG", "C:\\BBS\\SEMA");
    // Sysop commands sit in 61-byte slots starting at 1552, so slot 9 begins at 1552 + 549.
    hostfix::PokeText(rec, 1552 + 61 * 9, "C:\\UTIL\\TEN.EXE");
    hostfix::PokeText(rec, 2822, "C:\\UTIL\\CHAT.EXE *N");
    hostfix::PokeText(rec, 5228, "C:\\UTIL\\VIEW.EXE @");
    host::DecodeConfigRa(util::Bytes(rec.begin(), rec.end()));
    EXPECT_EQ(host::HostCfg.SystemLogPath, "C:\\BBS\\LOGS\\RA.LOG");
    // The directory gets a trailing backslash.
    EXPECT_EQ(host::HostCfg.UserDoesDirectory, "C:\\BBS\\SEMA\\");
    EXPECT_EQ(host::HostCfg.SysopCommands[9], "C:\\UTIL\\TEN.EXE");
    // A slot never written decodes as an empty string.
    EXPECT_EQ(host::HostCfg.SysopCommands[0], "");
    EXPECT_EQ(host::HostCfg.ChatCommand, "C:\\UTIL\\CHAT.EXE *N");
    EXPECT_EQ(host::HostCfg.ArchiverCommand, "C:\\UTIL\\VIEW.EXE @");
    // Not poked here; this comes from the fixture's default record.
    EXPECT_EQ(host::Options.FileBaseDirectory, "C:\\BBS\\FDB\\");
}

// One row of the table: the caller's counters, the ratios in the matching LIMITS.RA record, and
// the expected limits.
struct LimitCase {
    const char* what;
    uint16_t fileRatio, kRatio;
    int32_t uploads, downloads, uploadK, downloadK;
    uint16_t dayLimit;
    bool applies;
    uint16_t left, limit;
};

// First row: 4 uploads × ratio 5 = 20 files, minus 12 downloads, leaves 8. Second row: 300 K × 10
// = 3000, minus 1000 K, gives 2000, which replaces the day's limit only when it is larger. Results
// stop at 65535, so 100 × 1000 = 100000 is cut to that.
TEST_F(HostRecords, LimitsFromTheRecordOfTheCallersLevel) {
    const LimitCase cases[] = {
        {"file ratio 5, 4 up, 12 down", 5, 0, 4, 12, 0, 0, 1000, true, 8, 1000},
        {"kilobyte ratio raises the limit", 0, 10, 0, 0, 300, 1000, 1500, false, 0, 2000},
        {"kilobyte ratio never lowers it", 0, 10, 0, 0, 300, 1000, 2500, false, 0, 2500},
        {"beyond the file ratio: none left", 2, 0, 3, 10, 0, 0, 1000, true, 0, 1000},
        {"exactly at the ratio: none left", 3, 0, 4, 12, 0, 0, 1000, true, 0, 1000},
        {"beyond the kilobyte ratio: the day's limit", 0, 1, 0, 0, 100, 500, 100, false, 0, 100},
        {"a huge allowance stops at the top", 1000, 1000, 100, 0, 100, 0, 10, true, 65535, 65535},
        {"no ratios", 0, 0, 4, 12, 300, 1000, 777, false, 0, 777},
    };
    for (const LimitCase& c : cases) {
        User u;
        u.uploads = c.uploads;
        u.downloads = c.downloads;
        u.uploadK = c.uploadK;
        u.downloadK = c.downloadK;
        u.dayLimitK = c.dayLimit;
        UseUser(u);
        // The level-10 record comes first and a second level-20 record with ratios 1 comes last.
        // The expectations hold only if the first record for the caller's level is the one used.
        WriteFile("LIMITS.RA", hostfix::LimitsRecord(10, 9, 9) +
                                   hostfix::LimitsRecord(20, c.fileRatio, c.kRatio) +
                                   hostfix::LimitsRecord(20, 1, 1));
        host::ComputeLimits();
        EXPECT_EQ(host::Limits.FileRatioApplies, c.applies) << c.what;
        EXPECT_EQ(host::Limits.FileRatioLeft, c.left) << c.what;
        EXPECT_EQ(host::Limits.DownloadLimitK, c.limit) << c.what;
        // The day's limit itself passes through unchanged.
        EXPECT_EQ(host::Limits.DayDownloadLimitK, c.dayLimit) << c.what;
    }
}

TEST_F(HostRecords, LimitsWithoutARecordOrFileAreTheDaysLimit) {
    User u;
    u.uploads = 4;
    u.dayLimitK = 321;
    UseUser(u);
    // With no record to use, no file ratio applies and the download limit is simply the day's
    // limit.
    host::ComputeLimits();  // no LIMITS.RA at all
    EXPECT_FALSE(host::Limits.FileRatioApplies);
    EXPECT_EQ(host::Limits.DownloadLimitK, 321);

    // In the host directory, no record for level 20, and a cut record at the end.
    WriteFile("ra/LIMITS.RA", hostfix::LimitsRecord(10, 5, 5) + std::string(40, '\x14'));
    // ComputeLimits reads LIMITS.RA from HostDirectory.
    host::Options.HostDirectory = Root() + "/ra/";
    host::ComputeLimits();
    EXPECT_FALSE(host::Limits.FileRatioApplies);
    EXPECT_EQ(host::Limits.DownloadLimitK, 321);

    WriteFile("ra/LIMITS.RA", hostfix::LimitsRecord(20, 5, 0));
    host::ComputeLimits();
    EXPECT_TRUE(host::Limits.FileRatioApplies);
    // Ratio 5 × 4 uploads with no downloads leaves 20.
    EXPECT_EQ(host::Limits.FileRatioLeft, 20);
}

TEST_F(HostRecords, ActivityTextNamesTheFirstSearchOrTheArea) {
    EXPECT_EQ(host::ActivityText("Utilities"), "Browsing \"Utilities\" with Velt Lister");
    // The flags pile up, so the later checks show the precedence: new files over file name over
    // keyword over browsing.
    host::Options.KeywordSearch = true;
    EXPECT_EQ(host::ActivityText("x"), "Searching for file keyword with Velt Lister");
    host::Options.FileNameSearch = true;
    EXPECT_EQ(host::ActivityText("x"), "Searching for file name with Velt Lister");
    host::Options.NewFilesSearch = true;
    EXPECT_EQ(host::ActivityText("x"), "Searching for new files with Velt Lister");
}

// The line is "> ", a two-digit day, the month's name, then hour and minute without padding. Next
// comes a tag with the node padded to three digits (1234 stays whole), and last the activity text
// up to its first " with".
TEST_F(HostRecords, SystemLogLines) {
    struct Case {
        std::string activity;
        int day, month, hour, minute, node;
        std::string line;
    };
    const Case cases[] = {
        {"Browsing \"Utilities\" with Velt Lister", 5, 3, 9, 7, 1,
         "> 05-Mar 9:7 VELT001 Browsing \"Utilities\""},
        {"Searching for new files with Velt Lister", 1, 12, 0, 5, 7,
         "> 01-Dec 0:5 VELT007 Searching for new files"},
        {"Searching for file name with Velt Lister", 31, 1, 23, 59, 10,
         "> 31-Jan 23:59 VELT010 Searching for file name"},
        {"Browsing \"Files with sources\" with Velt Lister", 12, 6, 12, 0, 123,
         "> 12-Jun 12:0 VELT123 Browsing \"Files"},
        {"Searching for file keyword with Velt Lister", 9, 9, 1, 1, 1234,
         "> 09-Sep 1:1 VELT1234 Searching for file keyword"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::SystemLogLine(c.activity, c.day, c.month, c.hour, c.minute, c.node),
                  c.line);
}

TEST_F(HostRecords, ActivityGoesToUserDoesAndTheLog) {
    // Maps drive C: paths in the host record under the temporary root.
    SetEnv("ZOVUVARA_DRIVE_C", Root().c_str());
    MakeDir("BBS/SEMA");
    WriteFile("BBS/LOGS/RA.LOG", "earlier line\r\n");
    std::string config = hostfix::ConfigRa("C:\\BBS\\LOGS\\RA.LOG", "C:\\BBS\\SEMA");
    host::DecodeConfigRa(util::Bytes(config.begin(), config.end()));
    host::Options.NewFilesSearch = host::Options.SearchActive = true;
    door::Call.node = 7;
    // USERDOES.<node> is replaced with the activity line, and the log line is appended after the
    // existing content.
    filebase::WriteActivityForCall();
    EXPECT_EQ(ReadFile("BBS/SEMA/USERDOES.7"), "Searching for new files with Velt Lister\r\n");
    // The test clock stands at 12 December 2026, 10:00.
    EXPECT_EQ(ReadFile("BBS/LOGS/RA.LOG"),
              "earlier line\r\n> 12-Dec 10:0 VELT007 Searching for new files\r\n");
}

// With no log path in HostCfg, no log is written and USERDOES goes to HostDirectory. The area name
// comes from the first entry in AreaLists.
TEST_F(HostRecords, BrowsingNamesTheAreaAndABlankLogPathWritesNoLog) {
    host::Options.HostDirectory = Root() + "/";
    filebase::FileArea area;
    area.Record.Name = "Utilities";
    filebase::AreaLists.Areas.push_back(area);
    door::Call.node = 12;
    filebase::WriteActivityForCall();
    EXPECT_EQ(ReadFile("USERDOES.12"), "Browsing \"Utilities\" with Velt Lister\r\n");
}

TEST_F(HostRecords, EndOfCallChangesOnlyTheRemainingTime) {
    std::string original = hostfix::ExitInfo(User{});
    WriteFile("node/EXITINFO.BBS", original);
    WriteFile("USERDOES.3", "x\r\n");
    // EXITINFO.BBS is read from and rewritten in DropDirectory, while USERDOES.3 is deleted from
    // HostDirectory.
    host::Options.DropDirectory = "node/";
    host::Options.HostDirectory = Root() + "/";
    host::ReadExitInfo();
    door::Call.node = 3;
    host::Options.TimeLimitEnd = 10 * 3600 + 1234;  // the test clock reads 10:00:00
    host::EndOfCall();

    std::string written = ReadFile("node/EXITINFO.BBS");
    ASSERT_EQ(written.size(), 2363u);
    // 36000 + 1234 minus the clock's 36000 leaves 1234, and only those two bytes may differ.
    EXPECT_EQ(hostfix::Peek16(written, 1293), 1234);
    std::string expected = original;
    hostfix::Poke16(expected, 1293, 1234);
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(Exists("USERDOES.3"));

    // Time already used up gives no time back.
    host::Options.TimeLimitEnd = 10 * 3600 - 5;
    host::EndOfCall();
    // A limit already passed writes 0, not a negative or wrapped value.
    EXPECT_EQ(hostfix::Peek16(ReadFile("node/EXITINFO.BBS"), 1293), 0);
}

TEST_F(HostRecordsDeathTest, ShortExitInfoIsAReadFailureThatChangesNothing) {
    // One byte short of the full 2363.
    std::string cut = hostfix::ExitInfo(User{}).substr(0, 2362);
    WriteFile("EXITINFO.BBS", cut);
    EXPECT_EXIT(
        {
            platform::exitpath::RegisterStep(PrintScreen);
            host::ReadExitInfo();
        },
        ::testing::ExitedWithCode(100), "Cannot read EXITINFO.BBS");
    // The failed read must not have written to the file.
    EXPECT_EQ(ReadFile("EXITINFO.BBS"), cut);
}

}  // namespace
