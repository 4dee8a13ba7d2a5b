/*
 * Exercises ShowDisplayFile end to end. The fixture writes a file under the temporary root, shows
 * it with a selector, and takes the caller's bytes from the recording line. The file's control
 * codes are led by 0x15 and insert caller data, wait, test for files, pick lines by selector, wait
 * for keys, stuff keys, jump and nest files. The tests also drive the More prompt and check that a
 * program image in front of the text is skipped. The expected outputs trace each code's effect
 * from what the caller receives, from the stuffed keys, and from the line's counters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "door/call.h"
#include "door/display_file.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "tests/unit/door/door_fixture.h"

namespace {

namespace screen = platform::screen;

class DisplayFile : public doortest::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        Remote(door::Emulation::Ansi);
        // The last attribute sent is matched to the current one, so expected strings start with
        // the file's text and no colour change.
        door::Terminal.LastSentAttribute = door::CurrentAttribute();
        door::Call.name = "Jane Caller";
        door::Call.secondName = "J. Caller";
        door::Call.city = "Oslo";
        door::Call.homePhone = "555-0101";
        door::Call.dataPhone = "555-0102";
        door::Call.password = "SECRET";
        door::Call.node = 3;
        door::Call.port = 2;
        door::Call.security = 100;
        door::Call.speed = 38400;
        // 36000 is 10:00:00, so the call ends at 10:19:00; this is why code 0x0E writes "19".
        door::State.CallEnd = 36000 + 1140;  // the test clock starts at 10:00:00
    }
    // Shows the text as a display file; returns what the caller received.
    std::string Show(const std::string& content, int16_t selector = 1) {
        // The file is written as SCREEN.BBS but asked for as screen.bbs, so these tests also rely
        // on the name being matched regardless of case.
        WriteFile("SCREEN.BBS", content);
        door::ShowDisplayFile("screen.bbs", selector);
        return TakeSent();
    }
};
using DisplayFileDeathTest = DisplayFile;

TEST_F(DisplayFile, LinesReachTheCallerAsCrCrLf) {
    // Each CR LF reaches the caller as CR CR LF, while the local screen simply gets two rows.
    EXPECT_EQ(Show("one\r\ntwo\r\n"), "one\r\r\ntwo\r\r\n");
    EXPECT_EQ(testsupport::ScreenText(), "one\ntwo");
}

TEST_F(DisplayFile, AnsiInTheFileReachesTheCallerUnchanged) {
    EXPECT_EQ(Show("\x1b[1;31mred"), "\x1b[1;31mred");
    // The local screen row holds the escape bytes as written, all ten of them up to "red".
    EXPECT_EQ(screen::RowText(0).substr(0, 10), "\x1b[1;31mred");
}

struct CodeCase {
    uint8_t code;
    const char* text;
};

class CallerData : public DisplayFile, public ::testing::WithParamInterface<CodeCase> {};

// The code is wrapped in angle brackets, so a code that writes nothing yields "<>" and any stray
// byte shows.
TEST_P(CallerData, CodeWritesItsText) {
    EXPECT_EQ(Show(std::string("<\x15") + static_cast<char>(GetParam().code) + ">"),
              std::string("<") + GetParam().text + ">");
}

// The date and time come from the fixture's test clock, 12 December 2026 at 10:00:00. Codes 0x2A
// and 0x00 write nothing.
INSTANTIATE_TEST_SUITE_P(Codes, CallerData,
                         ::testing::Values(CodeCase{0x01, "555-0101"}, CodeCase{0x04, "3"},
                                           CodeCase{0x05, "SECRET"}, CodeCase{0x06, "Oslo"},
                                           CodeCase{0x07, "Jane Caller"}, CodeCase{0x08, "2"},
                                           CodeCase{0x09, "100"}, CodeCase{0x0A, "38400"},
                                           CodeCase{0x0B, "555-0102"}, CodeCase{0x0D, "12/12/2026"},
                                           CodeCase{0x0E, "19"}, CodeCase{0x0F, "10:00:00"},
                                           CodeCase{0x25, "J. Caller"}, CodeCase{0x2A, ""},
                                           CodeCase{0x00, ""}));

TEST_F(DisplayFile, DateAndTimeHaveTwoDigitFields) {
    platform::clock::UseTestClock({2027, 3, 4, 5, 6, 7, 0});
    // Each single-digit field is padded to two digits, so 3 becomes "03" and 5 becomes "05".
    EXPECT_EQ(Show("\x15\x0D \x15\x0F"), "03/04/2027 05:06:07");
}

TEST_F(DisplayFile, WaitsMoveTheClock) {
    uint64_t before = platform::clock::MonotonicMs();
    // The three wait codes together move the test clock by exactly 1750 ms and send nothing.
    Show("\x15\x02\x15\x10\x15\x11");
    EXPECT_EQ(platform::clock::MonotonicMs() - before, 1750u);
}

TEST_F(DisplayFile, FileTestShowsTheRestOfTheLineOnlyWhenTheFileExists) {
    // Code 0x18 shows the rest of its line only if the named file exists; otherwise the line and
    // its end are dropped. A wildcard matches any existing file. Code 0x19 passes for the
    // directory and, per the last line, for a plain file too, while 0x18 fails for a directory.
    std::string file = "\x15\x18HERE.TXT shown\r\nnext\r\n";
    EXPECT_EQ(Show(file), "next\r\r\n");
    WriteFile("here.txt", "x");
    EXPECT_EQ(Show(file), "shown\r\r\nnext\r\r\n");
    EXPECT_EQ(Show("\x15\x18*.TXT any\r\n"), "any\r\r\n");
    MakeDir("SUBDIR");
    EXPECT_EQ(Show("\x15\x18SUBDIR file\r\n\x15\x19SUBDIR dir\r\n\x15\x19HERE.TXT too\r\n"),
              "dir\r\r\ntoo\r\r\n");
}

TEST_F(DisplayFile, ATestEndingAtALineEndHidesTheNextLine) {
    // When the parameter ends at the line end, it is the following line that is hidden.
    EXPECT_EQ(Show("\x15\x18NOFILE\r\nhidden\r\nshown\r\n"), "shown\r\r\n");
}

TEST_F(DisplayFile, SelectorPicksTheLinesAndCanBeChanged) {
    // The trace with selector 2 runs as follows: "two" is shown; 0x27 then sets the selector to 3,
    // so "still two" is hidden and "three" is shown. A non-number such as x shows on every
    // selector.
    std::string file =
        "\x15\x26"
        "2 two\r\n\x15\x27"
        "3 \x15\x26"
        "2 still two\r\n"
        "\x15\x26"
        "3 three\r\n\x15\x26x always\r\n";
    // A hidden line goes with its line end.
    EXPECT_EQ(Show(file, 2), "two\r\r\nthree\r\r\nalways\r\r\n");
    EXPECT_EQ(Show(file, 1), "three\r\r\nalways\r\r\n");
}

TEST_F(DisplayFile, KeyWaitTakesOnlyTheAllowedKeysInAnyCase) {
    // 0x12 sets the allowed keys Y and N, and 0x0C waits for one of them. Each 0x15 line shows
    // only when its key matches, and 0x16 writes the key as typed, here lowercase y.
    Type("ay");
    EXPECT_EQ(Show("\x15\x12YN \x15\x0C\x15\x15Y yes\r\n\x15\x15N no\r\n[\x15\x16]"),
              "yes\r\r\n[y]");
    EXPECT_TRUE(doortest::Line.input.empty()) << "the a was read and passed over";
}

TEST_F(DisplayFile, AnyKeyEndsTheWaitWhenSwitchedOn) {
    Type("q");
    // With 0x13 any key ends the wait. Adding 0x14 after it makes the q be passed over again and
    // the Y taken.
    EXPECT_EQ(Show("\x15\x12Y \x15\x13\x15\x0C[\x15\x16]"), "[q]");
    Type("qY");
    EXPECT_EQ(Show("\x15\x12Y \x15\x13\x15\x14\x15\x0C[\x15\x16]"), "[Y]");
}

TEST_F(DisplayFile, StuffedKeysComeBeforeAnyRealKey) {
    Type("real");
    // The parameter's "|" becomes a CR, and the stuffed keys are read before the typed "real".
    Show(
        "\x15\x29"
        "ABC| ");
    EXPECT_EQ(door::GetKey(), 'A');
    EXPECT_EQ(door::GetKey(), 'B');
    EXPECT_EQ(door::GetKey(), 'C');
    EXPECT_EQ(door::GetKey(), '\r');
    EXPECT_EQ(door::GetKey(), 'r');
}

TEST_F(DisplayFile, ASpaceRightAfterTheCodeBelongsToTheParameter) {
    // The space straight after the code starts the parameter, so the parameter is " a" and the
    // next space ends it.
    EXPECT_EQ(Show("\x15\x29 a rest"), "rest");
    EXPECT_EQ(door::Keys.StuffedKeys, " a");
}

TEST_F(DisplayFile, RandomKeyIsOneOfTheParameter) {
    // The stuffed key is one character of the parameter, so a parameter of QQQ can only give Q.
    Show("\x15\x28QQQ ");
    EXPECT_EQ(door::Keys.StuffedKeys, "Q");
    door::Keys.StuffedKeys.clear();
    Show(
        "\x15\x28"
        "AB ");
    ASSERT_EQ(door::Keys.StuffedKeys.size(), 1u);
    EXPECT_NE(std::string("AB").find(door::Keys.StuffedKeys), std::string::npos);
}

TEST_F(DisplayFile, InputTextIsComparedIgnoringCase) {
    Type("Hello\r");
    // 0x1E reads a line and echoes it with CR LF. Each 0x1F then shows the rest of its line only
    // if the parameter equals that input regardless of case.
    EXPECT_EQ(Show("\x15\x1E\x15\x1Fhello match\r\n\x15\x1F"
                   "bye no\r\n"),
              "Hello\r\nmatch\r\r\n");
}

TEST_F(DisplayFile, InputWaitingAndFlush) {
    Type("k");
    // 0x1B only looks at the input, so the k stays for the second show. There 0x1C purges it once,
    // and the following 0x1B finds nothing.
    EXPECT_EQ(Show("\x15\x1Bwaiting\r\n"), "waiting\r\r\n");
    EXPECT_EQ(Show("\x15\x1C\x15\x1Bstill\r\n"), "");
    EXPECT_EQ(doortest::Line.purges, 1);
}

TEST_F(DisplayFile, DeleteIgnoresAMissingFile) {
    WriteFile("GONE.TXT", "x");
    // A missing file is deleted silently, so only "done" reaches the caller.
    EXPECT_EQ(Show("\x15\x1AGONE.TXT \x15\x1ANEVER.TXT done"), "done");
    EXPECT_FALSE(Exists("GONE.TXT"));
}

TEST_F(DisplayFile, RunsAProgramWithUnderscoresAsSpaces) {
    // The script writes each argument in brackets, so "[one][two]" proves that each underscore
    // became an argument separator.
    WriteFile("RUN.SH", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > ran.txt\n");
    chmod((Root() + "/RUN.SH").c_str(), 0755);
    screen::Window(1, 1, 80, 20);
    door::CurrentAttribute() = 0x1E;
    // The colour change for attribute 0x1E, yellow on blue, precedes the first text because SetUp
    // matched the last sent attribute to the old one.
    EXPECT_EQ(Show("a\x15\x1Drun.sh_one_two b"), "\x1b[1;33;44mab");
    EXPECT_EQ(ReadFile("ran.txt"), "[one][two]");
    // WindowMax's high byte is the zero-based bottom row, so 19 is the 20-row window set above.
    EXPECT_EQ(screen::WindowMax() >> 8, 19) << "the local screen is given back";
    EXPECT_EQ(door::CurrentAttribute(), 0x1E);
    EXPECT_EQ(testsupport::ScreenText(), "ab");
}

TEST_F(DisplayFile, JumpsGoToThePositionGiven) {
    // "A" at 0, the jump's code and parameter "9 " at 1 to 4, skipped text, "B" at 9.
    EXPECT_EQ(Show("A\x15\x17"
                   "9 XXXXB"),
              "AB");
}

TEST_F(DisplayFile, MarkAndReturnMakeASubroutine) {
    // 0 "1", 1-4 jump to 8 marking 5; 5 "2"; 6 stop; 8 "X"; 9 return to the mark.
    EXPECT_EQ(Show("1\x15\x22"
                   "8 2\x15\x03X\x15\x20"),
              "1X2");
}

TEST_F(DisplayFile, AJumpPastTheEndOrBeforeTheStartEndsTheDisplay) {
    // 99999 lies past the end and -5 lies before the start; in both cases the display ends after
    // the "A".
    EXPECT_EQ(Show("A\x15\x17"
                   "99999 B"),
              "A");
    EXPECT_EQ(Show("A\x15\x17-5 B"), "A");
}

TEST_F(DisplayFileDeathTest, ALoopOfJumpsEndsWithTheCallersTime) {
    // The caller's end is one second past, so only the time check inside the endless jump loop can
    // end the child.
    door::State.CallEnd = door::SecondsOfDay() - 1;
    // A parameter that is no number jumps to 0: back to the start, for ever.
    EXPECT_EXIT(
        {
            ReportAtEnd();
            Show("\x15\x17junk ");
        },
        ::testing::ExitedWithCode(0), "Your time has expired here!");
}

TEST_F(DisplayFile, AFileThatShowsItselfStopsAtTheNestingLimit) {
    // The file includes itself: an x is written on each way in and a y on each way out, up to the
    // nesting limit, and the depth is back to 0 afterwards.
    std::string sent = Show("x\x15\x21SCREEN.BBS y");
    EXPECT_EQ(sent, std::string(door::kMaxDisplayNesting, 'x') +
                        std::string(door::kMaxDisplayNesting, 'y'));
    EXPECT_EQ(door::Display.depth, 0);
}

TEST_F(DisplayFile, NestedFileIsShownWithSelector1) {
    WriteFile("INNER.BBS",
              "\x15\x26"
              "1 inner");
    // The outer selector 5 does not reach the inner file, so its line for selector 1 is shown.
    EXPECT_EQ(Show("<\x15\x21INNER.BBS >", 5), "<inner>");
}

TEST_F(DisplayFile, MissingFileIsReportedInLightRed) {
    door::ShowDisplayFile("NOFILE.BBS", 1);
    // Once light red has been sent, it is the last attribute sent, so the later messages carry no
    // colour change.
    EXPECT_EQ(TakeSent(), "\x1b[1;31mAn door display file (NOFILE.BBS) not found!\r\n");
    MakeDir("ADIR");
    door::ShowDisplayFile("ADIR", 1);
    EXPECT_NE(TakeSent().find("(ADIR) not found!"), std::string::npos);
    // Where the file was looked for is not the caller's business.
    door::ShowDisplayFile(Root() + "/screens/HELP.BBS", 1);
    // Directories are stripped from both slash and backslash paths; only the file name is
    // reported.
    EXPECT_EQ(TakeSent(), "An door display file (HELP.BBS) not found!\r\n");
    door::ShowDisplayFile("C:\\DOORS\\HELP.BBS", 1);
    EXPECT_EQ(TakeSent(), "An door display file (HELP.BBS) not found!\r\n");
}

TEST_F(DisplayFile, CutFilesEndQuietly) {
    // Files cut off at a lone code lead, or inside a code's parameter, end without output. The
    // AVATAR sequence here lacks its second byte after the 5.
    EXPECT_EQ(Show(""), "");
    EXPECT_EQ(Show("Hello\x15"), "Hello");
    EXPECT_EQ(Show("Hi\x15\x18NAME"), "Hi");
    // A sequence cut by the end of the file does not swallow what comes next.
    EXPECT_EQ(Show("Hi\x16\x08\x05"), "Hi");
    door::WriteText("next");
    EXPECT_EQ(TakeSent(), "next");
}

TEST_F(DisplayFile, CodeLeadInsideAnAvatarSequenceIsData) {
    // 0x15 here is the AVATAR attribute byte, not a code lead: foreground 5 (magenta) on
    // background 1 (blue) gives 35;44.
    EXPECT_EQ(Show("\x16\x01\x15"
                   "A"),
              "\x1b[35;44mA");
    EXPECT_EQ(door::CurrentAttribute(), 0x15);
}

TEST_F(DisplayFile, ALongParameterKeepsItsPlaceInTheFile) {
    // 300 characters: the parameter keeps 255 of them, the jump target counts them all.
    std::string file = "\x15\x29" + std::string(300, 'k') +
                       " \x15\x17"
                       "310 XB";
    EXPECT_EQ(Show(file), "B");
    EXPECT_EQ(door::Keys.StuffedKeys, std::string(255, 'k'));
}

// ---------------------------------------------------------------- the More prompt

std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

const std::string kPrompt = "\x1b[0mMore [Y,n,=]? ";

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search restarts one past each match, so overlapping occurrences are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(DisplayFile, NoPromptUnlessTheFileAsksForIt) {
    // Without code 0x23 no More prompt appears, even after 30 lines.
    std::string sent = Show(Lines(30));
    EXPECT_EQ(Count(sent, "More"), 0u);
}

TEST_F(DisplayFile, PromptAfterThe22ndLineAndEvery24After) {
    // Yellow, 0x0E, is why the answer "Yes" goes out as 1;33.
    door::CurrentAttribute() = 0x0E;
    door::Terminal.LastSentAttribute = 0x0E;
    Type("yY");
    std::string sent = Show("\x15\x23" + Lines(50));
    ASSERT_EQ(Count(sent, "More [Y,n,=]? "), 2u);
    size_t first = sent.find("More");
    EXPECT_NE(sent.rfind("line 22\r\r\n", first), std::string::npos);
    // The prompt in light grey, the answer in the file's colour, then the prompt's line
    // blanked and the next line written over it.
    EXPECT_EQ(sent.substr(first - 4, 4 + 14 + 7 + 3 + 1 + 17 + 1 + 7),
              "\x1b[0mMore [Y,n,=]? \x1b[1;33mYes\r" + std::string(17, ' ') + "\rline 23");
    EXPECT_NE(sent.rfind("line 46\r\r\n", sent.rfind("More")), std::string::npos);
}

TEST_F(DisplayFile, AnswerNoEndsTheDisplay) {
    Type("n");
    std::string sent = Show("\x15\x23" + Lines(30));
    EXPECT_EQ(sent.find("line 23"), std::string::npos);
    // For "No" the blanks number 14 + 2 = 16.
    EXPECT_NE(sent.find("No\r                \r"), std::string::npos);
}

TEST_F(DisplayFile, AnswerEqualsShowsTheRestAndLaterFilesWithoutPausing) {
    Type("=");
    std::string sent = Show("\x15\x23" + Lines(60));
    EXPECT_EQ(Count(sent, "More"), 1u);
    // For "=" the blanks number 14 + 1 = 15, and prompting is then switched off for good.
    EXPECT_NE(sent.find("=\r               \r"), std::string::npos);
    EXPECT_NE(sent.find("line 60"), std::string::npos);
    EXPECT_FALSE(door::Display.MorePrompting);
    EXPECT_EQ(Count(Show(Lines(30)), "More"), 0u);
}

TEST_F(DisplayFile, HiddenLinesAreNotCounted) {
    Type("y");
    std::string file = "\x15\x23";
    for (int i = 0; i < 10; ++i)
        file +=
            "\x15\x26"
            "9 hidden\r\n";
    file += Lines(30);
    std::string sent = Show(file);
    EXPECT_NE(sent.rfind("line 22\r\r\n", sent.find("More")), std::string::npos);
}

// ---------------------------------------------------------------- programs with text

std::string ProgramHeader(uint16_t lastPage, uint16_t pages) {
    // After the "MZ" signature come the byte count of the last page and then the page count, each
    // as a little-endian 16-bit value.
    std::string header = "MZ";
    header += static_cast<char>(lastPage & 0xFF);
    header += static_cast<char>(lastPage >> 8);
    header += static_cast<char>(pages & 0xFF);
    header += static_cast<char>(pages >> 8);
    return header;
}

TEST_F(DisplayFile, TextAppendedToAProgramIsShownWithoutTheProgram) {
    // Two pages, the last holding 88 bytes: an image of 600 bytes.
    std::string image = ProgramHeader(88, 2) + std::string(594, '\x01');
    EXPECT_EQ(Show(image + "TEXT\x15\x17"
                           "9 XB"),
              "TEXTB")
        << "jumps count from the start of the text";
}

TEST_F(DisplayFile, AProgramOfFullPagesEndsAtItsLastPage) {
    // A last-page count of 0 means the last page is full: 2 × 512 = 1024 = 6 + 1018.
    std::string image = ProgramHeader(0, 2) + std::string(1018, '\x01');
    EXPECT_EQ(Show(image + "TEXT"), "TEXT");
}

TEST_F(DisplayFile, OnlyAProgramHeaderMovesTheStart) {
    // The same numbers without the program's signature: plain text from its start.
    std::string header = ProgramHeader(88, 2);
    // Without the "MZ" signature the same numbers are just text, shown from byte 0.
    header[0] = 'A';
    header[1] = 'B';
    std::string text = header + std::string(594, 'x') + "TEXT";
    EXPECT_EQ(Show(text).substr(0, 2), "AB");
    // An image as long as the file, or longer, leaves the text at the start.
    EXPECT_EQ(Show(ProgramHeader(88, 2) + "short").substr(0, 2), "MZ");
}

}  // namespace
