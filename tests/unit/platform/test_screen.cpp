/*
 * Tests the platform screen module, a text screen of 80 columns and a chosen height, held as cells
 * that each have a character and an attribute. Window takes 1-based inclusive corners and stores
 * them 0-based, packed with the row in the high byte and the column in the low byte. GotoXY,
 * WhereX and WhereY work relative to the window, while CursorCol and CursorRow give 0-based screen
 * positions. Write and WriteChar store glyphs in TextAttr, wrap and scroll only inside the window,
 * and set the dirty flag that ClearDirty resets. FillMarked and IsMarked show which cells were
 * left alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace screen = platform::screen;

namespace {

// Every cell gets a character telling its row and an attribute telling its column, so
// that any cell moved or cleared by mistake shows.
void FillMarked() {
    // Holds one character byte and then one attribute byte per cell, row by row, which is the
    // layout ReadVideo returns and WriteVideo accepts.
    std::vector<uint8_t> video;
    for (int row = 0; row < screen::Height(); ++row) {
        for (int col = 0; col < screen::Width(); ++col) {
            // row % 26 keeps the character within a to z on screens taller than 26 rows.
            video.push_back(static_cast<uint8_t>('a' + row % 26));
            // Columns 0 to 79 fit in the attribute byte, so every column gets its own value.
            video.push_back(static_cast<uint8_t>(col));
        }
    }
    screen::WriteVideo(video);
}

bool IsMarked(int col, int row) {
    const screen::Cell& cell = screen::CellAt(col, row);
    // CellAt takes a 0-based column first and then a 0-based row.
    return cell.ch == 'a' + row % 26 && cell.attr == col;
}

class ScreenTest : public ::testing::Test {
  protected:
    // Each test starts from a fresh 25-row screen, so no window, attribute or cursor position
    // carries over from an earlier test.
    void SetUp() override { screen::Init(25); }
};

}  // namespace

TEST_F(ScreenTest, InitGivesAClearedFullScreen) {
    screen::Init(50);
    EXPECT_EQ(screen::Width(), 80);
    EXPECT_EQ(screen::Height(), 50);
    EXPECT_EQ(screen::TextAttr(), 0x07);
    EXPECT_EQ(screen::WindowMin(), 0x0000);
    // Row 49 goes in the high byte and column 79 in the low byte, so (49 << 8) | 79 is 12623.
    EXPECT_EQ(screen::WindowMax(), (49 << 8) | 79);
    EXPECT_EQ(screen::WhereX(), 1);
    EXPECT_EQ(screen::WhereY(), 1);
    EXPECT_EQ(screen::CellAt(79, 49).ch, ' ');
    EXPECT_EQ(screen::CellAt(79, 49).attr, 0x07);
    EXPECT_EQ(screen::RowText(49), std::string(80, ' '));

    screen::Init(24);
    EXPECT_EQ(screen::Height(), 24);
    EXPECT_EQ(screen::WindowMax(), (23 << 8) | 79);
    // A height of 0 is raised to a single row.
    screen::Init(0);
    EXPECT_EQ(screen::Height(), 1);
}

TEST_F(ScreenTest, WindowCornersAndInvalidWindowsIgnored) {
    // The corners are given as column then row, 1-based. They are stored 0-based as a minimum of
    // (3 << 8) | 2 and a maximum of (19 << 8) | 69, and the cursor moves to the window's top left.
    screen::Window(3, 4, 70, 20);
    EXPECT_EQ(screen::WindowMin(), (3 << 8) | 2);
    EXPECT_EQ(screen::WindowMax(), (19 << 8) | 69);
    EXPECT_EQ(screen::CursorCol(), 2);
    EXPECT_EQ(screen::CursorRow(), 3);

    // These five windows are each invalid: column 0, column 81, row 26, a left edge past the right
    // edge, and a top below the bottom. None of them may change the current window.
    screen::Window(0, 1, 10, 10);
    screen::Window(1, 1, 81, 25);
    screen::Window(1, 1, 80, 26);
    screen::Window(10, 5, 9, 10);
    screen::Window(1, 10, 80, 9);
    EXPECT_EQ(screen::WindowMin(), (3 << 8) | 2);
    EXPECT_EQ(screen::WindowMax(), (19 << 8) | 69);

    screen::Window(5, 5, 5, 5);  // one cell is a window
    EXPECT_EQ(screen::WindowMin(), (4 << 8) | 4);
    EXPECT_EQ(screen::WindowMax(), (4 << 8) | 4);
}

TEST_F(ScreenTest, GotoXYIsWindowRelativeAndIgnoresTargetsOutside) {
    screen::Window(10, 5, 30, 10);
    // The window's top left is screen column 9, row 4, so x 3 and y 2 land at screen column
    // 9+3-1=11 and row 4+2-1=5.
    screen::GotoXY(3, 2);
    EXPECT_EQ(screen::WhereX(), 3);
    EXPECT_EQ(screen::WhereY(), 2);
    EXPECT_EQ(screen::CursorCol(), 11);
    EXPECT_EQ(screen::CursorRow(), 5);

    // The window is 21 columns wide and 6 rows tall, so x 22 and y 7 fall outside it, as do 0 and
    // negative values.
    const std::vector<std::pair<int, int>> outside = {{0, 1}, {1, 0}, {22, 1}, {1, 7}, {-3, 2}};
    for (const auto& [x, y] : outside) {
        screen::GotoXY(x, y);
        EXPECT_EQ(screen::WhereX(), 3) << x << "," << y;
        EXPECT_EQ(screen::WhereY(), 2) << x << "," << y;
    }
    // x 21 and y 6 give screen column 9+20=29 and row 4+5=9.
    screen::GotoXY(21, 6);  // bottom right corner of the window is inside
    EXPECT_EQ(screen::CursorCol(), 29);
    EXPECT_EQ(screen::CursorRow(), 9);
}

TEST_F(ScreenTest, WritingTheLastColumnWrapsToTheWindowsLeftEdge) {
    FillMarked();
    // This window covers screen columns 10-19 and rows 2-5, which is ten cells wide.
    screen::Window(11, 3, 20, 6);
    screen::TextAttr() = 0x1E;
    // Of the twelve characters, ten fill the rest of row 2 and the last two wrap to columns 10-11
    // of row 3. That leaves WhereX at 3 and WhereY at 2.
    screen::Write("0123456789AB");
    EXPECT_EQ(screen::RowText(2).substr(10, 10), "0123456789");
    EXPECT_EQ(screen::RowText(3).substr(10, 2), "AB");
    EXPECT_EQ(screen::CellAt(19, 2).attr, 0x1E);
    EXPECT_EQ(screen::CellAt(11, 3).attr, 0x1E);
    EXPECT_EQ(screen::WhereX(), 3);
    EXPECT_EQ(screen::WhereY(), 2);
    // Nothing outside the window and nothing behind the cursor was touched.
    EXPECT_TRUE(IsMarked(9, 2));
    EXPECT_TRUE(IsMarked(20, 2));
    EXPECT_TRUE(IsMarked(12, 3));
    EXPECT_TRUE(IsMarked(9, 3));

    // Exactly filling a row leaves the cursor at the next row's left edge.
    screen::GotoXY(1, 3);
    screen::Write("abcdefghij");
    EXPECT_EQ(screen::WhereX(), 1);
    EXPECT_EQ(screen::WhereY(), 4);
}

TEST_F(ScreenTest, WrapAtTheBottomScrollsOnlyTheWindow) {
    FillMarked();
    screen::Window(5, 5, 14, 7);  // screen columns 4-13, rows 4-6
    screen::TextAttr() = 0x1F;
    screen::GotoXY(1, 3);
    // Writing starts on the window's last row, screen row 6. The tenth character wraps past the
    // bottom, so the window scrolls up one row and the cursor lands at column 1 of that same last
    // row.
    screen::Write("ABCDEFGHIJ");

    // Row 5's old content moved to row 4 within the window's columns only.
    for (int col = 4; col <= 13; ++col) {
        EXPECT_EQ(screen::CellAt(col, 4).ch, 'a' + 5) << col;
        EXPECT_EQ(screen::CellAt(col, 4).attr, col) << col;
    }
    EXPECT_EQ(screen::RowText(5).substr(4, 10), "ABCDEFGHIJ");
    // The new bottom row is blank in the current attribute.
    for (int col = 4; col <= 13; ++col) {
        EXPECT_EQ(screen::CellAt(col, 6).ch, ' ') << col;
        EXPECT_EQ(screen::CellAt(col, 6).attr, 0x1F) << col;
    }
    EXPECT_EQ(screen::WhereX(), 1);
    EXPECT_EQ(screen::WhereY(), 3);
    // Columns 3 and 14 are just outside the window's sides, and rows 3 and 7 are just above and
    // below it.
    for (int row = 0; row < 25; ++row) {
        EXPECT_TRUE(IsMarked(3, row)) << row;
        EXPECT_TRUE(IsMarked(14, row)) << row;
    }
    for (int col = 0; col < 80; ++col) {
        EXPECT_TRUE(IsMarked(col, 3)) << col;
        EXPECT_TRUE(IsMarked(col, 7)) << col;
    }
}

TEST_F(ScreenTest, LineFeedCarriageReturnAndBackspace) {
    // This window covers screen columns 20-39 and rows 10-12.
    screen::Window(21, 11, 40, 13);
    screen::Write("abc\n");
    EXPECT_EQ(screen::WhereX(), 4);  // a line feed keeps the column
    EXPECT_EQ(screen::WhereY(), 2);
    screen::Write("\r");
    EXPECT_EQ(screen::WhereX(), 1);
    EXPECT_EQ(screen::WhereY(), 2);

    // Three backspaces from column 3 stop at column 1 and erase nothing.
    screen::Write("xy\b\b\b");
    EXPECT_EQ(screen::WhereX(), 1);                      // not past the window's left edge
    EXPECT_EQ(screen::RowText(11).substr(20, 2), "xy");  // and nothing erased
    // A backspace at the left edge still does nothing, so Z overwrites the x.
    screen::Write("\bZ");
    EXPECT_EQ(screen::RowText(11).substr(20, 2), "Zy");

    // Line feeds at the bottom row scroll the window.
    screen::Write("\n\n");
    // From window row 2, the first line feed reaches the bottom row and the second scrolls. So Zy
    // moves from screen row 11 to row 10, and rows 11 and 12 come out blank.
    EXPECT_EQ(screen::WhereY(), 3);
    EXPECT_EQ(screen::RowText(10).substr(20, 3), "Zy ");
    EXPECT_EQ(screen::RowText(11).substr(20, 3), "   ");
    EXPECT_EQ(screen::RowText(12).substr(20, 3), "   ");
}

TEST_F(ScreenTest, OtherControlBytesAreStoredAsGlyphs) {
    // Tab, form feed, escape and the other bytes that are not line feed, carriage return,
    // backspace or bell are stored as their own glyphs, and each one advances the cursor.
    for (uint8_t c : {0x00, 0x01, 0x09, 0x0C, 0x1A, 0x1B, 0x7F, 0xFF}) screen::WriteChar(c);
    const uint8_t expected[] = {0x00, 0x01, 0x09, 0x0C, 0x1A, 0x1B, 0x7F, 0xFF};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(screen::CellAt(i, 0).ch, expected[i]) << i;
    // Eight glyphs from column 1 leave the cursor at column 9.
    EXPECT_EQ(screen::WhereX(), 9);
}

namespace {
// Collects each tone reported to the speaker observer as a frequency and a duration.
std::vector<std::pair<uint16_t, uint16_t>> tones;
void RecordTone(uint16_t hz, uint16_t ms) {
    tones.emplace_back(hz, ms);
}
}  // namespace

TEST_F(ScreenTest, BellSoundsTheSpeakerAndStoresNothing) {
    // The observer and the real clock are put back before any assertion runs, so a failing ASSERT
    // cannot leave them installed for later tests.
    platform::clock::UseTestClock(platform::clock::DateTime{});
    tones.clear();
    platform::speaker::SetToneObserver(RecordTone);
    screen::Write("ab\a");
    platform::speaker::SetToneObserver(nullptr);
    platform::clock::UseRealClock();

    ASSERT_EQ(tones.size(), 1u);
    EXPECT_GT(tones[0].first, 0);
    EXPECT_GT(tones[0].second, 0);
    // The bell takes no cell, so the third cell stays blank and the cursor stays at column 3.
    EXPECT_EQ(screen::RowText(0).substr(0, 3), "ab ");
    EXPECT_EQ(screen::WhereX(), 3);
}

TEST_F(ScreenTest, ClrEolClearsToTheWindowsRightEdgeInTheAttribute) {
    FillMarked();
    screen::Window(11, 3, 20, 6);
    // GotoXY(4, 2) in this window is screen column 13, row 3, so the clear covers columns 13-19 of
    // row 3.
    screen::GotoXY(4, 2);
    screen::TextAttr() = 0x4E;
    screen::ClrEol();
    for (int col = 13; col <= 19; ++col) {
        EXPECT_EQ(screen::CellAt(col, 3).ch, ' ') << col;
        EXPECT_EQ(screen::CellAt(col, 3).attr, 0x4E) << col;
    }
    EXPECT_TRUE(IsMarked(12, 3));
    EXPECT_TRUE(IsMarked(20, 3));
    EXPECT_TRUE(IsMarked(15, 2));
    EXPECT_TRUE(IsMarked(15, 4));
    EXPECT_EQ(screen::WhereX(), 4);  // the cursor stays
    EXPECT_EQ(screen::WhereY(), 2);
}

TEST_F(ScreenTest, ClrScrClearsTheWindowOnlyAndHomes) {
    FillMarked();
    screen::Window(11, 3, 20, 6);
    // The cursor is moved away from the top left so that the homing done by ClrScr can be seen.
    screen::GotoXY(5, 3);
    screen::TextAttr() = 0x30;
    screen::ClrScr();
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            bool inside = col >= 10 && col <= 19 && row >= 2 && row <= 5;
            if (inside) {
                EXPECT_EQ(screen::CellAt(col, row).ch, ' ');
                EXPECT_EQ(screen::CellAt(col, row).attr, 0x30);
            } else {
                EXPECT_TRUE(IsMarked(col, row)) << col << "," << row;
            }
        }
    }
    EXPECT_EQ(screen::WhereX(), 1);
    EXPECT_EQ(screen::WhereY(), 1);
}

TEST_F(ScreenTest, ReadVideoWriteVideoRoundTrip) {
    screen::TextAttr() = 0x1F;
    screen::Write("Top line");
    // GotoXY(75, 25) is screen column 74, row 24, so "end" fills columns 74-76 of the bottom row.
    screen::GotoXY(75, 25);
    screen::TextAttr() = 0xCE;
    screen::Write("end");

    std::vector<uint8_t> saved = screen::ReadVideo();
    ASSERT_EQ(saved.size(), 80u * 25u * 2u);
    EXPECT_EQ(saved[0], 'T');
    EXPECT_EQ(saved[1], 0x1F);
    // A cell's byte offset is (row * 80 + col) * 2, and the attribute is the byte after it.
    size_t e = (24 * 80 + 74) * 2;
    EXPECT_EQ(saved[e], 'e');
    EXPECT_EQ(saved[e + 1], 0xCE);
    // Cell 8 follows "Top line" and was never written, so it keeps the blank and the 0x07 from
    // Init.
    EXPECT_EQ(saved[2 * 8], ' ');
    EXPECT_EQ(saved[2 * 8 + 1], 0x07);

    screen::TextAttr() = 0x07;
    screen::ClrScr();
    EXPECT_EQ(screen::RowText(0), std::string(80, ' '));
    screen::WriteVideo(saved);
    EXPECT_EQ(screen::ReadVideo(), saved);
    EXPECT_EQ(screen::RowText(0).substr(0, 8), "Top line");
    EXPECT_EQ(screen::CellAt(76, 24).ch, 'd');
    EXPECT_EQ(screen::CellAt(76, 24).attr, 0xCE);

    // Byte index 162 is cell 81, which is column 1 of row 1.
    saved[2 * 81] = 'Q';
    saved[2 * 81 + 1] = 0x5A;
    screen::WriteVideo(saved);
    EXPECT_EQ(screen::CellAt(1, 1).ch, 'Q');
    EXPECT_EQ(screen::CellAt(1, 1).attr, 0x5A);
}

TEST_F(ScreenTest, DirtyFollowsChangesAndCursorMoves) {
    screen::ClearDirty();
    EXPECT_FALSE(screen::Dirty());
    screen::WriteChar('x');
    EXPECT_TRUE(screen::Dirty());
    screen::ClearDirty();
    screen::GotoXY(10, 10);
    // A cursor move alone sets the dirty flag, even though no cell changed.
    EXPECT_TRUE(screen::Dirty());
    screen::ClearDirty();
    screen::ClrEol();
    EXPECT_TRUE(screen::Dirty());
    screen::ClearDirty();
    screen::WriteVideo(screen::ReadVideo());
    EXPECT_TRUE(screen::Dirty());
    screen::ClearDirty();
    // Reading the cursor position and the video is the only thing done since the flag was cleared,
    // so the flag stays off.
    EXPECT_EQ(screen::WhereX(), 10);  // reading changes nothing
    EXPECT_FALSE(screen::Dirty());
}

TEST_F(ScreenTest, RestoreVideoModeGivesBackThePlainScreen) {
    screen::Window(10, 5, 30, 10);
    screen::TextAttr() = 0x9C;
    screen::Write("text");
    // The window, the attribute and the written text all differ from the plain screen before this
    // call.
    screen::RestoreVideoMode();
    EXPECT_EQ(screen::Height(), 25);
    EXPECT_EQ(screen::WindowMin(), 0x0000);
    EXPECT_EQ(screen::WindowMax(), (24 << 8) | 79);
    EXPECT_EQ(screen::TextAttr(), 0x07);
    EXPECT_EQ(screen::CursorCol(), 0);
    EXPECT_EQ(screen::CursorRow(), 0);
    EXPECT_EQ(screen::RowText(4), std::string(80, ' '));
    EXPECT_EQ(screen::CellAt(9, 4).attr, 0x07);
}
