/*
 * Tests the lister configuration: app::ApplyConfigLine parses one line into the globals
 * app::Config, app::IgnoreList and app::Options, app::IsIgnoredUploader matches names against the
 * ignore list, and the colour setters change the terminal's current attribute. SetUp resets all of
 * these, because a line changes only what it names.
 */
#include <gtest/gtest.h>

#include "app/config.h"
#include "door/terminal.h"
#include "platform/screen.h"
#include "tests/unit/support.h"

namespace {

class Config : public ::testing::Test {
  protected:
    void SetUp() override {
        app::Config = app::ListerConfig{};
        app::IgnoreList.clear();
        app::Options = app::StartOptions{};
        testsupport::ResetScreenAndClock();
    }
};

TEST_F(Config, Defaults) {
    EXPECT_EQ(app::Config.Status.fg, 14);
    EXPECT_EQ(app::Config.Status.bg, 1);
    EXPECT_EQ(app::Config.Status.hi, 11);
    EXPECT_EQ(app::Config.NewFile.fg, 30);
    EXPECT_EQ(app::Config.Password.fg, 28);
    EXPECT_EQ(app::Config.Free.fg, 26);
    EXPECT_TRUE(app::Config.ShowGroup);
    EXPECT_TRUE(app::Config.ShowDl);
    EXPECT_FALSE(app::Config.ShowUploader);
    EXPECT_TRUE(app::Config.DisplayEndCredits);
    EXPECT_EQ(app::Config.FilesRaName, "FILES.RA");
    EXPECT_EQ(app::Config.FGroupsRaName, "FGROUPS.RA");
}

TEST_F(Config, ColoursWithMissingAndOddValues) {
    // A colour line gives foreground, background and highlight in that order; as the second line
    // shows, absent values become 0 rather than keeping the old ones.
    app::ApplyConfigLine("text 15 1");
    EXPECT_EQ(app::Config.Text.fg, 15);
    EXPECT_EQ(app::Config.Text.bg, 1);
    EXPECT_EQ(app::Config.Text.hi, 0);  // missing highlight gives 0

    app::ApplyConfigLine("TEXT 15");
    EXPECT_EQ(app::Config.Text.fg, 15);
    EXPECT_EQ(app::Config.Text.bg, 0);

    // An equals sign after the keyword and commas between the values both act as separators.
    app::ApplyConfigLine("TEXT=3,0,12");
    EXPECT_EQ(app::Config.Text.fg, 3);
    EXPECT_EQ(app::Config.Text.hi, 12);

    // A word that is not a number gives 0, and a $ prefix reads the value as hex, so $0C is 12.
    app::ApplyConfigLine("STOP x $0C");
    EXPECT_EQ(app::Config.Stop.fg, 0);
    EXPECT_EQ(app::Config.Stop.bg, 12);

    // 260 is 256 + 4, so the value wraps to 4; -1 wraps the same way to 255.
    app::ApplyConfigLine("LEFTMARGIN 260");  // only the low eight bits
    EXPECT_EQ(app::Config.LeftMargin, 4);
    app::ApplyConfigLine("LEFTMARGIN -1");
    EXPECT_EQ(app::Config.LeftMargin, 255);
}

TEST_F(Config, YesNoSwitches) {
    struct Case {
        const char* line;
        bool app::ListerConfig::*field;
        bool expected;
    } cases[] = {
        {"SHOWUPLOADER yes", &app::ListerConfig::ShowUploader, true},
        {"SHOWUPLOADER ON", &app::ListerConfig::ShowUploader, false},
        {"SHOWDL OFF", &app::ListerConfig::ShowDl, true},
        {"SHOWDL=NO", &app::ListerConfig::ShowDl, false},
        {"SHOWGROUP no", &app::ListerConfig::ShowGroup, false},
        {"DISPAUTO YES", &app::ListerConfig::DispAuto, true},
        {"DISPLAYENDCREDITS NO", &app::ListerConfig::DisplayEndCredits, false},
        {"DISPLAYENDCREDITS", &app::ListerConfig::DisplayEndCredits, true},
    };
    // Config is reset for each case, so every expectation is measured against the default: only
    // YES and NO change a switch, in any letter case, while ON, OFF or no value leave the default.
    for (const Case& c : cases) {
        app::Config = app::ListerConfig{};
        app::ApplyConfigLine(c.line);
        EXPECT_EQ(app::Config.*(c.field), c.expected) << c.line;
    }
}

TEST_F(Config, CommentsAndUnknownKeywords) {
    // A ; in the first column makes the whole line a comment; blank lines and unknown keywords
    // change nothing.
    app::ApplyConfigLine("; SHOWDL NO");
    EXPECT_TRUE(app::Config.ShowDl);
    app::ApplyConfigLine(" ; SHOWDL NO");  // keyword ";" is unknown
    EXPECT_TRUE(app::Config.ShowDl);
    app::ApplyConfigLine("   ");
    app::ApplyConfigLine("SHOWDLX NO");
    EXPECT_TRUE(app::Config.ShowDl);
}

TEST_F(Config, IgnoreList) {
    // A repeated name is stored once, and IGNORE without a name adds nothing; matching ignores
    // letter case but needs the whole name.
    app::ApplyConfigLine("IGNORE SYSOP");
    app::ApplyConfigLine("IGNORE SYSOP");
    app::ApplyConfigLine("IGNORE");
    EXPECT_EQ(app::IgnoreList.size(), 1u);
    EXPECT_TRUE(app::IsIgnoredUploader("Sysop"));
    EXPECT_FALSE(app::IsIgnoredUploader("Sysop2"));

    app::IgnoreList.clear();
    EXPECT_FALSE(app::IsIgnoredUploader("anyone"));
}

TEST_F(Config, LongIgnoreListMatchesEveryName) {
    std::vector<std::string> names;
    // The names are added in reverse order, "uploader number 13" first, so is_sorted holds only if
    // adding a name keeps the list in order.
    for (int i = 0; i < 13; ++i) names.push_back("uploader number " + std::to_string(13 - i));
    for (const std::string& n : names) app::ApplyConfigLine("IGNORE " + n);
    ASSERT_EQ(app::IgnoreList.size(), 13u);
    EXPECT_TRUE(std::is_sorted(app::IgnoreList.begin(), app::IgnoreList.end()));
    for (const std::string& n : names) EXPECT_TRUE(app::IsIgnoredUploader(n)) << n;
    EXPECT_FALSE(app::IsIgnoredUploader("uploader number 14"));
}

TEST_F(Config, TextsTakenFromTheRestOfTheLine) {
    // A text value is the rest of the line after the blanks that follow the keyword; SELFUPLOAD
    // keeps at most 30 characters.
    app::ApplyConfigLine("SELFUPLOAD    (you uploaded this file)");
    EXPECT_EQ(app::Config.SelfUpload, "(you uploaded this file)");
    app::ApplyConfigLine("SELFUPLOAD 123456789012345678901234567890XYZ");
    EXPECT_EQ(app::Config.SelfUpload, "123456789012345678901234567890");

    app::ApplyConfigLine("CHATTER c:\\chat\\chat.exe *N");
    EXPECT_EQ(app::Config.Chatter, "c:\\chat\\chat.exe *N");  // case kept for Linux programs
    // For CHATTER an equals sign is not a separator; it becomes part of the command.
    app::ApplyConfigLine("CHATTER=X");
    EXPECT_EQ(app::Config.Chatter, "=X");

    // File names are upper-cased, and an empty value leaves the previous name in place.
    app::ApplyConfigLine("FILES.RA FILES2.RA");
    EXPECT_EQ(app::Config.FilesRaName, "FILES2.RA");
    app::ApplyConfigLine("FILES.RA   ");
    EXPECT_EQ(app::Config.FilesRaName, "FILES2.RA");
    app::ApplyConfigLine("FGROUPS.RA groups.ra");
    EXPECT_EQ(app::Config.FGroupsRaName, "GROUPS.RA");

    // DISPDIR is upper-cased and gets a trailing backslash.
    app::ApplyConfigLine("DISPDIR c:\\bbs\\tags");
    EXPECT_TRUE(app::Config.DispDirGiven);
    EXPECT_EQ(app::Config.DispDir, "C:\\BBS\\TAGS\\");
}

TEST_F(Config, EmptyDispDirMeansTheCurrentDirectory) {
    // DispDirGiven is set even for an empty value, and the path stays empty rather than becoming a
    // lone backslash.
    app::ApplyConfigLine("DISPDIR");
    EXPECT_TRUE(app::Config.DispDirGiven);
    EXPECT_EQ(app::Config.DispDir, "");
}

TEST_F(Config, DefaultInput) {
    // The word is matched in any case; a word other than GROUP, ALL or AREA leaves the scope as it
    // was.
    app::ApplyConfigLine("DEFAULTINPUT group");
    EXPECT_EQ(app::Options.DefaultScope, app::Scope::Group);
    app::ApplyConfigLine("DEFAULTINPUT NONE");
    EXPECT_EQ(app::Options.DefaultScope, app::Scope::Group);
    app::ApplyConfigLine("DEFAULTINPUT ALL");
    EXPECT_EQ(app::Options.DefaultScope, app::Scope::All);
    app::ApplyConfigLine("DEFAULTINPUT AREA");
    EXPECT_EQ(app::Options.DefaultScope, app::Scope::CurrentArea);
}

TEST_F(Config, ColourOperations) {
    // 30 is 14 with the blink bit added: 0x0E | 0x80 = 0x8E.
    app::SetColours(30, 0);  // blinking yellow
    EXPECT_EQ(door::CurrentAttribute(), 0x8E);
    app::SetColours(14, 12);  // background 12 mod 8 = red
    EXPECT_EQ(door::CurrentAttribute(), 0x4E);
    app::SetColours(15, 1);
    EXPECT_EQ(door::CurrentAttribute(), 0x1F);

    // Only the background bits change: 9 is background 1 with blink, so 0x1F becomes 0x9F, and the
    // 2 below clears the blink again.
    app::SetBackground(9);  // 8 to 15 blink
    EXPECT_EQ(door::CurrentAttribute(), 0x9F);
    app::SetBackground(2);
    EXPECT_EQ(door::CurrentAttribute(), 0x2F);

    app::SetForeground(4);
    EXPECT_EQ(door::CurrentAttribute(), 0x24);
    // 20 is 0x14, and its 0x10 bit lands in the background: 0x20 | 0x14 = 0x34.
    app::SetForeground(20);  // spills into the background bits, kept to eight bits
    EXPECT_EQ(door::CurrentAttribute(), 0x34);

    // What the screen writes next uses the attribute.
    app::SetColours(12, 0);
    platform::screen::WriteChar('X');
    EXPECT_EQ(platform::screen::CellAt(0, 0).attr, 0x0C);
}

}  // namespace
