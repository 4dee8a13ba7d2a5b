/*
 * Tests door::LineInput's editing from three sides: the text it returns, the bytes a remote caller
 * receives, and the local screen's row. Keys are queued with Type or PressLocal before the call,
 * because LineInput reads input until the CR. A parameterised table drives most cases through one
 * ANSI test body. Separate tests cover initial text, extended keys in a local call, the three
 * forms of Right, leaving out the final line end, and the upper-casing helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "door/keys.h"
#include "door/line_input.h"
#include "door/terminal.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/unit/door/door_fixture.h"

namespace {

namespace screen = platform::screen;

// These are the bytes a remote terminal sends. kEnd reuses the ANSI erase-to-end sequence, and the
// HomeAndEnd case shows LineInput reads it as End. kInsert switches between insert and overwrite,
// as OverwriteAfterInsertKey shows.
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[K";
const std::string kInsert = "\x16\x09";
const std::string kDelete = "\x7f";

// Example BackspaceInside: after "abc" and Left, Backspace removes "b". The caller gets two
// one-step lefts, the tail "c" redrawn with a space to blank the old last cell, then a move of two
// back to the edit point.
struct EditCase {
    const char* name;
    // When the line is full, another typed character is dropped and the bell (07h) is sent
    // instead, as in FullLineRingsTheBell.
    uint8_t maxLength;
    bool masked;
    std::string keys;   // typed by an ANSI caller; CR is added
    std::string text;   // the result
    std::string sent;   // what the caller received, the final line end included
    std::string shown;  // the local screen's first row
};

class LineInputEditing : public doortest::DoorTest,
                         public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineInputEditing, ResultCallerAndLocalScreen) {
    const EditCase& c = GetParam();
    Remote(door::Emulation::Ansi);
    // Marking the caller as already having the current colour keeps any colour code out of the
    // sent bytes, so the expectations hold only editing output.
    door::Terminal.LastSentAttribute = door::CurrentAttribute();
    Type(c.keys + "\r");
    EXPECT_EQ(door::LineInput(c.maxLength, c.masked, ""), c.text);
    EXPECT_EQ(doortest::Visible(TakeSent()), doortest::Visible(c.sent + "\r\n"));
    std::string row = screen::RowText(0);
    // Erased cells read as spaces, so trailing blanks are trimmed. On an all-blank row
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole row is erased; the CtrlY
    // cases expecting "" rely on this.
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.shown);
    EXPECT_EQ(screen::WhereY(), 2) << "the line end takes the cursor to the next line";
}

// FullLineOverwriteIsAccepted: with a limit of 3, X overwrites "c" on a full line, and Y at the
// end would be a fourth character, so it rings. AvatarKeys: 16h 00h sends a move of three left to
// the start, 16h 06h moves right one, X is inserted with "bc" redrawn, and each 16h 05h moves left
// one.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineInputEditing,
    ::testing::Values(
        EditCase{"Typing", 80, false, "abc", "abc", "abc", "abc"},
        EditCase{"BackspaceAtTheEnd", 80, false, "abc\x08", "ab", "abc\x08 \x1b[1D", "ab"},
        EditCase{"BackspaceInside", 80, false, "abc" + kLeft + "\x08", "ac",
                 "abc\x1b[1D\x1b[1Dc \x1b[2D", "ac"},
        EditCase{"BackspaceAtTheStart", 80, false, "ab" + kHome + "\x08", "ab", "ab\x1b[2D", "ab"},
        EditCase{"InsertInside", 80, false, "ac" + kLeft + "b", "abc", "ac\x1b[1Dbc\x1b[1D", "abc"},
        EditCase{"OverwriteAfterInsertKey", 80, false, "abc" + kHome + kInsert + "X", "Xbc",
                 "abc\x1b[3DX", "Xbc"},
        EditCase{"FullLineRingsTheBell", 3, false, "abcd", "abc", "abc\x07", "abc"},
        EditCase{"FullLineOverwriteIsAccepted", 3, false, "abc" + kLeft + kInsert + "XY", "abX",
                 "abc\x1b[1DX\x07", "abX"},
        EditCase{"DeleteAtTheCursor", 80, false, "abc" + kHome + kDelete, "bc",
                 "abc\x1b[3Dbc \x1b[3D", "bc"},
        EditCase{"DeleteAtTheEndDoesNothing", 80, false, "ab" + kDelete, "ab", "ab", "ab"},
        EditCase{"MaskedDeleteRedrawsDots", 80, true, "abc" + kHome + kDelete, "bc",
                 "...\x1b[3D.. \x1b[3D", ".."},
        EditCase{"MaskedInsert", 80, true, "ac" + kLeft + "b", "abc", "..\x1b[1D..\x1b[1D", "..."},
        EditCase{"CtrlYOnAnEmptyLineSendsNothing", 80, false, "\x19", "", "", ""},
        EditCase{"CtrlYClearsTheLine", 80, false,
                 "abc\x19"
                 "d",
                 "d", "abc\x1b[3D   \x1b[3Dd", "d"},
        EditCase{"CtrlYAtTheStartMovesNowhereFirst", 80, false, "abc" + kHome + "\x19", "",
                 "abc\x1b[3D   \x1b[3D", ""},
        EditCase{"HomeAndEnd", 80, false, "abc" + kHome + kEnd + "d", "abcd", "abc\x1b[3D\x1b[3Cd",
                 "abcd"},
        EditCase{"LeftAndRightStopAtTheEnds", 80, false, "a" + kRight + kLeft + kLeft + "b", "ba",
                 "a\x1b[1Dba\x1b[1D", "ba"},
        EditCase{"AnsiCursorUpIsDropped", 80, false, "a\x1b[Ab", "ab", "ab", "ab"},
        EditCase{"OtherControlKeysChangeNothing", 80, false,
                 "a\x01\x02\x0a\x1a"
                 "b",
                 "ab", "ab", "ab"},
        EditCase{"AvatarKeys", 80, false,
                 std::string("abc\x16\x00", 5) + "\x16\x06"
                                                 "X\x16\x05\x16\x05",
                 "aXbc", "abc\x1b[3D\x1b[1CXbc\x1b[2D\x1b[1D\x1b[1D", "aXbc"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

using LineInput = doortest::DoorTest;

// The initial text is shown as if typed, so Backspace removes its "t" and X follows, giving
// "iniX".
TEST_F(LineInput, TheInitialTextIsTypedInAndCanBeEdited) {
    Remote(door::Emulation::Ansi);
    door::Terminal.LastSentAttribute = door::CurrentAttribute();
    Type("\x08X\r");
    EXPECT_EQ(door::LineInput(10, false, "init"), "iniX");
    EXPECT_EQ(TakeSent(), "init\x08 \x1b[1DX\r\n");
}

// Without Remote the call is local, so nothing goes out on the line. Two Lefts put the cursor
// before "c", 'b' makes "abcd", End then Home return to the start, and Delete removes "a", leaving
// "bcd".
TEST_F(LineInput, LocalCursorKeysEditInALocalCall) {
    for (char c : std::string("acd")) PressLocal(static_cast<uint8_t>(c));
    PressLocalExtended(platform::keyboard::kLeft);
    PressLocalExtended(platform::keyboard::kLeft);
    PressLocal('b');
    PressLocalExtended(platform::keyboard::kEnd);
    PressLocalExtended(platform::keyboard::kHome);
    PressLocalExtended(platform::keyboard::kDelete);
    PressLocalExtended(platform::keyboard::kRight);
    PressLocal('\r');
    EXPECT_EQ(door::LineInput(80, false, ""), "bcd");
    EXPECT_EQ(screen::RowText(0).substr(0, 5), "bcd  ");
    EXPECT_EQ(doortest::Line.sent, "");
}

TEST_F(LineInput, RightArrowInAllThreeForms) {
    Remote(door::Emulation::Avatar);
    // Home, then Right as the local keyboard, an ANSI and an AVATAR terminal send it: the
    // X lands at the end only when each of them moved the cursor.
    std::string keys =
        std::string("abc\x16\x00", 5) + std::string("\0\x4D", 2) + "\x1b[C" + "\x16\x06" + "X";
    // Only the CR is queued; the editing keys arrive as the initial text, which LineInput takes in
    // as typed.
    Type("\r");
    EXPECT_EQ(door::LineInput(80, false, keys), "abcX");
}

TEST_F(LineInput, WithoutTheLineEndTheCursorStaysOnTheLine) {
    Remote(door::Emulation::Ansi);
    door::Terminal.LastSentAttribute = door::CurrentAttribute();
    screen::GotoXY(1, 25);
    Type("pw\r");
    // The fourth argument false leaves out the line end, so only the two mask dots are sent and
    // the cursor stays on row 25, which RowText numbers 24.
    EXPECT_EQ(door::LineInput(15, true, "", false), "pw");
    EXPECT_EQ(TakeSent(), "..");
    EXPECT_EQ(screen::WhereY(), 25);
    EXPECT_EQ(screen::RowText(24).substr(0, 3), ".. ");
}

struct UpCase {
    uint8_t in;
    uint8_t out;
};

// Only a–z and the three high bytes 86h, 84h and 94h change. The neighbours of the letter range,
// already upper-case bytes, 81h and zero stay as they are.
TEST(UpCaseChar, LettersAndTheThreeNordicOnes) {
    for (UpCase c : {UpCase{'a', 'A'}, UpCase{'z', 'Z'}, UpCase{'A', 'A'}, UpCase{'`', '`'},
                     UpCase{'{', '{'}, UpCase{0x86, 0x8F}, UpCase{0x84, 0x8E}, UpCase{0x94, 0x99},
                     UpCase{0x81, 0x81}, UpCase{0x8F, 0x8F}, UpCase{0, 0}})
        EXPECT_EQ(door::UpCaseChar(c.in), c.out) << int(c.in);
    // UpperCaseText maps each byte the same way, leaving the space and "!" alone.
    EXPECT_EQ(door::UpperCaseText("yes \x86\x84\x94!"), "YES \x8F\x8E\x99!");
}

}  // namespace
