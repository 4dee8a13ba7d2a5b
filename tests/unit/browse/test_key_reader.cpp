#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "browse/key_reader.h"
#include "browse/status_line.h"
#include "door/call.h"
#include "door/keys.h"
#include "door/terminal.h"
#include "host/config.h"
#include "host/host_records.h"
#include "host/start_options.h"
#include "host/tag_list.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::Line;

class KeyReader : public browsetest::BrowseTest {
  protected:
    browse::KeyCode KeyFor(const std::string& typed) {
        Type(typed);
        browse::WaitForKey(false);
        return browse::KeyReader.LastKey;
    }
    browse::KeyCode KeyForLocal(uint8_t scan) {
        Local(scan);
        browse::WaitForKey(false);
        return browse::KeyReader.LastKey;
    }
};

TEST_F(KeyReader, CallerKeysAndSequences) {
    struct Case {
        std::string typed;
        browse::KeyCode key;
    } cases[] = {
        {"\x1b[A", '8'},
        {"\x1b[B", '2'},
        {"\x1b[H", '7'},
        {"\x1b[K", '1'},
        {"\x1b[C", browse::kKeyNothing},
        {"\x1b"
         "a",
         'a'},  // Escape and a letter: the letter as received
        {"\x1b", 27},
        {"q", 'Q'},
        {"\r", 13},
        {" ", 32},
        {"\x08", 8},
        {"8", '8'},
        {"\x16\x03", 22},  // AVATAR codes only for AVATAR callers
        {"\xe4", 0xe4},
        {"{", '{'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFor(c.typed), c.key) << browsetest::Line.sent << " for " << c.typed;
        Line.input.clear();
    }
}

// The same bytes from the caller's line and from the sysop's console terminal. Only the
// console can give a key of the sysop's (the scan codes above the characters); whatever
// the caller sends is a character or a key that means nothing.
TEST_F(KeyReader, KeysBySourceAndBytes) {
    using browse::ExtendedKey;
    using browse::kKeyNothing;
    // The door kit's own sysop keys would act inside GetKey; here their scan codes go on.
    door::Keys.KickOutKey = door::Keys.HangUpKey = door::Keys.ShellKey = door::Keys.SnoopKey = 1;
    // No key at all: the key read is the next one, a Z.
    constexpr browse::KeyCode kNone = 0xFFFF;
    const std::string nul(1, '\0');
    struct Case {
        std::string bytes;
        browse::KeyCode fromLine;
        browse::KeyCode fromConsole;
    } cases[] = {
        {"h", 'H', 'H'},
        {".", '.', '.'},
        {"\x1b", 27, 27},
        {"\x1b\x1b", 27, 27},
        {"\x1b[A", '8', '8'},
        {"\x1b[B", '2', '2'},
        {"\x1b[H", '7', '7'},
        {"\x1b[K", '1', kNone},
        {"\x1b[C", kKeyNothing, kKeyNothing},
        {"\x1b[D", kKeyNothing, kKeyNothing},
        // Today's forms of the cursor and page keys.
        {"\x1b[1~", '7', '7'},
        {"\x1bOH", '7', '7'},
        {"\x1b[F", '1', '1'},
        {"\x1b[4~", '1', '1'},
        {"\x1bOF", '1', '1'},
        {"\x1bOA", '8', '8'},
        {"\x1bOB", '2', '2'},
        {"\x1b[5~", '8', '8'},
        {"\x1b[6~", '2', '2'},
        {"\x1b[1;5A", '8', '8'},
        {"\x1b[2~", 22, kKeyNothing},  // Insert, as line input knows it
        {"\x1b[3~", 127, kKeyNothing},
        {"\x1b[12;40R", kKeyNothing, kNone},  // a cursor position report
        {"\x1bOP", kKeyNothing, kNone},       // F1: the status line on the console
        // Alt and a letter: the sysop's keys on the console, the letter from the caller.
        {"\x1b"
         "c",
         'c', browse::kKeyAltC},
        {"\x1bx", 'x', ExtendedKey(0x2D)},
        {"\x1bh", 'h', ExtendedKey(0x23)},
        {"\x1bj", 'j', ExtendedKey(0x24)},
        {"\x1bs", 's', ExtendedKey(0x1F)},
        {"\x1b[1;3P", kKeyNothing, browse::kKeyAltF1},
        {"\x1b[21;3~", kKeyNothing, browse::kKeyAltF10},
        // NUL and a sysop key's scan code: the NUL is nothing, the code a character.
        {nul + "\x3b", ';', kKeyNothing},
        {nul + "\x2e", '.', kKeyNothing},
        {nul + "\x2d", '-', kKeyNothing},
        {nul + "\x23", '#', kKeyNothing},
        {nul + "\x24", '$', kKeyNothing},
        {nul + "\x1f", 31, kKeyNothing},
        {nul + "\x68", 'H', kKeyNothing},
        {nul + "\x6c", 'L', kKeyNothing},
        {nul + "\x71", 'Q', kKeyNothing},
        {nul, kNone, kKeyNothing},
        {"\x1b" + nul + "\x68", 'h', 27},
        {"\x1b" + nul + "\x1f", 31, 27},
        {"\x1b" + nul + nul, 27, 27},
        {"\x1b[" + nul + "A", '8', kKeyNothing},
        {"\x16" + nul, 22, 22},
        {"\r" + nul, 13, 13},
        {"\r\n", 13, 13},
    };
    auto reset = [] {
        Line.input.clear();
        Line.later.clear();
        door::Keys.callerLine = door::CallerLine{};
        while (platform::keyboard::KeyPressed()) platform::keyboard::ReadKey();
    };
    for (const Case& c : cases) {
        std::string shown;
        for (char b : c.bytes) {
            if (b >= 0x20 && b < 0x7F) {
                shown += b;
            } else {
                shown += '<';
                shown += std::to_string(int(b));
                shown += '>';
            }
        }
        for (uint32_t gap : {0u, 10u}) {
            TypeSpread(c.bytes, gap);
            if (c.fromLine == kNone) TypeSpread("z", 0);
            browse::WaitForKey(false);
            EXPECT_EQ(browse::KeyReader.LastKey, c.fromLine == kNone ? 'Z' : c.fromLine)
                << "from the line, " << gap << " ms apart: " << shown;
            reset();
        }
        TypeOnConsole(c.bytes);
        if (c.fromConsole == kNone) TypeOnConsole("z");
        browse::WaitForKey(false);
        EXPECT_EQ(browse::KeyReader.LastKey, c.fromConsole == kNone ? 'Z' : c.fromConsole)
            << "from the console: " << shown;
        reset();
    }
}

// An ESC whose rest comes later than a terminal sends it is Escape, and what follows is
// keys of its own.
TEST_F(KeyReader, EscapeAloneWhenTheRestComesTooLate) {
    TypeSpread("\x1b[A", 400);
    browse::WaitForKey(false, true);
    EXPECT_EQ(browse::KeyReader.LastKey, browse::kKeyEscape);
    browse::WaitForKey(false, true);
    EXPECT_EQ(browse::KeyReader.LastKey, '[');
    browse::WaitForKey(false, true);
    EXPECT_EQ(browse::KeyReader.LastKey, 'A');
}

// A key typed while the caller's sequence is read stays a key of its own, and a sysop's
// key never joins the caller's ESC.
TEST_F(KeyReader, CallerAndConsoleKeysStayApart) {
    door::Keys.KickOutKey = door::Keys.HangUpKey = door::Keys.ShellKey = door::Keys.SnoopKey = 1;
    Then([] {
        Line.input.push_back(0x1B);
        platform::console::FeedInput(reinterpret_cast<const uint8_t*>("x"), 1);
    });
    browse::WaitForKey(false, true);
    EXPECT_EQ(browse::KeyReader.LastKey, 'X') << "the console's key is served first";
    browse::WaitForKey(false, true);
    EXPECT_EQ(browse::KeyReader.LastKey, browse::kKeyEscape);
}

TEST_F(KeyReader, AvatarCursorKeysForAnAvatarCaller) {
    host::HostUser.Attribute2 = 0x02;
    struct Case {
        std::string typed;
        browse::KeyCode key;
    } cases[] = {{std::string("\x16\x03", 2), '8'},
                 {std::string("\x16\x04", 2), '2'},
                 {std::string("\x16\x00", 2), '7'},
                 {std::string("\x16\x07", 2), '1'},
                 {std::string("\x16\x05", 2), browse::kKeyNothing}};
    for (const Case& c : cases) EXPECT_EQ(KeyFor(c.typed), c.key);
}

TEST_F(KeyReader, LocalExtendedKeys) {
    // 31, 35, 36 and 45 are the door kit's sysop keys unless the sysop keys are others.
    door::Keys.KickOutKey = door::Keys.HangUpKey = door::Keys.ShellKey = door::Keys.SnoopKey = 1;
    using browse::ExtendedKey;
    using browse::kKeyNothing;
    struct Case {
        uint8_t scan;
        browse::KeyCode key;
    } cases[] = {{72, '8'},
                 {80, '2'},
                 {71, '7'},
                 {79, '1'},
                 {73, '8'},  // Page Up and Page Down page as the cursor keys do
                 {81, '2'},
                 {46, ExtendedKey(46)},
                 {45, ExtendedKey(45)},
                 {104, ExtendedKey(104)},
                 {113, ExtendedKey(113)},
                 {31, ExtendedKey(31)},
                 {35, ExtendedKey(35)},
                 {36, ExtendedKey(36)},
                 {114, kKeyNothing},
                 {60, kKeyNothing}};
    for (const Case& c : cases) EXPECT_EQ(KeyForLocal(c.scan), c.key) << int(c.scan);
}

TEST_F(KeyReader, F1SwitchesTheStatusLineAndIsNoKey) {
    Local(59);
    Type("x");
    browse::WaitForKey(false);
    EXPECT_EQ(browse::KeyReader.LastKey, 'X');
    EXPECT_TRUE(host::Options.StatusLineOff);

    Local(59);
    Type("y");
    browse::WaitForKey(false);
    EXPECT_FALSE(host::Options.StatusLineOff);
    // Drawn in full again when it comes back.
    EXPECT_NE(Row(25).find("Ada Lindqvist"), std::string::npos) << Row(25);
}

TEST_F(KeyReader, InputTypedBeforeTheWaitIsDiscarded) {
    Line.input.push_back('a');
    Type("b");
    browse::WaitForKey(false);
    EXPECT_EQ(browse::KeyReader.LastKey, 'B');
}

TEST_F(KeyReader, KeyMovesTheIdleStart) {
    platform::clock::AdvanceTestClock(50'000);
    Type("x");
    browse::WaitForKey(false);
    EXPECT_EQ(host::Options.LastKeyTime, door::SecondsOfDay());
}

// The sysop's shell holds the key read for minutes; the caller is not idle meanwhile and
// is not cut at the next wait.
TEST_F(KeyReader, ShellTimeIsNotIdleTime) {
    WriteFile("SHELL.SH", "#!/bin/sh\nexit 0\n");
    chmod((Root() + "/SHELL.SH").c_str(), 0755);
    SetEnv("COMSPEC", "SHELL.SH");
    Local(0x24);  // Alt-J
    Then([] { platform::clock::AdvanceTestClock(5 * 60 * 1000); });
    Type("x");
    browse::WaitForKey(false);
    EXPECT_EQ(browse::KeyReader.LastKey, 'X');
    EXPECT_EQ(host::Options.LastKeyTime, door::SecondsOfDay());
    Type("y");
    browse::WaitForKey(false);
    EXPECT_EQ(browse::KeyReader.LastKey, 'Y');
}

using KeyReaderDeathTest = KeyReader;

TEST_F(KeyReaderDeathTest, IdleCallerIsWarnedThreeTimesThenHandedBack) {
    EXPECT_EXIT(
        {
            Line.endExpected = true;
            // The tag list written back shows that the hand-back ran.
            host::Tags.Entries.push_back(host::TaggedFile{});
            browse::WaitForKey(true);
        },
        ::testing::ExitedWithCode(0), "cut for inactivity");
    EXPECT_TRUE(Exists("TAGLIST.RA"));
    EXPECT_TRUE(Exists("EXITINFO.BBS"));
}

TEST_F(KeyReader, WarningsComeAtNinetyHundredAndHundredTenSeconds) {
    // Keys at 89, 99 and 109 seconds of idle time see how many warnings were sent.
    std::vector<size_t> warnings;
    auto count = [] {
        size_t n = 0, at = 0;
        const std::string text = "You are about to be cut for inactivity!\a\a";
        while ((at = Line.sent.find(text, at)) != std::string::npos) {
            ++n;
            at += text.size();
        }
        return n;
    };
    int32_t start = host::Options.LastKeyTime;
    for (int32_t second : {89, 91, 101, 111}) {
        WaitUntil([start, second] { return door::SecondsOfDay() - start >= second; });
        Then([&] { warnings.push_back(count()); });
    }
    Type("x");
    browse::WaitForKey(false);
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings, (std::vector<size_t>{0, 1, 2, 3}));
    // Each warning on the caller's last line, in the STOP colours.
    EXPECT_NE(Line.sent.find("\x1b[24;1H"), std::string::npos);
}

TEST_F(KeyReaderDeathTest, LessThanTwoMinutesLeftHandsBackAtOnce) {
    host::Options.TimeLimitEnd = door::SecondsOfDay() + 119;
    Type("x");  // never read
    EXPECT_EXIT(
        {
            Line.endExpected = true;
            browse::WaitForKey(false);
        },
        ::testing::ExitedWithCode(0), "Less than 2 minutes remaining, returning to the BBS");
    EXPECT_TRUE(Exists("EXITINFO.BBS"));
}

TEST_F(KeyReaderDeathTest, StalledOutputStillEndsTheCallByTheIdleAndTimeLimits) {
    // What runs while output waits on a line that takes nothing: the limits end the call
    // with the hand-back; before them nothing happens, and no warning is sent.
    struct Case {
        const char* name;
        int32_t idleSeconds;
        int32_t secondsLeft;
        const char* shown;  // on the local screen when the call ends; nullptr: it goes on
    };
    const Case cases[] = {
        {"idle warnings due", 115, 3600, nullptr},
        {"two minutes left", 10, 120, nullptr},
        {"idle limit", 120, 3600, "SCREEN"},
        {"time limit", 10, 119, "Less than 2 minutes remaining, returning to the BBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Options.LastKeyTime = door::SecondsOfDay() - c.idleSeconds;
        host::Options.TimeLimitEnd = door::SecondsOfDay() + c.secondsLeft;
        Line.sent.clear();
        std::remove("EXITINFO.BBS");
        if (!c.shown) {
            browse::CheckLimitsWhileOutputStalls();
            EXPECT_EQ(Line.sent, "");
            EXPECT_FALSE(Exists("EXITINFO.BBS"));
            continue;
        }
        EXPECT_EXIT(
            {
                Line.endExpected = true;
                browse::CheckLimitsWhileOutputStalls();
            },
            ::testing::ExitedWithCode(0), c.shown);
        EXPECT_TRUE(Exists("EXITINFO.BBS"));
    }
}

TEST_F(KeyReader, TwoMinutesLeftStillReadsTheKey) {
    host::Options.TimeLimitEnd = door::SecondsOfDay() + 121;
    Type("x");
    browse::WaitForKey(false);
    EXPECT_EQ(browse::KeyReader.LastKey, 'X');
}

TEST(StatusLineTime, MinutesAndSecondsInTwoColumns) {
    EXPECT_EQ(browse::FormatTimeLeft(125), "2: 5");
    EXPECT_EQ(browse::FormatTimeLeft(720), "12: 0");
    EXPECT_EQ(browse::FormatTimeLeft(3599), "59:59");
    EXPECT_EQ(browse::FormatTimeLeft(6000), "100: 0");
}

TEST_F(KeyReader, StatusLineIsLocalOnlyAndLeavesTheCursorAndColour) {
    door::MoveTo(10, 5);
    door::CurrentAttribute() = 0x1E;
    Line.sent.clear();
    host::Options.TimeLimitEnd = door::SecondsOfDay() + 125;
    browse::DrawStatusLine(true);
    EXPECT_TRUE(Line.sent.empty());
    // The local screen is 25 rows, the caller's 24: the line takes row 25 as it is.
    std::string row = Row(25);
    EXPECT_EQ(row.substr(0, 14), " Ada Lindqvist");
    EXPECT_EQ(row.substr(39, 7), "Sec: 20");
    EXPECT_EQ(row.substr(64, 5), "Time:");
    EXPECT_EQ(row.substr(70), "2: 5");
    EXPECT_EQ(AttrAt(1, 25), 0x70);
    EXPECT_EQ(platform::screen::WhereX(), 10);
    EXPECT_EQ(platform::screen::WhereY(), 5);
    EXPECT_EQ(door::CurrentAttribute(), 0x1E);

    // Only the time when not in full; a shorter time leaves nothing behind.
    host::Options.TimeLimitEnd = door::SecondsOfDay() + 65;
    browse::DrawStatusLine(false);
    EXPECT_EQ(Row(25).substr(70), "1: 5");

    host::Options.StatusLineOff = true;
    platform::screen::GotoXY(1, 25);
    platform::screen::ClrEol();
    browse::DrawStatusLine(true);
    EXPECT_EQ(Row(25), "");
}

TEST_F(KeyReader, StatusLineMakesRoomOnAScreenNoTallerThanTheCaller) {
    ScreenLength(25);
    door::WriteText("top row");
    browse::DrawStatusLine(true);
    // A line feed on the last row moved everything up by one.
    EXPECT_EQ(Row(25).substr(0, 14), " Ada Lindqvist");
    EXPECT_EQ(Row(1), "");
}

}  // namespace
