/*
 * Tests the one-line editor browse::EditField through the shared browse fixture: each test queues
 * keys with Type, runs the editor at a fixed cursor position, then checks the return code, the
 * edited text, the echoed screen row and the bells sent on the line. The cases cover editing a
 * default value, deleting, Enter on a blank field, Escape, cursor-key sequences, a full field,
 * control characters and keys typed ahead.
 */
#include <gtest/gtest.h>

#include "browse/edit_field.h"
#include "door/terminal.h"
#include "tests/unit/browse/browse_fixture.h"

namespace {

using browsetest::Line;

class EditField : public browsetest::BrowseTest {
  protected:
    // The cursor goes to column 32 of row 8 first, so the echo starts there and Row(8).substr(31)
    // reads the field from its first character; the default capacity of 255 leaves room for every
    // test but the full-field one.
    int Edit(std::string& text, size_t capacity = 255) {
        door::MoveTo(32, 8);
        return browse::EditField(text, capacity);
    }
    // Counts every BEL sent on the line so far; each refused key or refused Enter adds exactly
    // one.
    static size_t Bells() {
        size_t n = 0;
        for (char c : Line.sent) n += c == '\a';
        return n;
    }
};

TEST_F(EditField, FirstKeyReplacesTheDefault) {
    std::string text = "14";
    Type("3");
    Type("0");
    Type("\r");
    EXPECT_EQ(Edit(text), browse::kFieldConfirmed);
    EXPECT_EQ(text, "30");
    EXPECT_EQ(Row(8).substr(31), "30");
}

TEST_F(EditField, BackspaceFirstEditsTheDefault) {
    std::string text = "14";
    Type("\b");
    Type("5");
    Type("\r");
    EXPECT_EQ(Edit(text), browse::kFieldConfirmed);
    EXPECT_EQ(text, "15");
    EXPECT_EQ(Row(8).substr(31), "15");
}

TEST_F(EditField, DeleteKeyOfATerminalActsAsBackspace) {
    std::string text;
    Type("A");
    Type("B");
    Type("\x7f");
    Type("\r");
    Edit(text);
    EXPECT_EQ(text, "A");
}

// Both the Enter on the empty field and the Enter on a lone blank are refused with a bell; the
// blank is still kept, and the lower-case x is stored as X.
TEST_F(EditField, EnterOnABlankFieldBeepsAndWaits) {
    std::string text;
    Type("\r");
    Type(" ");
    Type("\r");
    Type("x");
    Type("\r");
    EXPECT_EQ(Edit(text), browse::kFieldConfirmed);
    EXPECT_EQ(text, " X");
    EXPECT_EQ(Bells(), 2u);
}

TEST_F(EditField, EscapeAloneLeavesTheField) {
    std::string text = "7";
    Type("\x1b");
    EXPECT_EQ(Edit(text), browse::kFieldEscaped);
}

// Up, Down, Home and End, sent as escape sequences, are stored as the keypad digits 8, 2, 7 and 1
// in the order typed.
TEST_F(EditField, CursorKeysArriveAsDigits) {
    std::string text;
    Type("\x1b[A");
    Type("\x1b[B");
    Type("\x1b[H");
    Type("\x1b[K");
    Type("\r");
    Edit(text);
    EXPECT_EQ(text, "8271");
}

// Fourteen letters into a capacity of 12: M and N are refused, one bell each, so the count is 2.
TEST_F(EditField, FullFieldTakesNoMoreAndBeeps) {
    std::string text;
    for (char c : std::string("ABCDEFGHIJKLMN")) Type(std::string(1, c));
    Type("\r");
    Edit(text, 12);
    EXPECT_EQ(text, "ABCDEFGHIJKL");
    EXPECT_EQ(Bells(), 2u);
    EXPECT_EQ(Row(8).substr(31), "ABCDEFGHIJKL");
}

TEST_F(EditField, ControlCharactersAreNoPartOfTheAnswer) {
    std::string text;
    Type("A");
    Type("\x0c");  // would clear the caller's screen if echoed
    Type("\x19");
    Type("B");
    Type("\r");
    Edit(text);
    EXPECT_EQ(text, "AB");
    EXPECT_EQ(Line.sent.find('\x0c'), std::string::npos);
}

}  // namespace

namespace {

TEST_F(EditField, KeysTypedAheadInTheFieldAreKept) {
    std::string text;
    // Typed before the field: thrown away. Typed at once into it: every key counts.
    Line.input.push_back('Z');
    Type("abc\r");
    EXPECT_EQ(Edit(text), browse::kFieldConfirmed);
    EXPECT_EQ(text, "ABC");
}

}  // namespace
