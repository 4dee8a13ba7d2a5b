/*
 * Tests app::ParseCommandLine, which fills the global app::Options from the start-up arguments and
 * reports bad ones on the local screen, and tests app::BuildSearchDirectories. SetUp clears the
 * screen and the options, because both are globals that one parse would otherwise leave behind for
 * the next.
 */
#include <gtest/gtest.h>

#include "app/config.h"
#include "app/start_options.h"
#include "platform/screen.h"
#include "tests/unit/support.h"

namespace {

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::ResetScreenAndClock();
        app::Options = app::StartOptions{};
    }
};

TEST_F(CommandLine, ExampleBrowseWithTagging) {
    // -D: takes the rest of the argument as the drop directory, keeping its case and backslashes;
    // a good parse writes nothing to the screen.
    app::ParseCommandLine({"-D:C:\\RA\\NODE2", "-T", "-FA:7"});
    EXPECT_EQ(app::Options.DropDirectory, "C:\\RA\\NODE2");
    EXPECT_TRUE(app::Options.TaggingAllowed);
    EXPECT_EQ(app::Options.StartArea, 7);
    EXPECT_FALSE(app::Options.NewFilesSearch);
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST_F(CommandLine, SlashFormsAndLowerCase) {
    app::ParseCommandLine({"/N", "/fia", "-fa:5", "-nc", "-NL", "-ns", "-S", "-K"});
    EXPECT_TRUE(app::Options.NewFilesSearch);
    EXPECT_TRUE(app::Options.FileNameSearch);
    EXPECT_TRUE(app::Options.KeywordSearch);
    EXPECT_EQ(app::Options.PresetScope, app::Scope::All);
    EXPECT_EQ(app::Options.StartArea, 5);
    EXPECT_TRUE(app::Options.NoScopeQuestion);
    EXPECT_TRUE(app::Options.NoLimits);
    EXPECT_TRUE(app::Options.StatusLineOff);
}

TEST_F(CommandLine, GroupForms) {
    // -FG with a number sets both given flags and the number but not LimitToGroup; the bare -FG
    // below sets LimitToGroup and GroupOptionGiven but not GroupNumberGiven.
    app::ParseCommandLine({"-K", "-FG:3", "-NC"});
    EXPECT_TRUE(app::Options.GroupOptionGiven);
    EXPECT_TRUE(app::Options.GroupNumberGiven);
    EXPECT_FALSE(app::Options.LimitToGroup);
    EXPECT_EQ(app::Options.GroupNumber, 3);

    app::Options = app::StartOptions{};
    app::ParseCommandLine({"-FG"});
    EXPECT_TRUE(app::Options.LimitToGroup);
    EXPECT_TRUE(app::Options.GroupOptionGiven);
    EXPECT_FALSE(app::Options.GroupNumberGiven);
}

// Each bad argument is reported on the local screen and start-up goes on.
TEST_F(CommandLine, MessagesForBadArguments) {
    // A value needs the colon form and a number above zero; -FI without its A, -F with an unknown
    // letter, a plain word such as X and an empty argument are each named as unknown.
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
        app::Options = app::StartOptions{};
        app::ParseCommandLine({c.arg});
        EXPECT_EQ(testsupport::ScreenText(), c.message) << c.arg;
        // Light red on black.
        EXPECT_EQ(platform::screen::CellAt(0, 0).attr, 0x0C) << c.arg;
    }
}

TEST_F(CommandLine, WrongGroupValueKeepsTheFlags) {
    // The bad number is reported, but both flags stay set and the number is left at 0.
    app::ParseCommandLine({"-FG:x"});
    EXPECT_TRUE(app::Options.GroupOptionGiven);
    EXPECT_TRUE(app::Options.GroupNumberGiven);
    EXPECT_EQ(app::Options.GroupNumber, 0);
}

TEST_F(CommandLine, UnknownDashOptionIsSilent) {
    // An unknown -F option is reported, but another unknown dash option is passed over without a
    // message.
    app::ParseCommandLine({"-X", "-NOTHING"});
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST_F(CommandLine, EmptyDropDirectory) {
    app::ParseCommandLine({"-D:"});
    EXPECT_EQ(app::Options.DropDirectory, "");
    EXPECT_EQ(testsupport::ScreenText(), "");
}

TEST(SearchDirectories, WithAndWithoutTheVariable) {
    // A blank variable gives only the current directory and the default; otherwise the variable's
    // directory comes first, with a separator in its own style.
    EXPECT_EQ(app::BuildSearchDirectories("", "/opt/zv/"), ".;/opt/zv/");
    EXPECT_EQ(app::BuildSearchDirectories("   ", "/opt/zv/"), ".;/opt/zv/");
    EXPECT_EQ(app::BuildSearchDirectories("C:\\ZV", "/opt/zv/"), "C:\\ZV\\;.;/opt/zv/");
    EXPECT_EQ(app::BuildSearchDirectories("/etc/zv", "/opt/zv/"), "/etc/zv/;.;/opt/zv/");
}

}  // namespace
