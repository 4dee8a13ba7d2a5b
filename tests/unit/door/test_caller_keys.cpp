#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "door/call.h"
#include "door/display_file.h"
#include "door/keys.h"
#include "door/line_input.h"
#include "door/terminal.h"
#include "platform/keyboard.h"
#include "tests/unit/door/door_fixture.h"

namespace {

using namespace std::string_literals;

class CallerKeys : public doortest::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        Remote();
    }
    // Every key waiting, each with all its characters.
    static std::vector<std::string> ReadAll() {
        std::vector<std::string> keys;
        while (door::InputWaiting()) {
            std::string key(1, static_cast<char>(door::GetKey()));
            while (door::KeyContinues()) key.push_back(static_cast<char>(door::GetKey()));
            keys.push_back(key);
        }
        return keys;
    }
};

struct KeysCase {
    std::string sent;
    std::vector<std::string> keys;
};

TEST_F(CallerKeys, BytesFromTheLineBecomeKeysInOneForm) {
    const KeysCase cases[] = {
        {"abc", {"a", "b", "c"}},
        // A NUL is no key and no prefix: what follows it is a key of its own.
        {"\0"s, {}},
        {"\0h"s, {"h"}},
        {"\0\0."s, {"."}},
        {"\x1b\0[\0A"s, {"\x1b[A"}},
        // Enter as telnet clients send it.
        {"\r\0x"s, {"\r", "x"}},
        {"\r\nx", {"\r", "x"}},
        {"\r\r\n", {"\r", "\r"}},
        {"\r\0\n"s, {"\r"}},
        {"\n", {"\n"}},
        // Escape, alone and with a character.
        {"\x1b", {"\x1b"}},
        {"\x1b\x1b", {"\x1b", "\x1b"}},
        {"\x1bx", {"\x1bx"}},
        {"\x1b\r", {"\x1b\r"}},
        // The cursor and page keys in every form, as one form.
        {"\x1b[A", {"\x1b[A"}},
        {"\x1bOA", {"\x1b[A"}},
        {"\x1b[5~", {"\x1b[A"}},
        {"\x1b[B", {"\x1b[B"}},
        {"\x1bOB", {"\x1b[B"}},
        {"\x1b[6~", {"\x1b[B"}},
        {"\x1bOC", {"\x1b[C"}},
        {"\x1b[1;5C", {"\x1b[C"}},
        {"\x1bOD", {"\x1b[D"}},
        {"\x1b[H", {"\x1b[H"}},
        {"\x1b[1~", {"\x1b[H"}},
        {"\x1b[7~", {"\x1b[H"}},
        {"\x1bOH", {"\x1b[H"}},
        {"\x1b[K", {"\x1b[K"}},
        {"\x1b[F", {"\x1b[K"}},
        {"\x1b[4~", {"\x1b[K"}},
        {"\x1b[8~", {"\x1b[K"}},
        {"\x1bOF", {"\x1b[K"}},
        {"\x1b[2~", {"\x16\x09"}},
        {"\x1b[3~", {"\x7f"}},
        {"\x7f", {"\x7f"}},
        // Sequences that are no key here, and broken ones.
        {"\x1b[24~", {"\x1b[~"}},
        {"\x1b[12;40R", {"\x1b[~"}},
        {"\x1b[?62;c", {"\x1b[~"}},
        {"\x1b[2A", {"\x1b[~"}},
        {"\x1bOP", {"\x1b[~"}},
        {"\x1b[" + std::string(40, '1') + "A", {"\x1b[~"}},
        {"\x1b[", {"\x1b[~"}},
        {"\x1b[1\rx", {"\x1b[~", "\r", "x"}},
        {"\x1bO", {"\x1bO"}},
        {"\x1bO\r", {"\x1bO", "\r"}},
        // AVATAR cursor keys keep their form; the code of Home is the one NUL kept.
        {"\x16\x03", {"\x16\x03"}},
        {"\x16\0"s, {"\x16\0"s}},
        {"\x16\0\0h"s, {"\x16\0"s, "h"}},
        {"\x16", {"\x16"}},
        {"\x16x", {"\x16", "x"}},
    };
    for (const KeysCase& c : cases) {
        Type(c.sent);
        EXPECT_EQ(ReadAll(), c.keys) << doortest::Visible(c.sent);
        door::FlushInput();
    }
}

// Whatever the caller sends, no key starts with 0, the lead of the sysop's keyboard's
// extended keys; a NUL is only ever the code after 16h.
TEST_F(CallerKeys, NoKeyFromTheLineStartsWithZero) {
    const uint8_t alphabet[] = {0,    0,    0x1B, '[',  'O',  'A',  '1',  '~', ';', 0x16,
                                0x03, '\r', '\n', 0x68, 0x2E, 0x7F, 0x3B, 'q', 0x1F};
    std::mt19937 random(20);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<size_t> length(1, 12);
    for (int round = 0; round < 3000; ++round) {
        std::string sent;
        for (size_t n = length(random); n > 0; --n)
            sent.push_back(static_cast<char>(alphabet[pick(random)]));
        Type(sent);
        for (const std::string& key : ReadAll()) {
            ASSERT_NE(key[0], '\0') << doortest::Visible(sent);
            if (key.find('\0') != std::string::npos) {
                ASSERT_EQ(key, "\x16\0"s) << doortest::Visible(sent);
            }
        }
        door::FlushInput();
    }
}

TEST_F(CallerKeys, TheRestOfASequenceMayComeLate) {
    Type("\x1b");
    TypeAfter(60, "[");
    TypeAfter(180, "A");
    EXPECT_EQ(ReadAll(), std::vector<std::string>{"\x1b[A"});
}

TEST_F(CallerKeys, AnEscapeWithNothingAfterItInTimeIsEscape) {
    Type("\x1b");
    TypeAfter(door::kSequenceGapMs + 50, "[A");
    EXPECT_EQ(door::GetKey(), 0x1B);
    EXPECT_FALSE(door::KeyContinues());
    EXPECT_EQ(ReadAll(), (std::vector<std::string>{}));
    EXPECT_EQ(door::GetKey(), '[');
    EXPECT_EQ(door::GetKey(), 'A');
}

// A NUL or a LF that comes alone wakes no wait: nothing is waiting.
TEST_F(CallerKeys, BytesThatAreNoKeyAreNotInputWaiting) {
    Type("\r"s);
    EXPECT_EQ(door::GetKey(), '\r');
    Type("\n\0\0"s);
    EXPECT_FALSE(door::InputWaiting());
    EXPECT_TRUE(doortest::Line.input.empty());
}

TEST_F(CallerKeys, TheSysopsKeysComeOnlyFromTheKeyboard) {
    // Alt-X, the kick-out, as a caller might try to send it, then from the keyboard.
    Type("\0\x2D"s);
    EXPECT_EQ(door::GetKey(), '-');
    EXPECT_FALSE(door::KeyContinues());
    PressLocalExtended(0x2D);
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::GetKey();
        },
        ::testing::ExitedWithCode(0), "A higher power");
}

// Keys typed ahead are dropped whole: the end of a sequence that was still on its way
// does not come as keys of its own (an H would open the help).
TEST_F(CallerKeys, FlushWaitsForTheEndOfASequenceItDrops) {
    Type("\x1b[");
    TypeAfter(30, "H");
    door::FlushInput();
    Type("k");
    EXPECT_EQ(ReadAll(), std::vector<std::string>{"k"});
}

TEST_F(CallerKeys, FlushDropsTheRestOfAKey) {
    Type("\x1b[A");
    EXPECT_EQ(door::GetKey(), 0x1B);
    door::FlushInput();
    EXPECT_FALSE(door::KeyContinues());
    EXPECT_FALSE(door::InputWaiting());
}

// ---------------------------------------------------------------- line input

TEST_F(CallerKeys, PasswordAfterAnEnterSentAsCrNulOrCrLf) {
    for (const std::string& enter : {"\r\0"s, "\r\n"s}) {
        // The NUL or LF of the Enter that opened the question comes after it was read.
        Type("\r");
        EXPECT_EQ(door::GetKey(), '\r');
        Type(enter.substr(1) + "Secret" + enter);
        EXPECT_EQ(door::LineInput(15, true, ""), "Secret") << doortest::Visible(enter);
        EXPECT_FALSE(door::InputWaiting()) << "the Enter that ended it is one key";
    }
}

TEST_F(CallerKeys, LineInputTakesTodaysEditingKeys) {
    // Home, Delete, End, Left and Insert as today's terminals send them.
    Type("abc\x1b[1~\x1b[3~X\x1b[4~\x1bODY\x1b[2~Z\r");
    EXPECT_EQ(door::LineInput(80, false, ""), "XbYZ");
}

TEST_F(CallerKeys, ALoneEscapeInLineInputTakesNoKeysTypedAfterIt) {
    Type("ab\x1b");
    TypeAfter(door::kSequenceGapMs + 100, "cd\r");
    EXPECT_EQ(door::LineInput(80, false, ""), "abcd");
}

// ---------------------------------------------------------------- display files

TEST_F(CallerKeys, ACursorKeyAnswersOneMorePromptOnly) {
    std::string file = "\x15\x23";
    for (int i = 1; i <= 60; ++i) file += "line " + std::to_string(i) + "\r\n";
    WriteFile("screen.bbs", file);
    Type("\x1b[Bn");
    door::ShowDisplayFile("screen.bbs", 1);
    std::string sent = TakeSent();
    EXPECT_NE(sent.find("line 46"), std::string::npos) << "one page on";
    EXPECT_EQ(sent.find("line 47"), std::string::npos) << "then the N ended it";
}

TEST_F(CallerKeys, AKeyWaitTakesAWholeKey) {
    // Up is ESC "[A": its A is no answer of its own.
    door::Terminal.LastSentAttribute = door::CurrentAttribute();
    Type("\x1b[Ay");
    WriteFile("screen.bbs",
              "\x15\x12"
              "AY \x15\x0C[\x15\x16]");
    door::ShowDisplayFile("screen.bbs", 1);
    EXPECT_EQ(TakeSent(), "[y]");
}

}  // namespace
