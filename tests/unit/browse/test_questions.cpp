/*
 * Tests for the browse questions. Plain helpers work out a default days back, parse a days answer,
 * turn days into a DOS date cut-off and shape a file name pattern. Fixture tests queue keys on the
 * caller's line, then call the question routines and check the Search fields and host::Options
 * they set, the rows drawn and the bells sent. The death tests show that Escape at a question
 * exits with code 0 and writes no EXITINFO.BBS.
 */
#include <gtest/gtest.h>

#include "browse/questions.h"
#include "browse/search_rules.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::Line;
using Scope = host::Scope;

// Last calls are month-day-year with two-digit years, and the count runs across year ends. From 30
// December 2025 to 3 January 2026 is 4 days. A last call today or later, an empty one or an
// impossible date gives 0.
TEST(DefaultDaysBack, DaysSinceTheLastCallAlsoAcrossYears) {
    struct Case {
        browse::Day today;
        const char* lastCall;
        int days;
    } cases[] = {
        {{2026, 12, 12}, "12-05-26", 7}, {{2026, 3, 1}, "02-28-26", 1},
        {{2026, 1, 3}, "12-30-25", 4},    // the day-of-year difference would be -361
        {{2025, 3, 1}, "02-28-24", 367},  // over a leap day
        {{2026, 12, 12}, "12-12-26", 0}, {{2026, 12, 12}, "12-20-26", 0},  // ahead
        {{2026, 12, 12}, "", 0},         {{2026, 12, 12}, "13-40-26", 0},
        {{1999, 1, 2}, "12-31-98", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browse::DefaultDaysBack(c.today, c.lastCall), c.days) << c.lastCall;
}

// A leading blank is accepted and answers run from 0 to 65535. A minus sign, 65536, words or a
// letter O in place of a zero give no value.
TEST(DaysAnswer, WholeNumbersFromZeroUp) {
    EXPECT_EQ(browse::DaysAnswer("10"), 10);
    EXPECT_EQ(browse::DaysAnswer("0"), 0);
    EXPECT_EQ(browse::DaysAnswer(" 7"), 7);
    EXPECT_EQ(browse::DaysAnswer("65535"), 65535);
    EXPECT_FALSE(browse::DaysAnswer("-1"));
    EXPECT_FALSE(browse::DaysAnswer("65536"));
    EXPECT_FALSE(browse::DaysAnswer("ten"));
    EXPECT_FALSE(browse::DaysAnswer("1O"));
}

// Worked example: 5 March 1997 less 10 days passes 28 February (1997 has no leap day) and lands on
// 23 February, at midnight.
TEST(NewFilesCutOff, DaysBackAtMidnight) {
    EXPECT_EQ(browse::NewFilesCutOff({1997, 3, 5}, 10),
              browse::PackDosDateTime(1997, 2, 23, 0, 0, 0));
    EXPECT_EQ(browse::NewFilesCutOff({2026, 12, 12}, 0),
              browse::PackDosDateTime(2026, 12, 12, 0, 0, 0));
    // Before the first day a DOS date holds: every file is new.
    EXPECT_EQ(browse::NewFilesCutOff({2026, 12, 12}, 65535),
              browse::PackDosDateTime(1980, 1, 1, 0, 0, 0));
}

// Patterns are upper-cased. A name without a dot gets ".*", after being cut to ten characters if
// longer. A name that already has a dot keeps it and its extension.
TEST(NamePatternFrom, DotAddedAndCut) {
    EXPECT_EQ(browse::NamePatternFrom("zip"), "ZIP.*");
    EXPECT_EQ(browse::NamePatternFrom("*.zip"), "*.ZIP");
    EXPECT_EQ(browse::NamePatternFrom("ABCDEFGHIJKL"), "ABCDEFGHIJ.*");
    EXPECT_EQ(browse::NamePatternFrom("ABCDEFGH.ZIP"), "ABCDEFGH.ZIP");
}

class Questions : public browsetest::BrowseTest {
  protected:
    // The three screen texts the questions show come from this file, and the tests look for those
    // texts in what was sent.
    void SetUp() override {
        BrowseTest::SetUp();
        WriteFile("ZOVUVARA.BBS",
                  "\x15&1 New files screen\r\n\x15&2 File name screen\r\n"
                  "\x15&3 Keyword screen\r\n");
    }
};

// "x" and "-3" are each refused and the question comes back, as the two snapshots show. The last
// Enter takes the default of 7, so the cut-off is 12 December less 7 days, which is 5 December.
// With NoScopeQuestion set, the scope falls back to all areas.
TEST_F(Questions, DaysBackAskedAgainUntilAWholeNumberFromZeroUp) {
    SearchKind('N');
    host::Options.NoScopeQuestion = true;
    std::vector<std::string> screens;
    Type("x");
    Type("\r");
    Snap(screens);
    Type("-");
    Type("3");
    Type("\r");
    Snap(screens);
    Type("\r");  // the default answer again: 7 days since the last call on 5 December
    browse::AskDaysBack();
    EXPECT_EQ(browse::Search.DaysBack, 7);
    EXPECT_EQ(browse::Search.NewFilesDate, browse::PackDosDateTime(2026, 12, 5, 0, 0, 0));
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_NE(screens[0].find("New files screen"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("\n\nSearch for how many days back: 7"), std::string::npos)
        << screens[0];
    EXPECT_NE(screens[1].find("Search for how many days back: 7\n"), std::string::npos)
        << screens[1];
    EXPECT_FALSE(browse::Search.CurrentAreaOnly);
    EXPECT_FALSE(host::Options.LimitToGroup);
}

// A preset scope answers the scope question without asking. The echo on row 3 shows the letters as
// typed, so "dISK" keeps the lower-case d from Escape-d, while the stored keyword is upper-cased.
TEST_F(Questions, FileNameAndKeywordAnswers) {
    SearchKind('S');
    host::Options.PresetScope = Scope::Group;
    Type("g");
    Type("a");
    Type("m");
    Type("e");
    Type("?");
    Type("\r");
    browse::AskSearchQuestion();
    EXPECT_EQ(browse::Search.NamePattern, "GAME?.*");
    EXPECT_EQ(Row(3).substr(0, 43), "Search for file name (Wild cards allowed): ");
    EXPECT_EQ(Row(3).substr(43), "GAME?");
    EXPECT_TRUE(host::Options.LimitToGroup);

    SearchKind('K');
    host::Options.PresetScope = Scope::CurrentArea;
    Type(
        "\x1b"
        "d");  // Escape and a letter gives the letter as typed
    Type("i");
    Type("s");
    Type("k");
    Type("\r");
    browse::AskSearchQuestion();
    EXPECT_EQ(browse::Search.Keyword, "DISK");
    EXPECT_EQ(Row(3).substr(49), "dISK");
    EXPECT_TRUE(browse::Search.CurrentAreaOnly);
    EXPECT_FALSE(host::Options.LimitToGroup);
}

// In each case a bad key rings one bell and the next key answers. Enter counts as an answer only
// when a default scope is set. When the group option is given, "all areas" is neither offered nor
// accepted.
TEST_F(Questions, ScopeQuestionKeys) {
    struct Case {
        std::string keys;
        bool groupOption;
        Scope defaultScope;
        bool current, group;
        size_t bells;
    } cases[] = {
        {"c", false, Scope::None, true, false, 0},
        {"G", false, Scope::None, false, true, 0},
        {"xA", false, Scope::None, false, false, 1},
        {"\rA", false, Scope::None, false, false, 1},  // Enter without a default
        {"\r", false, Scope::CurrentArea, true, false, 0},
        {"\r", false, Scope::All, false, false, 0},
        {"AG", true, Scope::None, false, true, 1},  // no "all areas" with -FG
    };
    for (const Case& c : cases) {
        Line.sent.clear();
        door::ClearScreen();
        host::Options.GroupOptionGiven = c.groupOption;
        host::Options.DefaultScope = c.defaultScope;
        for (char k : c.keys) Type(std::string(1, k));
        browse::AskScope(11);
        EXPECT_EQ(browse::Search.CurrentAreaOnly, c.current) << c.keys;
        EXPECT_EQ(host::Options.LimitToGroup, c.group) << c.keys;
        size_t bells = 0;
        for (char ch : Line.sent) bells += ch == '\a';
        EXPECT_EQ(bells, c.bells) << c.keys;
        std::string row = Row(11);
        EXPECT_EQ(row.find("Search in: [C] Current area  [G] current Group"), 0u) << row;
        EXPECT_EQ(row.find("[A] All file areas?") != std::string::npos, !c.groupOption) << row;
    }
    // The letters in the prompt's highlight colour.
    const host::Colour& prompt = host::Config.Prompt;
    // Column 13 is the C inside "[C]", after the eleven columns of "Search in: " and the bracket
    // at column 12.
    EXPECT_EQ(AttrAt(13, 11), browsetest::Attr(prompt.hi, prompt.bg));
    EXPECT_EQ(AttrAt(12, 11), browsetest::Attr(prompt.fg, prompt.bg));
}

// NoScopeQuestion overrides both the preset scope and the group limit, and nothing is drawn on the
// question's row.
TEST_F(Questions, NoScopeQuestionSearchesEverything) {
    host::Options.NoScopeQuestion = true;
    host::Options.PresetScope = Scope::CurrentArea;
    host::Options.LimitToGroup = true;
    browse::AskScope(11);
    EXPECT_FALSE(browse::Search.CurrentAreaOnly);
    EXPECT_FALSE(host::Options.LimitToGroup);
    EXPECT_EQ(Row(11), "");
}

using QuestionsDeathTest = Questions;

// The exit text is the keyword screen, so Escape ends the call from within the question, and no
// EXITINFO.BBS is written back.
TEST_F(QuestionsDeathTest, EscapeAtAQuestionEndsWithoutHandingBack) {
    SearchKind('K');
    Type("\x1b");
    EXPECT_EXIT(
        {
            Line.endExpected = true;
            browse::AskSearchQuestion();
        },
        ::testing::ExitedWithCode(0), "Keyword screen");
    EXPECT_FALSE(Exists("EXITINFO.BBS"));
}

TEST_F(QuestionsDeathTest, EscapeAtTheScopeQuestionEndsWithoutHandingBack) {
    Type("\x1b");
    EXPECT_EXIT(
        {
            Line.endExpected = true;
            browse::AskScope(11);
        },
        ::testing::ExitedWithCode(0), "Search in:");
    EXPECT_FALSE(Exists("EXITINFO.BBS"));
}

}  // namespace
