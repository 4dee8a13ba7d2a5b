/*
 * Tests the door's output path. ColourCode turns the current attribute into ANSI or AVATAR codes
 * relative to what the caller last got. WriteText translates AVATAR commands embedded in text for
 * each emulation, and the cursor, clear and carrier-check operations are covered too. ColourCode
 * sends only the difference from door::Terminal.LastSentAttribute and then records what it sent.
 * Each test therefore sets that field and CurrentAttribute first, and the expected bytes depend on
 * that shared state. Local mode, snoop off and lost carrier are handled as separate states of
 * door::Terminal.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/call.h"
#include "door/terminal.h"
#include "platform/screen.h"
#include "tests/unit/door/door_fixture.h"

namespace {

namespace screen = platform::screen;
using door::Emulation;

// ---------------------------------------------------------------- ColourCode

struct ColourCase {
    // 80h is the value ClearScreen leaves, as ClearScreenMakesTheNextCharacterCarryAFullColourCode
    // shows; over it every code starts with the reset "0".
    uint8_t last;
    uint8_t current;
    const char* ansi;  // after ESC
};

class ColourCodeTest : public doortest::DoorTest,
                       public ::testing::WithParamInterface<ColourCase> {};

// Example 07h to 1Fh: the high foreground bit becomes "1" and background 1 becomes "44".
// Foreground 7 is unchanged, so no 3x is sent, giving "[1;44m".
TEST_P(ColourCodeTest, AnsiCodeAndWhatIsRecorded) {
    door::Terminal.LastSentAttribute = GetParam().last;
    door::CurrentAttribute() = GetParam().current;
    EXPECT_EQ(doortest::Visible(door::ColourCode()),
              doortest::Visible(std::string("\x1b") + GetParam().ansi));
    // The attribute is recorded after sending, which is why a second call with nothing changed
    // returns the empty string.
    EXPECT_EQ(door::Terminal.LastSentAttribute, GetParam().current);
    EXPECT_EQ(door::ColourCode(), "") << "the caller already has the colour";
}

// 9Fh to 1Fh: blink can only be turned off by the reset "0", after which intensity and background
// must be sent again, giving "[0;1;44m". 07h to 00h changes only the foreground, so "[30m" comes
// alone.
INSTANTIATE_TEST_SUITE_P(
    Examples, ColourCodeTest,
    ::testing::Values(ColourCase{0x80, 0x07, "[0m"}, ColourCase{0x80, 0x0E, "[0;1;33m"},
                      ColourCase{0x07, 0x0F, "[1m"}, ColourCase{0x0F, 0x03, "[0;36m"},
                      ColourCase{0x07, 0x1F, "[1;44m"}, ColourCase{0x1F, 0x9F, "[5;44m"},
                      ColourCase{0x9F, 0x1F, "[0;1;44m"}, ColourCase{0x07, 0x00, "[30m"},
                      // Blink off over no intensity: reset, colours.
                      ColourCase{0xC4, 0x42, "[0;32;41m"}));

using ColourCodeAvatar = doortest::DoorTest;

// AVATAR's attribute command carries the attribute without its blink bit, so 9Eh goes out as 16h
// 01h 1Eh followed by the blink command 16h 02h. The recorded value still holds 9Eh.
TEST_F(ColourCodeAvatar, AttributeWithoutBlinkThenBlinkCommand) {
    door::Terminal.emulation = Emulation::Avatar;
    door::CurrentAttribute() = 0x1F;
    EXPECT_EQ(door::ColourCode(), "\x16\x01\x1F");
    door::CurrentAttribute() = 0x9E;
    EXPECT_EQ(door::ColourCode(), "\x16\x01\x1E\x16\x02");
    EXPECT_EQ(door::Terminal.LastSentAttribute, 0x9E);
}

// ---------------------------------------------------------------- PutChar and AVATAR

struct TranslationCase {
    const char* name;
    std::string text;  // written with WriteText after the caller has attribute 07h
    std::string ansi;
    std::string avatar;
};

class Translation : public doortest::DoorTest,
                    public ::testing::WithParamInterface<TranslationCase> {
  protected:
    // Both attributes are set to 07h so that no colour code precedes the translated text.
    std::string SendAs(Emulation emulation) {
        Remote(emulation);
        door::CurrentAttribute() = 0x07;
        door::Terminal.LastSentAttribute = 0x07;
        door::WriteText(GetParam().text);
        return doortest::Visible(TakeSent());
    }
};

TEST_P(Translation, Ansi) {
    EXPECT_EQ(SendAs(Emulation::Ansi), doortest::Visible(GetParam().ansi));
}

TEST_P(Translation, Avatar) {
    EXPECT_EQ(SendAs(Emulation::Avatar), doortest::Visible(GetParam().avatar));
}

// OneStepMoves: for AVATAR each one-step move is wrapped in a repeat of its two bytes with count
// 1, while ANSI gets a count-1 CSI move. CountZero emits nothing for the repeat.
// AttributeByteMayBeAnyValue takes the 16h after 16h 01h as an attribute, not as a new command:
// foreground 6 and background 1 give "[33;44m". ClearToEolSendsNoColour sends no colour, because
// no character followed it.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Translation,
    ::testing::Values(
        TranslationCase{"MoveTo", "\x16\x08\x05\x0A", "\x1b[5;10H", "\x16\x08\x05\x0A"},
        TranslationCase{"RepeatChar", "\x19-\x05", "-----", "\x19-\x05"},
        TranslationCase{"RepeatCursorLeft", "\x16\x19\x02\x16\x05\x03", "\x1b[3D",
                        "\x16\x19\x02\x16\x05\x03"},
        TranslationCase{"UnknownCommandSwallowed", "\x16\x09X", "X", "X"},
        TranslationCase{"ColourReachesCallerWithNextChar",
                        "\x16\x01\x0E"
                        "A",
                        "\x1b[1;33mA",
                        "\x16\x01\x0E"
                        "A"},
        TranslationCase{"BlinkOnOverBlue",
                        "\x16\x01\x1F"
                        "a\x16\x02"
                        "b",
                        "\x1b[1;44ma\x1b[5;44mb",
                        "\x16\x01\x1F"
                        "a\x16\x01\x1F\x16\x02"
                        "b"},
        TranslationCase{"ClearToEolSendsNoColour", "\x16\x01\x0E\x16\x07", "\x1b[K", "\x16\x07"},
        TranslationCase{"OneStepMoves", "\x16\x03\x16\x04\x16\x05\x16\x06",
                        "\x1b[1A\x1b[1B\x1b[1D\x1b[1C",
                        "\x16\x19\x02\x16\x03\x01\x16\x19\x02\x16\x04\x01"
                        "\x16\x19\x02\x16\x05\x01\x16\x19\x02\x16\x06\x01"},
        TranslationCase{"ClearScreenThenFullColour",
                        "\x0C"
                        "A",
                        "\x1b[2J\x1b[H\x1b[0mA",
                        "\x0C\x16\x01\x07"
                        "A"},
        TranslationCase{"PatternOfTwo",
                        "\x16\x19\x02"
                        "ab\x03",
                        "ababab",
                        "\x16\x19\x02"
                        "ab\x03"},
        TranslationCase{"PatternWithColour", "\x16\x19\x04\x16\x01\x0C*\x02", "\x1b[1;31m**",
                        "\x16\x19\x04\x16\x01\x0C*\x02"},
        TranslationCase{"CountZero", std::string("\x19x\x00y", 4), "y",
                        std::string("\x19x\x00y", 4)},
        TranslationCase{"AttributeByteMayBeAnyValue",
                        "\x16\x01\x16"
                        "A",
                        "\x1b[33;44mA",
                        "\x16\x01\x16"
                        "A"},
        TranslationCase{"BellIsSent", "\x07", "\x07", "\x07"}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return info.param.name; });

using Output = doortest::DoorTest;

// The collector must hold all 259 bytes before it acts; the pattern is sent twice, then Z.
// CollectingAvatar being false shows nothing is left pending.
TEST_F(Output, APatternOfTheLongestLengthIsCarriedOutWhole) {
    // 16h 19h FFh, 255 pattern bytes, the count: 259 bytes in all.
    Remote(Emulation::Ansi);
    door::Terminal.LastSentAttribute = 0x07;
    std::string pattern(255, 'x');
    pattern[254] = 'y';
    door::WriteText(std::string("\x16\x19\xFF") + pattern +
                    "\x02"
                    "Z");
    EXPECT_EQ(TakeSent(), pattern + pattern + "Z");
    EXPECT_FALSE(door::CollectingAvatar());
}

// The 259-byte code passes through to an AVATAR caller unchanged, but split into texts of at most
// 255 bytes each.
TEST_F(Output, ALongRepeatCodeReachesAnAvatarCallerWholeInTextsOfAtMost255) {
    Remote(Emulation::Avatar);
    door::Terminal.LastSentAttribute = 0x07;
    std::string code = std::string("\x16\x19\xFF") + std::string(255, 'q') + "\x03";
    door::WriteText(code);
    EXPECT_EQ(doortest::Line.sent, code);
    for (const std::string& text : doortest::Line.texts) EXPECT_LE(text.size(), 255u);
}

// The outer repeat is level one and 16h 19h 03h is level two. The pattern of the level-two repeat,
// "\x19c\x05", would be a third level, so it yields nothing. One pass is therefore "a" plus "bbb",
// and the count of 2 gives "abbbabbb".
TEST_F(Output, RepeatsInsideRepeatsStopAtTwoLevels) {
    Remote(Emulation::Ansi);
    door::Terminal.LastSentAttribute = 0x07;
    // Twice: "a", "b" three times, and a repeat whose pattern is itself a repeat of "c"
    // (the third level, dropped).
    std::string outer = std::string(
                            "a\x19"
                            "b\x03") +
                        "\x16\x19\x03\x19"
                        "c\x05\x02";
    // The length byte is outer.size(), here 11: the 4 bytes of "a", "b" repeat plus the 7 of the
    // inner repeat.
    door::WriteText(std::string("\x16\x19") + static_cast<char>(outer.size()) + outer + "\x02");
    EXPECT_EQ(TakeSent(), "abbbabbb");
    door::WriteText(
        "\x19"
        "d\x02");
    EXPECT_EQ(TakeSent(), "dd") << "the next repeat works again";
}

// What counts here is that no half-collected sequence stays pending, so the following plain repeat
// expands normally.
TEST_F(Output, APatternEndingInHalfASequenceLeavesNothingBehind) {
    Remote(Emulation::Ansi);
    door::Terminal.LastSentAttribute = 0x07;
    // The pattern ends in the start of a repeat of 16h pattern bytes: repeated, the
    // pieces make sequences of their own, and the last one is left unfinished.
    door::WriteText("\x16\x19\x04\xE8\x16\x19\x16\x27");
    EXPECT_FALSE(door::CollectingAvatar());
    TakeSent();
    door::WriteText("\x19:\x03Z");
    EXPECT_EQ(TakeSent(), ":::Z");
}

// An AVATAR caller gets the compact repeat, while the local screen shows it expanded.
TEST_F(Output, AvatarCallerGetsTheRepeatWhileTheLocalScreenShowsIt) {
    Remote(Emulation::Avatar);
    door::Terminal.LastSentAttribute = 0x07;
    door::WriteText("\x19=\x04");
    EXPECT_EQ(TakeSent(), "\x19=\x04");
    EXPECT_EQ(testsupport::ScreenText(), "====");
    EXPECT_FALSE(door::Terminal.LocalMode);
}

// Remote is never called, so the call is local: nothing is sent, the carrier is never checked, the
// colour lands in the screen cell, and the one bell sounds through the speaker.
TEST_F(Output, LocalModeSendsNothingAndShowsEverything) {
    door::WriteText(
        "\x16\x01\x0E"
        "Hi\x19!\x03\x07");
    door::ClearToEol();
    door::MoveTo(5, 5);
    door::CursorDown(2);
    EXPECT_EQ(doortest::Line.sent, "");
    EXPECT_EQ(doortest::Line.carrierChecks, 0);
    EXPECT_EQ(screen::RowText(0).substr(0, 5), "Hi!!!");
    EXPECT_EQ(screen::CellAt(0, 0).attr, 0x0E);
    EXPECT_EQ(doortest::Tones.size(), 1u) << "the bell sounds in a local call";
}

// With snoop off the local screen and cursor stay as they were, even after MoveTo and a clear, and
// no tone sounds, but the caller still gets the text.
TEST_F(Output, SnoopOffKeepsTheLocalScreenUntouchedAndSilent) {
    Remote(Emulation::Ansi);
    door::Terminal.SnoopOn = false;
    door::WriteText("Hello\x07\x0C\x19x\x03");
    door::MoveTo(3, 3);
    EXPECT_EQ(testsupport::ScreenText(), "");
    EXPECT_EQ(screen::WhereX(), 1);
    EXPECT_TRUE(doortest::Tones.empty());
    EXPECT_NE(TakeSent().find("Hello\x07"), std::string::npos);
}

// With snoop on, a remote call's bell goes only to the caller.
TEST_F(Output, RemoteBellIsNotSoundedLocallyWithSnoopOn) {
    Remote(Emulation::Ansi);
    door::WriteText("\x07");
    EXPECT_TRUE(doortest::Tones.empty());
}

// ---------------------------------------------------------------- operations

struct OperationCase {
    const char* name;
    void (*run)();
    std::string ansi;
    std::string avatar;
    int column;  // the local cursor afterwards, from (10, 5)
    int row;
};

// Run marks the caller as having the current colour and starts the local cursor at column 10, row
// 5, counted from 1.
class Operation : public doortest::DoorTest, public ::testing::WithParamInterface<OperationCase> {
  protected:
    std::string Run(Emulation emulation) {
        Remote(emulation);
        door::Terminal.LastSentAttribute = door::CurrentAttribute();
        screen::GotoXY(10, 5);
        GetParam().run();
        return doortest::Visible(TakeSent());
    }
};

TEST_P(Operation, AnsiBytesAndLocalCursor) {
    EXPECT_EQ(Run(Emulation::Ansi), doortest::Visible(GetParam().ansi));
    EXPECT_EQ(screen::WhereX(), GetParam().column);
    EXPECT_EQ(screen::WhereY(), GetParam().row);
}

TEST_P(Operation, AvatarBytes) {
    EXPECT_EQ(Run(Emulation::Avatar), doortest::Visible(GetParam().avatar));
}

// MoveToOutsideLeavesLocalCursor sends column 81 (51h) to the caller but leaves the local cursor
// where it was. MoveToColumn goes by CR plus a right move of column minus one, so column 68 gives
// 67 (43h). For column 1 ANSI sends the CR alone, while AVATAR still sends a zero-count move.
INSTANTIATE_TEST_SUITE_P(
    Table, Operation,
    ::testing::Values(
        OperationCase{"MoveTo", [] { door::MoveTo(7, 12); }, "\x1b[12;7H", "\x16\x08\x0C\x07", 7,
                      12},
        OperationCase{"MoveToOutsideLeavesLocalCursor", [] { door::MoveTo(81, 3); }, "\x1b[3;81H",
                      "\x16\x08\x03\x51", 10, 5},
        OperationCase{"MoveToColumn68", [] { door::MoveToColumn(68); }, "\r\x1b[67C",
                      "\r\x16\x19\x02\x16\x06\x43", 68, 5},
        OperationCase{"MoveToColumn1IsCarriageReturnAlone", [] { door::MoveToColumn(1); }, "\r",
                      std::string("\r\x16\x19\x02\x16\x06\x00", 7), 1, 5},
        OperationCase{"CursorUp", [] { door::CursorUp(3); }, "\x1b[3A", "\x16\x19\x02\x16\x03\x03",
                      10, 2},
        OperationCase{"CursorUpPastTheTop", [] { door::CursorUp(9); }, "\x1b[9A",
                      "\x16\x19\x02\x16\x03\x09", 10, 5},
        OperationCase{"CursorDownZeroSendsItsCount", [] { door::CursorDown(0); }, "\x1b[0B",
                      std::string("\x16\x19\x02\x16\x04\x00", 6), 10, 5},
        OperationCase{"CursorLeft", [] { door::CursorLeft(4); }, "\x1b[4D",
                      "\x16\x19\x02\x16\x05\x04", 6, 5},
        OperationCase{"CursorRight", [] { door::CursorRight(1); }, "\x1b[1C",
                      "\x16\x19\x02\x16\x06\x01", 11, 5},
        OperationCase{"ClearToEol", [] { door::ClearToEol(); }, "\x1b[K", "\x16\x07", 10, 5},
        OperationCase{"ClearScreenColourFirst",
                      [] {
                          // The colour is sent before the clear, so the caller's cleared screen
                          // takes the current colour.
                          door::CurrentAttribute() = 0x1E;
                          door::ClearScreen();
                      },
                      "\x1b[1;33;44m\x1b[2J\x1b[H", "\x16\x01\x1E\x0C", 1, 1}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

// After a clear, the next character carries a full code starting with reset, here "[0m" for 07h.
TEST_F(Output, ClearScreenMakesTheNextCharacterCarryAFullColourCode) {
    Remote(Emulation::Ansi);
    door::CurrentAttribute() = 0x07;
    door::Terminal.LastSentAttribute = 0x07;
    door::ClearScreen();
    EXPECT_EQ(TakeSent(), "\x1b[2J\x1b[H");
    door::PutChar('x');
    EXPECT_EQ(TakeSent(), "\x1b[0mx");
    // In a local call too, the caller's colour is forgotten at a clear.
    door::Terminal.LocalMode = true;
    door::ClearScreen();
    EXPECT_EQ(door::Terminal.LastSentAttribute, 0x80);
}

// Clearing fills the whole window with the current attribute, so even a cell far from any written
// text, at 0-based (40, 20), holds 1Fh.
TEST_F(Output, ClearScreenClearsTheLocalWindowInTheCurrentColour) {
    door::WriteText("junk");
    door::CurrentAttribute() = 0x1F;
    door::ClearScreen();
    EXPECT_EQ(testsupport::ScreenText(), "");
    EXPECT_EQ(screen::CellAt(40, 20).attr, 0x1F);
}

// The carrier is checked on the first character and then once per 256, so 256 a's make one check
// and the 257th character, "b", makes the second.
TEST_F(Output, CarrierIsCheckedOnTheFirstAndEvery256thCharacter) {
    Remote(Emulation::Ansi);
    door::WriteText(std::string(256, 'a'));
    EXPECT_EQ(doortest::Line.carrierChecks, 1);
    door::PutChar('b');
    EXPECT_EQ(doortest::Line.carrierChecks, 2);
}

using OutputDeathTest = doortest::DoorTest;

// 'a' is character 1 and is checked while the carrier is still up. The 255 b's bring the count to
// 256 without a check, so 'c', the 257th, finds the carrier gone. The exit code is 2 and the
// message names port 2.
TEST_F(OutputDeathTest, LostCarrierOnOutputEndsTheCallWithCode2) {
    door::Call.port = 2;
    doortest::Line.openedPort = 2;
    Remote(Emulation::Ansi);
    door::PutChar('a');
    doortest::Line.carrier = false;
    door::WriteText(std::string(255, 'b'));
    EXPECT_EQ(doortest::Line.carrierChecks, 1) << "not tested again before the 256th";
    EXPECT_EXIT(
        {
            ReportAtEnd();
            door::PutChar('c');
        },
        ::testing::ExitedWithCode(2),
        "No carrier detected on remote comport \\(2\\)\\.\\.  Exiting\\.\\.");
}

}  // namespace
