/*
 * Checks how ApplyConfigLine turns text lines into the shared host::Config, IgnoreList and Options
 * globals, and how the colour setters build the current screen attribute. Each test starts from
 * globals reset by the fixture and feeds lines one at a time, so a later line in the same test
 * sees what earlier lines left.
 */
#include <gtest/gtest.h>

#include "door/terminal.h"
#include "host/config.h"
#include "platform/screen.h"
#include "tests/unit/support.h"

namespace {

class Config : public ::testing::Test {
  protected:
    // The parser writes into globals, so all of them are reset before each test; otherwise one
    // test's lines would carry into the next.
    void SetUp() override {
        host::Config = host::ListerConfig{};
        host::IgnoreList.clear();
        host::Options = host::StartOptions{};
        testsupport::ResetScreenAndClock();
    }
};

// Pins the values a fresh ListerConfig holds before any line is applied. NewFile's 30 is above 15,
// which SetColours reads as a blinking colour.
TEST_F(Config, Defaults) {
    EXPECT_EQ(host::Config.Status.fg, 14);
    EXPECT_EQ(host::Config.Status.bg, 1);
    EXPECT_EQ(host::Config.Status.hi, 11);
    EXPECT_EQ(host::Config.NewFile.fg, 30);
    EXPECT_EQ(host::Config.Password.fg, 28);
    EXPECT_EQ(host::Config.Free.fg, 26);
    EXPECT_TRUE(host::Config.ShowGroup);
    EXPECT_TRUE(host::Config.ShowDl);
    EXPECT_FALSE(host::Config.ShowUploader);
    EXPECT_TRUE(host::Config.DisplayEndCredits);
    EXPECT_EQ(host::Config.FilesRaName, "FILES.RA");
    EXPECT_EQ(host::Config.FGroupsRaName, "FGROUPS.RA");
}

// A colour keyword takes up to three numbers: foreground, background and highlight. Any number
// that is missing or unreadable becomes 0, and spaces, '=' and ',' all separate the numbers.
TEST_F(Config, ColoursWithMissingAndOddValues) {
    host::ApplyConfigLine("text 15 1");
    EXPECT_EQ(host::Config.Text.fg, 15);
    EXPECT_EQ(host::Config.Text.bg, 1);
    EXPECT_EQ(host::Config.Text.hi, 0);  // missing highlight gives 0

    // Keyword case does not matter, and a shorter line still resets the fields it leaves out, so
    // bg drops from 1 to 0.
    host::ApplyConfigLine("TEXT 15");
    EXPECT_EQ(host::Config.Text.fg, 15);
    EXPECT_EQ(host::Config.Text.bg, 0);

    host::ApplyConfigLine("TEXT=3,0,12");
    EXPECT_EQ(host::Config.Text.fg, 3);
    EXPECT_EQ(host::Config.Text.hi, 12);

    // "x" is not a number and gives 0, while "$0C" is read as hexadecimal 12.
    host::ApplyConfigLine("STOP x $0C");
    EXPECT_EQ(host::Config.Stop.fg, 0);
    EXPECT_EQ(host::Config.Stop.bg, 12);

    host::ApplyConfigLine("LEFTMARGIN 260");  // only the low eight bits
    // 260 - 256 = 4.
    EXPECT_EQ(host::Config.LeftMargin, 4);
    host::ApplyConfigLine("LEFTMARGIN -1");
    // -1 wraps the same way to 255.
    EXPECT_EQ(host::Config.LeftMargin, 255);
}

// Only YES and NO, in any case and after a space or '=', change a switch. Any other word, or no
// word, leaves the default: "ON" keeps ShowUploader false and "OFF" keeps ShowDl true.
TEST_F(Config, YesNoSwitches) {
    struct Case {
        const char* line;
        bool host::ListerConfig::*field;
        bool expected;
    } cases[] = {
        {"SHOWUPLOADER yes", &host::ListerConfig::ShowUploader, true},
        {"SHOWUPLOADER ON", &host::ListerConfig::ShowUploader, false},
        {"SHOWDL OFF", &host::ListerConfig::ShowDl, true},
        {"SHOWDL=NO", &host::ListerConfig::ShowDl, false},
        {"SHOWGROUP no", &host::ListerConfig::ShowGroup, false},
        {"DISPAUTO YES", &host::ListerConfig::DispAuto, true},
        {"DISPLAYENDCREDITS NO", &host::ListerConfig::DisplayEndCredits, false},
        {"DISPLAYENDCREDITS", &host::ListerConfig::DisplayEndCredits, true},
    };
    for (const Case& c : cases) {
        // Each case is reset, so it is checked only against the defaults.
        host::Config = host::ListerConfig{};
        host::ApplyConfigLine(c.line);
        EXPECT_EQ(host::Config.*(c.field), c.expected) << c.line;
    }
}

// A line whose first character is ';' is skipped whole. Keywords must match exactly, so "SHOWDLX"
// is ignored and not read as SHOWDL.
TEST_F(Config, CommentsAndUnknownKeywords) {
    host::ApplyConfigLine("; SHOWDL NO");
    EXPECT_TRUE(host::Config.ShowDl);
    host::ApplyConfigLine(" ; SHOWDL NO");  // keyword ";" is unknown
    EXPECT_TRUE(host::Config.ShowDl);
    host::ApplyConfigLine("   ");
    host::ApplyConfigLine("SHOWDLX NO");
    EXPECT_TRUE(host::Config.ShowDl);
}

// A repeated name is stored once and a bare IGNORE adds nothing. Matching ignores case but needs
// the whole name, so "Sysop" matches and "Sysop2" does not.
TEST_F(Config, IgnoreList) {
    host::ApplyConfigLine("IGNORE SYSOP");
    host::ApplyConfigLine("IGNORE SYSOP");
    host::ApplyConfigLine("IGNORE");
    EXPECT_EQ(host::IgnoreList.size(), 1u);
    EXPECT_TRUE(host::IsIgnoredUploader("Sysop"));
    EXPECT_FALSE(host::IsIgnoredUploader("Sysop2"));

    host::IgnoreList.clear();
    EXPECT_FALSE(host::IsIgnoredUploader("anyone"));
}

// The thirteen names arrive in descending order. The list must end up sorted and still find every
// name.
TEST_F(Config, LongIgnoreListMatchesEveryName) {
    std::vector<std::string> names;
    for (int i = 0; i < 13; ++i) names.push_back("uploader number " + std::to_string(13 - i));
    for (const std::string& n : names) host::ApplyConfigLine("IGNORE " + n);
    ASSERT_EQ(host::IgnoreList.size(), 13u);
    EXPECT_TRUE(std::is_sorted(host::IgnoreList.begin(), host::IgnoreList.end()));
    for (const std::string& n : names) EXPECT_TRUE(host::IsIgnoredUploader(n)) << n;
    EXPECT_FALSE(host::IsIgnoredUploader("uploader number 14"));
}

TEST_F(Config, TextsTakenFromTheRestOfTheLine) {
    // Text keywords take the rest of the line after the spaces that follow the keyword.
    host::ApplyConfigLine("SELFUPLOAD    (you uploaded this file)");
    EXPECT_EQ(host::Config.SelfUpload, "(you uploaded this file)");
    // SELFUPLOAD keeps at most 30 characters; the XYZ after them is dropped.
    host::ApplyConfigLine("SELFUPLOAD 123456789012345678901234567890XYZ");
    EXPECT_EQ(host::Config.SelfUpload, "123456789012345678901234567890");

    host::ApplyConfigLine("CHATTER c:\\chat\\chat.exe *N");
    EXPECT_EQ(host::Config.Chatter, "c:\\chat\\chat.exe *N");  // case kept for Linux programs
    // For text keywords '=' is not a separator, so it stays in the value.
    host::ApplyConfigLine("CHATTER=X");
    EXPECT_EQ(host::Config.Chatter, "=X");

    // These file names are stored in upper case, and a value made only of spaces keeps the earlier
    // name.
    host::ApplyConfigLine("FILES.RA FILES2.RA");
    EXPECT_EQ(host::Config.FilesRaName, "FILES2.RA");
    host::ApplyConfigLine("FILES.RA   ");
    EXPECT_EQ(host::Config.FilesRaName, "FILES2.RA");
    host::ApplyConfigLine("FGROUPS.RA groups.ra");
    EXPECT_EQ(host::Config.FGroupsRaName, "GROUPS.RA");

    // DISPDIR is upper-cased, gets a trailing backslash, and sets DispDirGiven.
    host::ApplyConfigLine("DISPDIR c:\\bbs\\tags");
    EXPECT_TRUE(host::Config.DispDirGiven);
    EXPECT_EQ(host::Config.DispDir, "C:\\BBS\\TAGS\\");
}

TEST_F(Config, EmptyDispDirMeansTheCurrentDirectory) {
    // Unlike an empty FILES.RA, an empty DISPDIR still counts as given, with an empty path.
    host::ApplyConfigLine("DISPDIR");
    EXPECT_TRUE(host::Config.DispDirGiven);
    EXPECT_EQ(host::Config.DispDir, "");
}

// GROUP, ALL and AREA match in any case. NONE leaves the earlier choice in place.
TEST_F(Config, DefaultInput) {
    host::ApplyConfigLine("DEFAULTINPUT group");
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::Group);
    host::ApplyConfigLine("DEFAULTINPUT NONE");
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::Group);
    host::ApplyConfigLine("DEFAULTINPUT ALL");
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::All);
    host::ApplyConfigLine("DEFAULTINPUT AREA");
    EXPECT_EQ(host::Options.DefaultScope, host::Scope::CurrentArea);
}

TEST_F(Config, ColourOperations) {
    // The attribute keeps the foreground in bits 0–3, the background in bits 4–6 and blink in bit
    // 7. For example, 30 = 16 + 14, which gives 0x80 | 0x0E = 0x8E.
    host::SetColours(30, 0);  // blinking yellow
    EXPECT_EQ(door::CurrentAttribute(), 0x8E);
    host::SetColours(14, 12);  // background 12 mod 8 = red
    EXPECT_EQ(door::CurrentAttribute(), 0x4E);
    host::SetColours(15, 1);
    EXPECT_EQ(door::CurrentAttribute(), 0x1F);

    // 9 = 8 + 1, so blink 0x80 and background 0x10 are added to foreground 15, giving 0x9F.
    host::SetBackground(9);  // 8 to 15 blink
    EXPECT_EQ(door::CurrentAttribute(), 0x9F);
    // A background below 8 clears the blink bit again.
    host::SetBackground(2);
    EXPECT_EQ(door::CurrentAttribute(), 0x2F);

    // SetForeground replaces the low four bits and keeps the background, so 0x2F becomes 0x24.
    host::SetForeground(4);
    EXPECT_EQ(door::CurrentAttribute(), 0x24);
    host::SetForeground(20);  // spills into the background bits, kept to eight bits
    // (0x24 & 0xF0) | 20 = 0x20 | 0x14 = 0x34.
    EXPECT_EQ(door::CurrentAttribute(), 0x34);

    // What the screen writes next uses the attribute.
    host::SetColours(12, 0);
    // After the reset the first cell written is column 0, row 0.
    platform::screen::WriteChar('X');
    EXPECT_EQ(platform::screen::CellAt(0, 0).attr, 0x0C);
}

}  // namespace
