/*
 * Checks start-up handling: parsing arguments into the global host options, the red messages bad
 * arguments leave on the local screen, the order of the directory list searched for the screen
 * file, and finding that file along it. The fixture clears the screen, clock and options before
 * each test, because parsing writes both the options and the screen.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "host/config.h"
#include "host/start_options.h"
#include "platform/screen.h"
#include "tests/unit/support.h"
#include "util/locate.h"

namespace {

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::ResetScreenAndClock();
        host::Options = host::StartOptions{};
    }
};

TEST_F(CommandLine, ExampleBrowseWithTagging) {
    // -D: gives the drop directory, -T allows tagging and -FA:7 sets the start area; a valid line
    // prints nothing.
    host::ParseCommandLine({"-D:C:\\RA\\NODE2", "-T", "-FA:7"});
    EXPECT_EQ(host::Options.DropDirectory, "C:\\RA\\NODE2");
    EXPECT_TRUE(host::Options.TaggingAllowed);
    EXPECT_EQ(host::Options.StartArea, 7);
    EXPECT_FALSE(host::Options.NewFilesSearch);
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST_F(CommandLine, SlashFormsAndLowerCase) {
    // Options are recognised with a slash or a dash and in any letter case.
    host::ParseCommandLine({"/N", "/fia", "-fa:5", "-nc", "-NL", "-ns", "-S", "-K"});
    EXPECT_TRUE(host::Options.NewFilesSearch);
    EXPECT_TRUE(host::Options.FileNameSearch);
    EXPECT_TRUE(host::Options.KeywordSearch);
    EXPECT_EQ(host::Options.PresetScope, host::Scope::All);
    EXPECT_EQ(host::Options.StartArea, 5);
    EXPECT_TRUE(host::Options.NoScopeQuestion);
    EXPECT_TRUE(host::Options.NoLimits);
    EXPECT_TRUE(host::Options.StatusLineOff);
}

TEST_F(CommandLine, GroupForms) {
    // -FG:3 records that a group option and a number were given, but does not set LimitToGroup.
    host::ParseCommandLine({"-K", "-FG:3", "-NC"});
    EXPECT_TRUE(host::Options.GroupOptionGiven);
    EXPECT_TRUE(host::Options.GroupNumberGiven);
    EXPECT_FALSE(host::Options.LimitToGroup);
    EXPECT_EQ(host::Options.GroupNumber, 3);

    host::Options = host::StartOptions{};
    // Bare -FG sets LimitToGroup without a number.
    host::ParseCommandLine({"-FG"});
    EXPECT_TRUE(host::Options.LimitToGroup);
    EXPECT_TRUE(host::Options.GroupOptionGiven);
    EXPECT_FALSE(host::Options.GroupNumberGiven);
}

// Each bad argument is reported on the local screen and start-up goes on.
TEST_F(CommandLine, MessagesForBadArguments) {
    struct Case {
        const char* arg;
        const char* message;
    } cases[] = {
        {"-FA5", "Wrong value: -FA5"},       {"-FA:0", "Wrong value: -FA:0"},
        {"-fa:x", "Wrong value: -fa:x"},     {"-FG:x", "Wrong value: -FG:x"},
        {"X", "Unknown parameter: X"},       {"-FZ", "Unknown parameter: -FZ"},
        {"-FIQ", "Unknown parameter: -FIQ"}, {"-FI", "Unknown parameter: -FI"},
        {"", "Unknown parameter:"},  // the trailing blank is trimmed by ScreenText
    };
    for (const Case& c : cases) {
        testsupport::ResetScreenAndClock();
        host::Options = host::StartOptions{};
        host::ParseCommandLine({c.arg});
        EXPECT_EQ(testsupport::ScreenText(), c.message) << c.arg;
        // Light red on black.
        EXPECT_EQ(platform::screen::CellAt(0, 0).attr, 0x0C) << c.arg;
    }
}

TEST_F(CommandLine, WrongGroupValueKeepsTheFlags) {
    // An unreadable group number still sets both given flags, and the number stays 0.
    host::ParseCommandLine({"-FG:x"});
    EXPECT_TRUE(host::Options.GroupOptionGiven);
    EXPECT_TRUE(host::Options.GroupNumberGiven);
    EXPECT_EQ(host::Options.GroupNumber, 0);
}

TEST_F(CommandLine, UnknownDashOptionIsSilent) {
    // Dash options outside the -F family are ignored without a message, unlike "X" or -FZ above.
    host::ParseCommandLine({"-X", "-NOTHING"});
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST_F(CommandLine, EmptyDropDirectory) {
    host::ParseCommandLine({"-D:"});
    EXPECT_EQ(host::Options.DropDirectory, "");
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST(SearchDirectories, WithAndWithoutTheVariable) {
    // An empty or blank first argument adds nothing; a given one gets a trailing separator in its
    // own style, then come ".", the program directory and the installed data directory.
    EXPECT_EQ(host::BuildSearchDirectories("", "/opt/zv/"), ".;/opt/zv/;/opt/share/zovuvara/");
    EXPECT_EQ(host::BuildSearchDirectories("   ", "/opt/zv/"), ".;/opt/zv/;/opt/share/zovuvara/");
    EXPECT_EQ(host::BuildSearchDirectories("C:\\ZV", "/opt/zv/"),
              "C:\\ZV\\;.;/opt/zv/;/opt/share/zovuvara/");
    EXPECT_EQ(host::BuildSearchDirectories("/etc/zv", "/opt/zv/"),
              "/etc/zv/;.;/opt/zv/;/opt/share/zovuvara/");
}

TEST(SearchDirectories, UnknownProgramDirectoryAddsNoEmptyEntry) {
    // An empty entry would search the root of the current drive.
    EXPECT_EQ(host::BuildSearchDirectories("", ""), ".;");
    EXPECT_EQ(host::BuildSearchDirectories("/etc/zv", ""), "/etc/zv/;.;");
}

TEST(SearchDirectories, InstalledDataDirectoryIsBesideTheProgramsParent) {
    // The data directory is share/zovuvara/ beside the program directory's parent, with repeated
    // trailing slashes ignored, "/" treated like "/bin/", and nothing for an empty program
    // directory.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/", "/usr/share/zovuvara/"},
        {"/usr/local/bin/", "/usr/local/share/zovuvara/"},
        {"/opt/zv/bin//", "/opt/zv/share/zovuvara/"},
        {"/bin/", "/share/zovuvara/"},
        {"/", "/share/zovuvara/"},
        {"bin/", "share/zovuvara/"},
        {"", ""},
    };
    for (const auto& [programDirectory, expected] : cases)
        EXPECT_EQ(host::InstalledDataDirectory(programDirectory), expected) << programDirectory;
}

// An installed program finds its screen file in share/zovuvara/ when neither ZOVUVARA,
// the current directory nor its own directory holds one, and a copy in any of those
// still comes first.
class InstalledScreenFile : public testsupport::TempDirTest {};

TEST_F(InstalledScreenFile, FoundLastAlongTheList) {
    WriteFile("prefix/share/zovuvara/ZOVUVARA.BBS", "installed");
    MakeDir("prefix/bin");
    MakeDir("node");
    // The current directory becomes node, so "." in the list means the node directory.
    ASSERT_EQ(chdir((Root() + "/node").c_str()), 0);
    std::string list = host::BuildSearchDirectories("", Root() + "/prefix/bin/");
    std::string spec = "ZOVUVARA.BBS;" + list;
    // LocateFile takes "name;directories" and on success replaces the spec with the path it found.
    ASSERT_TRUE(util::LocateFile(spec));
    EXPECT_EQ(spec, Root() + "/prefix/share/zovuvara/ZOVUVARA.BBS");

    const std::pair<std::string, std::string> nearer[] = {
        {"prefix/bin/ZOVUVARA.BBS", Root() + "/prefix/bin/ZOVUVARA.BBS"},
        {"node/ZOVUVARA.BBS", ".\\ZOVUVARA.BBS"},
        {"own/ZOVUVARA.BBS", Root() + "/own/ZOVUVARA.BBS"},
    };
    // Copies accumulate, each nearer than the last: the program directory, then the current
    // directory, reported as ".\\ZOVUVARA.BBS", then the first-argument directory, so each new
    // copy must win over those already present.
    for (const auto& [file, found] : nearer) {
        WriteFile(file, "nearer");
        spec = "ZOVUVARA.BBS;" +
               host::BuildSearchDirectories(Root() + "/own", Root() + "/prefix/bin/");
        ASSERT_TRUE(util::LocateFile(spec));
        EXPECT_EQ(spec, found);
    }
}

}  // namespace
