/*
 * Tests app::RunStartUp and util::LocateFile in a temporary directory. Start-up looks for the
 * program's own files, then for the host's files (CONFIG.RA, EXITINFO.BBS and the rest), filling
 * host::Config, host::Options and host::Host. A missing or unreadable file ends the program with
 * an exit code and a message on the local screen; the death tests match that message through
 * PrintScreen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/startup.h"
#include "host/config.h"
#include "host/start_options.h"
#include "platform/exit.h"
#include "tests/unit/support.h"
#include "util/locate.h"
#include "util/text.h"

namespace {

// The local screen goes to stderr when a death test's child ends, so that the parent
// can match the message the sysop would have seen.
void PrintScreen() {
    std::fprintf(stderr, "%s\n", testsupport::ScreenText().c_str());
}

class StartUp : public testsupport::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        testsupport::ResetScreenAndClock();
        host::Options = host::StartOptions{};
        host::Config = host::ListerConfig{};
        // Both variables change where start-up looks, so they are cleared in case the test process
        // inherited them.
        SetEnv("ZOVUVARA", nullptr);
        SetEnv("RA", nullptr);
    }
    void Run(std::vector<std::string> args) {
        // The step runs when start-up ends the program, so the screen reaches stderr, where
        // EXPECT_EXIT matches it.
        platform::exitpath::RegisterStep(PrintScreen);
        app::RunStartUp(args);
    }
    void WriteHostFiles() {
        WriteFile("ZOVUVARA.BBS", "screens\r\n");
        // CONFIG.RA must be 6331 bytes long, since ShortConfigRaIsAReadFailure shows one byte less
        // fails; a length byte at offset 3089, followed by its text, gives the file base
        // directory.
        std::string config(6331, '\0');
        std::string base = "C:\\BBS\\FILES";
        config[3089] = static_cast<char>(base.size());
        config.replace(3090, base.size(), base);
        WriteFile("CONFIG.RA", config);
        std::string exitInfo(2363, '\0');
        exitInfo[241 + 955] = 1;  // the caller's current file area
        WriteFile("EXITINFO.BBS", exitInfo);
        // A 168-byte area record whose name is a length byte of 4 at offset 4, followed by "Main".
        std::string area(168, '\0');
        area[4] = 4;
        area.replace(5, 4, "Main");
        WriteFile("FILES.RA", area);
        WriteFile("FGROUPS.RA", "");
        WriteFile("DOOR.SYS",
                  "COM0:\r\n38400\r\n8\r\n1\r\nN\r\nY\r\nY\r\nY\r\nY\r\nAda Lindqvist\r\n"
                  "Town\r\n1\r\n2\r\nPW\r\n20\r\n1\r\n01-01-26\r\n3600\r\n60\r\n");
    }
};

using StartUpDeathTest = StartUp;

TEST_F(StartUpDeathTest, MissingScreenFileStopsBeforeAnyHostFile) {
    WriteFile("ZOVUVARA.CFG", "SHOWDL NO\r\n");
    // Start-up exits with code 1 before any host file is looked for, even though the configuration
    // file exists.
    EXPECT_EXIT(Run({}), ::testing::ExitedWithCode(1), "Cannot locate ZOVUVARA.BBS!");
}

TEST_F(StartUpDeathTest, MissingConfigRa) {
    WriteFile("ZOVUVARA.BBS", "x");
    // The message is matched as a regular expression, so each backslash of a path in the tests
    // below is doubled in the pattern and written four times in the C++ source.
    EXPECT_EXIT(Run({}), ::testing::ExitedWithCode(1), "Cannot find CONFIG.RA");
}

TEST_F(StartUpDeathTest, ConfigRaInTheHostDirectoryAndMissingExitInfo) {
    WriteFile("ZOVUVARA.BBS", "x");
    WriteFile("host/config.ra", std::string(6331, '\0'));
    // The host directory comes from RA, and the lower-case config.ra is found there; the message
    // shows the drop directory upper-cased and joined to the name with a backslash.
    SetEnv("RA", (Root() + "/host").c_str());
    EXPECT_EXIT(Run({"-D:node1"}), ::testing::ExitedWithCode(1),
                "Cannot access NODE1\\\\EXITINFO.BBS");
}

TEST_F(StartUpDeathTest, ShortConfigRaIsAReadFailure) {
    WriteFile("ZOVUVARA.BBS", "x");
    WriteFile("CONFIG.RA", std::string(6330, '\0'));
    // A file that exists but is one byte short counts as a read failure, with exit code 100
    // instead of 1, and is named by the path where it was found.
    EXPECT_EXIT(Run({}), ::testing::ExitedWithCode(100), "Cannot read .\\\\CONFIG.RA");
}

TEST_F(StartUp, ReadsConfigurationAndHostRecords) {
    WriteHostFiles();
    WriteFile("ZOVUVARA.CFG", "SHOWDL NO\r\nDEFAULTINPUT ALL\r\nIGNORE sysop\n");
    Run({"-FG", "-FIA", "-N"});
    EXPECT_FALSE(host::Config.ShowDl);
    // With ZOVUVARA unset, the screen file is found in the current directory, and its name comes
    // back joined to ".".
    EXPECT_EQ(host::Config.ScreenFile, ".\\ZOVUVARA.BBS");
    EXPECT_TRUE(host::IsIgnoredUploader("Sysop"));
    // -FG turns "all areas" into the group, in the preset and in the default.
    EXPECT_EQ(host::Options.PresetScope, host::Scope::Group);
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::Group);
    EXPECT_TRUE(host::Options.SearchActive);
    // The directory is read from CONFIG.RA and given a trailing backslash; without -D the exit
    // file is named alone.
    EXPECT_EQ(host::Options.FileBaseDirectory, "C:\\BBS\\FILES\\");
    EXPECT_EQ(host::Host.ExitInfo.size(), 2363u);
    EXPECT_EQ(host::Host.ExitInfoPath, "EXITINFO.BBS");
}

TEST_F(StartUp, OwnFilesFromTheVariableBeforeTheCurrentDirectory) {
    WriteHostFiles();
    WriteFile("ZOVUVARA.CFG", "SHOWDL NO\r\n");
    WriteFile("own/ZOVUVARA.CFG", "SHOWGROUP NO\r\n");
    SetEnv("ZOVUVARA", (Root() + "/own").c_str());
    Run({});
    // Only the copy in the ZOVUVARA directory is read: its SHOWGROUP NO applies, and the current
    // directory's SHOWDL NO does not.
    EXPECT_FALSE(host::Config.ShowGroup);
    EXPECT_TRUE(host::Config.ShowDl);
}

TEST_F(StartUp, DropDirectoryGetsItsSeparator) {
    WriteHostFiles();
    WriteFile("node2/EXITINFO.BBS", std::string(2363, '\x01'));
    WriteFile("node2/DOOR.SYS", ReadFile("DOOR.SYS"));
    Run({"-D:" + Root() + "/node2", "-FA:1"});
    // node2's exit file, whose bytes are all 1, is the one read, so the drop directory and the
    // name were joined with a separator.
    EXPECT_EQ(host::Host.ExitInfo[0], 1);
}

class Locate : public testsupport::TempDirTest {};

TEST_F(Locate, FirstDirectoryWinsAndNoDoubledSeparator) {
    WriteFile("ra/FILES.RA", "x");
    SetEnv("ZOVUVARA_DRIVE_C", Root().c_str());
    std::string spec = "FILES.RA;.;C:\\RA";
    // The first element is the name and the rest are directories, tried in order; on success spec
    // is replaced by the path found, with C: mapped onto the temporary root by the variable.
    ASSERT_TRUE(util::LocateFile(spec));
    EXPECT_EQ(spec, "C:\\RA\\FILES.RA");

    spec = "FILES.RA;.;C:\\RA\\";
    ASSERT_TRUE(util::LocateFile(spec));
    // A directory that already ends in a backslash does not get a second one.
    EXPECT_EQ(spec, "C:\\RA\\FILES.RA");

    WriteFile("FILES.RA", "x");
    spec = "FILES.RA;.;C:\\RA";
    ASSERT_TRUE(util::LocateFile(spec));
    // With FILES.RA in the current directory, "." is listed first and wins.
    EXPECT_EQ(spec, ".\\FILES.RA");
}

TEST_F(Locate, EmptyElementIsTheRootOfTheCurrentDrive) {
    WriteFile("X.DAT", "x");
    MakeDir("node1");
    SetEnv("ZOVUVARA_DRIVE_C", Root().c_str());
    std::filesystem::current_path(Root() + "/node1");
    std::string spec = "X.DAT;;";
    ASSERT_TRUE(util::LocateFile(spec));
    // The current directory is node1, under the mapped root, so an empty element finds X.DAT at
    // that root and gives "\X.DAT".
    EXPECT_EQ(spec, "\\X.DAT");
}

TEST_F(Locate, DirectoriesAreNotFilesAndMissingGivesFalse) {
    MakeDir("X.DAT");
    std::string spec = "X.DAT;.;";
    EXPECT_FALSE(util::LocateFile(spec));
    std::string none = "NOPE.DAT;.;/nonexistent";
    EXPECT_FALSE(util::LocateFile(none));
    // A directory carrying the file's name is passed over, and on failure spec is left blank.
    EXPECT_TRUE(util::IsBlank(none));
}

TEST_F(Locate, NameKeepsTheCallersCaseWhateverTheDisk) {
    WriteFile("zovuvara.cfg", "x");
    std::string spec = "ZOVUVARA.CFG;.";
    ASSERT_TRUE(util::LocateFile(spec));
    // The disk holds the lower-case name, yet the result keeps the case that was asked for.
    EXPECT_EQ(spec, ".\\ZOVUVARA.CFG");
}

}  // namespace
